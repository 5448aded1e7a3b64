#include "app/editor/BlockEdit.h"

#include "editor/text/PieceTable.h"

namespace kiv_app {
namespace {

bool blank_byte(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

bool blank(std::string_view text) {
  for (const char byte : text)
    if (!blank_byte(byte)) return false;
  return true;
}

// [from, to) of the table holds only blank bytes.
bool blank_range(const editor::PieceTable& table, std::uint64_t from, std::uint64_t to) {
  bool only_blank = true;
  table.for_each_chunk(from, to - from, [&](std::string_view run) {
    only_blank = blank(run);
    return only_blank;
  });
  return only_blank;
}

}  // namespace

std::optional<BlockEdit> block_edit(const editor::PieceTable& table, std::int64_t first_line, std::int64_t end_line,
                                    std::string_view text, std::string_view line_break) {
  if (first_line < 0 || first_line >= end_line || table.progressive()) return std::nullopt;
  const std::uint32_t lines = table.line_count();
  if (end_line > static_cast<std::int64_t>(lines)) return std::nullopt;
  auto first = static_cast<std::uint32_t>(first_line);
  auto end = static_cast<std::uint32_t>(end_line);
  std::uint64_t start_offset = table.offset_of_line(first);
  std::uint64_t end_offset = table.offset_of_line(end);
  if (end_offset < start_offset) return std::nullopt;

  if (!blank(text)) {
    BlockEdit edit{start_offset, end_offset, std::string(text)};
    if (end_offset > start_offset && table.at(end_offset - 1) == '\n') edit.replacement += line_break;
    return edit;
  }

  // The lines that separated the block from the next one go with it.
  const std::uint64_t size = table.size();
  while (end_offset < size && blank_range(table, end_offset, table.offset_of_line(end + 1))) {
    ++end;
    end_offset = table.offset_of_line(end);
  }
  // The last block takes the blank lines before it instead, so the text
  // ends with the block before.
  if (end_offset >= size) {
    while (first > 0 && blank_range(table, table.offset_of_line(first - 1), table.offset_of_line(first))) --first;
    start_offset = table.offset_of_line(first);
  }
  return BlockEdit{start_offset, end_offset, std::string()};
}

}  // namespace kiv_app
