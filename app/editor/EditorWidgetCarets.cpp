#include "app/editor/EditorWidget.h"

#include <QFont>

#include <algorithm>
#include <limits>
#include <string>

#include "app/editor/EditController.h"
#include "app/layout/Utf8Mapping.h"
#include "app/view/TextView.h"

namespace kiv_app {

namespace {

// Bytes read at a time while looking back over a line's trailing controls.
constexpr std::uint64_t kTailProbeBytes = 256;
// A UTF-16 unit takes at most this many UTF-8 bytes (a four-byte character
// makes two units).
constexpr std::uint64_t kMaxBytesPerUnit = 3;

// The end of [start, end) without its trailing control characters (the
// Unicode category Cc: U+0000-U+001F, U+007F-U+009F, the line break among
// them). Reads only the trailing controls and a few bytes before them.
std::uint64_t visible_line_end(const editor::PieceTable& table, std::uint64_t start, std::uint64_t end) {
  while (end > start) {
    const std::uint64_t from = end - std::min(kTailProbeBytes, end - start);
    const std::string tail = table.substr(from, end - from);
    std::size_t i = tail.size();
    while (i > 0) {
      const auto byte = static_cast<unsigned char>(tail[i - 1]);
      if (byte < 0x20 || byte == 0x7F) {
        --i;
      } else if (byte >= 0x80 && byte <= 0x9F && i >= 2 && static_cast<unsigned char>(tail[i - 2]) == 0xC2) {
        i -= 2;
      } else {
        break;
      }
    }
    const auto first = static_cast<unsigned char>(tail[0]);
    if (i == 1 && from > start && first >= 0x80 && first <= 0x9F &&
        static_cast<unsigned char>(table.at(from - 1)) == 0xC2) {
      end = from - 1;  // a C1 control whose lead byte is in the window before
      continue;
    }
    if (i > 0 || from == start) return from + i;
    end = from;
  }
  return start;
}

}  // namespace

void EditorWidget::place_primary_caret(std::uint64_t offset) {
  view_->carets().set_primary_range(offset, offset);
  // The next keystroke starts an undo step of its own.
  controller_->on_caret_moved_externally();
  view_->scroll_to_primary();
}

void EditorWidget::jump_to_line(unsigned line) { place_primary_caret(document_->table().offset_of_line(line)); }

void EditorWidget::reveal_offset(std::uint64_t offset) { place_primary_caret(offset); }

void EditorWidget::reveal_position(unsigned line, int column, int rows_above) {
  const editor::PieceTable& table = document_->table();
  const std::uint64_t start = table.offset_of_line(line);
  const std::uint64_t line_end = table.offset_of_line(line + 1);
  const std::uint64_t visible_end = visible_line_end(table, start, std::max(start, line_end));
  // Only as much of the line as `column` units can span: a line may be a
  // whole file long.
  const auto units = static_cast<std::uint64_t>(std::max(column, 0));
  const std::uint64_t read_end = std::min(visible_end, start + kMaxBytesPerUnit * units + 4);
  const MappedUtf8 mapped = map_utf8(table.substr(start, read_end - start), StrayByte::Replacement);
  const auto available = static_cast<std::uint64_t>(mapped.text.size());
  // byte_of_unit of the second unit of a pair is the pair's start: a column
  // inside a pair stops before it.
  const std::uint64_t offset = start + mapped.byte_of_unit[static_cast<std::size_t>(std::min(units, available))];
  place_primary_caret(offset);
  view_->scroll_line_to_top_offset(line, rows_above);
}

LineColumn EditorWidget::cursor_line_col() const {
  const std::uint64_t position = std::min(view_->carets().primary().position, document_->table().size());
  if (const editor::layout::LayoutManager* layout = view_->layout_manager()) {
    const editor::PieceTable& table = document_->table();
    const std::uint32_t line = table.line_at(position);
    const std::uint64_t start = std::min(table.offset_of_line(line), position);
    // A long line's column comes from its cell tally, not from a walk over it.
    if (const std::optional<editor::layout::CellTally> tally = layout->long_tally(line, position - start)) {
      constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
      return {static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{line} + 1, kMax)),
              static_cast<std::uint32_t>(std::min<std::uint64_t>(tally->code_points + 1, kMax))};
    }
  }
  return line_col_for_offset(*document_, position);
}

bool EditorWidget::has_selection() const { return view_->carets().primary().has_selection(); }

unsigned EditorWidget::line_count() const { return document_->table().line_count(); }

void EditorWidget::set_fragment_look(const QFont& font) {
  fragment_look_ = true;
  view_->set_font_override(font);
  view_->set_word_wrap(false);
  view_->set_theme_match_fills(true);
}

}  // namespace kiv_app
