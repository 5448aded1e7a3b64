// Scrolling of the text view: bringing carets into view, scroll ranges, the
// viewport queries and the resize and scroll events.
#include <QGuiApplication>
#include <QInputMethod>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <limits>

#include "app/view/TextView.h"

namespace kiv_app {
namespace {

int clamp_to_int(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

std::optional<int> TextView::vertical_scroll_for_row(std::int64_t row, int top, int rows) {
  if (rows < 1) return std::nullopt;
  if (row < top) return clamp_to_int(row);
  // Keep one row of context below the caret; a one-row viewport never
  // scrolls down here.
  if (rows != 1 && row >= std::int64_t{top} + rows - 1) return clamp_to_int(row - rows + 2);
  return std::nullopt;
}

std::optional<int> TextView::horizontal_scroll_for_x(int x, std::optional<int> anchor_x, int left, int width,
                                                     int char_width) {
  const int c = char_width;
  if (!anchor_x) {
    if (x < left) return std::max(0, x - c);
    if (x > left + width - c) return std::max(0, x - width + 2 * c);
    return std::nullopt;
  }
  const int lo = std::min(x, *anchor_x);
  const int hi = std::max(x, *anchor_x);
  if (hi - lo + 2 * c > width || lo < left) return std::max(0, lo - c);
  if (hi > left + width - c) return std::max(0, hi - width + 2 * c);
  return std::nullopt;
}

void TextView::ensure_visible(const Caret& caret) {
  if (document_ == nullptr || line_height_ < 1) return;
  const editor::PieceTable& table = document_->table();
  // (visual row, x within the row) of a byte offset.
  const auto place = [&](std::uint64_t offset) -> std::pair<std::int64_t, int> {
    if (!layout_) return {0, 0};
    const editor::LineNumber line = table.line_at(offset);
    const std::uint64_t in_line = offset - std::min(offset, table.offset_of_line(line));
    const std::int64_t row = layout_->visual_row_of(line, in_line);
    const editor::layout::RowRef ref = layout_->row_at(row);
    if (ref.line != line) return {row, 0};  // hidden by a fold: its header's row
    return {row, static_cast<int>(layout_->x_at(line, ref.row, in_line))};
  };
  const auto [row, x] = place(caret.position);
  const int rows = viewport()->height() / line_height_;
  if (rows < 1) return;
  if (const std::optional<int> value = vertical_scroll_for_row(row, verticalScrollBar()->value(), rows)) {
    verticalScrollBar()->setValue(*value);
  }
  std::optional<int> anchor_x;
  if (caret.has_selection()) anchor_x = place(caret.anchor).second;
  if (const std::optional<int> value =
          horizontal_scroll_for_x(x, anchor_x, horizontalScrollBar()->value(), text_area_width(), char_width_)) {
    horizontalScrollBar()->setValue(*value);
  }
}

void TextView::recompute_scrollbars() {
  QScrollBar* vertical = verticalScrollBar();
  QScrollBar* horizontal = horizontalScrollBar();
  if (document_ == nullptr || line_height_ < 1) {
    vertical->setRange(0, 0);
    horizontal->setRange(0, 0);
    return;
  }
  const std::int64_t rows = layout_ ? layout_->total_rows() : 1;
  const int visible = viewport()->height() / line_height_;
  vertical->setRange(0, clamp_to_int(rows - visible));
  vertical->setPageStep(std::max(visible, 2) - 1);
  vertical->setSingleStep(1);
  if (word_wrap_) {
    horizontal->setRange(0, 0);
    return;
  }
  const int width = text_area_width();
  horizontal->setRange(0, std::max(0, widest_row_ - width));
  horizontal->setPageStep(width);
  horizontal->setSingleStep(std::max(char_width_, 1));
}

void TextView::scroll_to_primary() {
  if (document_ == nullptr || line_height_ < 1) return;
  bring_primary_into_view();
  emit caretMoved();
  repaint_viewport();
}

void TextView::bring_primary_into_view() {
  ensure_visible(carets_.primary());
  // Placed among estimated line starts: the view follows the caret's byte
  // until the index is exact, unless the user scrolls away meanwhile.
  follow_caret_while_indexing_ = document_ != nullptr && document_->table().progressive();
}

void TextView::scroll_line_to_top_offset(editor::LineNumber line, int rows_above) {
  if (document_ == nullptr) return;
  recompute_scrollbars();
  const std::int64_t first_row = layout_ ? layout_->first_visual_row_of(line) : std::int64_t{line};
  verticalScrollBar()->setValue(clamp_to_int(first_row - std::max(0, rows_above)));
}

int TextView::visible_line_count() const {
  if (line_height_ < 1) return 0;
  return viewport()->height() / line_height_;
}

editor::LineNumber TextView::first_visible_line() const {
  if (!layout_) return 0;
  const std::int64_t rows = layout_->total_rows();
  const std::int64_t row = rows < 2 ? 0 : std::clamp<std::int64_t>(verticalScrollBar()->value(), 0, rows - 1);
  return layout_->row_at(row).line;
}

VisibleRun TextView::visible_anchor() const {
  if (!layout_ || layout_->total_rows() < 1) return {};
  const std::int64_t rows = layout_->total_rows();
  const std::int64_t top = std::clamp<std::int64_t>(verticalScrollBar()->value(), 0, rows - 1);
  const std::int64_t count = std::min<std::int64_t>(rows - top, visible_line_count());
  const editor::LineNumber first = layout_->row_at(top).line;
  if (count < 1) return {first, 0};
  VisibleRun best{first, 1};
  VisibleRun current{first, 1};
  editor::LineNumber previous = first;
  for (std::int64_t row = top + 1; row < top + count; ++row) {
    const editor::LineNumber line = layout_->row_at(row).line;
    if (line > previous + 1) {
      current = {line, 1};
    } else {
      ++current.row_count;
    }
    if (current.row_count >= best.row_count) best = current;
    previous = line;
  }
  return best;
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (layout_) layout_->on_width_changed(static_cast<float>(wrap_layout_width()));
  recompute_scrollbars();
  repaint_viewport();
  emit viewportScrolled();
  relayout_on_tick_ = true;
  request_tick();
}

void TextView::scrollContentsBy(int dx, int dy) {
  viewport()->scroll(dx, dy * std::max(1, line_height_));
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
  emit viewportScrolled();
}

}  // namespace kiv_app
