// Byte offset to the line and column a user sees: both 1-based, the column
// counted in code points (a tab is one column). The editor tab reports the
// first caret's place with it and returns to the caret's line after a reload.
//
//   LineColumn at = line_col_for_offset(document, caret.position);  // {1, 1} at 0
#pragma once

#include <cstdint>

namespace editor {
class Document;
}

namespace kiv_app {

struct LineColumn {
  std::uint32_t line = 1;
  std::uint32_t column = 1;  // saturates at the largest u32 on absurdly long lines

  friend bool operator==(const LineColumn&, const LineColumn&) = default;
};

// `offset` is clamped to the document size. Reads only the bytes of the
// offset's line before it.
LineColumn line_col_for_offset(const editor::Document& document, std::uint64_t offset);

}  // namespace kiv_app
