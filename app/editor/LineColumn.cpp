/*
 * Turns a byte offset into a 1-based line and column by asking the piece table for the line and
 * counting code points from that line's start.
 */
#include "app/editor/LineColumn.h"

#include <algorithm>
#include <limits>

#include "editor/document/Document.h"

namespace kiv_app {

LineColumn line_col_for_offset(const editor::Document& document, std::uint64_t offset) {
  const editor::PieceTable& table = document.table();
  const std::uint64_t at = std::min(offset, table.size());
  const std::uint32_t line = table.line_at(at);
  const std::uint64_t start = std::min(table.offset_of_line(line), at);
  std::uint64_t code_points = 0;
  table.for_each_chunk(start, at - start, [&code_points](std::string_view run) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so just the others start a code point: é,
    // stored as C3 A9, counts once.
    for (const char byte : run) code_points += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return true;
  });
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  return {line == std::numeric_limits<std::uint32_t>::max() ? line : line + 1,
          static_cast<std::uint32_t>(std::min(code_points + 1, kMax))};
}

}  // namespace kiv_app
