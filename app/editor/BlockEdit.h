// The text arithmetic of an edit made in a Markdown preview page: the page
// names a run of source lines and their new text, and block_edit says which
// bytes of the document that replaces. A blank text deletes the block with
// the blank lines that separated it from its neighbours.
//
//   if (auto edit = block_edit(document.table(), 2, 4, "New text", "\n"))
//     controller.replace_primary(edit->start, edit->end, QString::fromStdString(edit->replacement));
//
// Pure: reads the table, changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace editor {
class PieceTable;
}

namespace kiv_app {

// [start, end) of the document becomes `replacement`.
struct BlockEdit {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string replacement;

  friend bool operator==(const BlockEdit&, const BlockEdit&) = default;
};

// The edit that makes lines [first_line, end_line) of `table` read `text`
// (UTF-8, its breaks already the document's). A block that ended in a line
// break keeps one (`line_break`, the document's own). A text of only spaces,
// tabs and breaks deletes the block and the blank lines after it, or, for
// the last block, those before it. Nothing unless 0 <= first_line <
// end_line <= the line count and the line index is complete.
std::optional<BlockEdit> block_edit(const editor::PieceTable& table, std::int64_t first_line, std::int64_t end_line,
                                    std::string_view text, std::string_view line_break = "\n");

}  // namespace kiv_app
