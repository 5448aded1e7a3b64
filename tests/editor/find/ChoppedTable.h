// Builds piece tables whose text is cut into many small pieces, so searches
// meet chunk boundaries everywhere.
#pragma once

#include <cstddef>
#include <string_view>

#include "editor/text/PieceTable.h"

namespace kiv_test {

// `text` inserted `piece` bytes at a time (1 = one piece per byte), each
// insert landing in front of the previous one so no two pieces come from
// adjacent bytes of the added buffer.
inline editor::PieceTable chopped_table(std::string_view text, std::size_t piece) {
  editor::PieceTable table;
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t begin = end > piece ? end - piece : 0;
    table.insert(0, text.substr(begin, end - begin));
    end = begin;
  }
  return table;
}

inline std::size_t chunk_count(const editor::PieceTable& table) {
  std::size_t count = 0;
  table.for_each_chunk(0, table.size(), [&count](std::string_view) {
    ++count;
    return true;
  });
  return count;
}

}  // namespace kiv_test
