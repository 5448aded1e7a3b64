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

// Scroll bars hold ints: a negative position becomes 0 and one beyond the largest int stops there.
int clamp_to_int(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

// No value means the row is already well placed. With top 100 and 30 rows, row 128 does not move
// the view, row 129 gives 129 - 30 + 2 = 101 so that row 130 shows below it, and row 99 gives 99.
std::optional<int> TextView::vertical_scroll_for_row(std::int64_t row, int top, int rows) {
  if (rows < 1) return std::nullopt;
  if (row < top) return clamp_to_int(row);
  // Keep one row of context below the caret; a one-row viewport never
  // scrolls down here.
  if (rows != 1 && row >= std::int64_t{top} + rows - 1) return clamp_to_int(row - rows + 2);
  return std::nullopt;
}

// Keeps about one character of room at the edges. With left 0, width 800 and characters of 10, x
// 795 is past 790 and gives 795 - 800 + 20 = 15.
std::optional<std::int64_t> TextView::horizontal_scroll_for_x(std::int64_t x, std::optional<std::int64_t> anchor_x,
                                                                std::int64_t left, int width, int char_width) {
  const std::int64_t c = char_width;
  const std::int64_t w = width;
  if (!anchor_x) {
    if (x < left) return std::max<std::int64_t>(0, x - c);
    if (x > left + w - c) return std::max<std::int64_t>(0, x - w + 2 * c);
    return std::nullopt;
  }
  const std::int64_t lo = std::min(x, *anchor_x);
  const std::int64_t hi = std::max(x, *anchor_x);
  // A selection too wide for the view is shown from its left end, whichever end the caret is on:
  // from 100 to 1000 in a width of 800, the offset becomes 90.
  if (hi - lo + 2 * c > w || lo < left) return std::max<std::int64_t>(0, lo - c);
  if (hi > left + w - c) return std::max<std::int64_t>(0, hi - w + 2 * c);
  return std::nullopt;
}

void TextView::ensure_visible(const Caret& caret) {
  if (document_ == nullptr || line_height_ < 1) return;
  const editor::PieceTable& table = document_->table();
  // (visual row, x within the row) of a byte offset.
  const auto place = [&](std::uint64_t offset) -> std::pair<std::int64_t, std::int64_t> {
    if (!layout_) return {0, 0};
    const editor::LineNumber line = table.line_at(offset);
    // Subtracting the smaller of the two gives 0 if the line start lies beyond the offset, where a
    // plain unsigned difference would wrap.
    const std::uint64_t in_line = offset - std::min(offset, table.offset_of_line(line));
    const std::int64_t row = layout_->visual_row_of(line, in_line);
    const editor::layout::RowRef ref = layout_->row_at(row);
    if (ref.line != line) return {row, 0};  // hidden by a fold: its header's row
    return {row, static_cast<std::int64_t>(layout_->x_at(line, ref.row, in_line))};
  };
  const auto [row, x] = place(caret.position);
  const int rows = viewport()->height() / line_height_;
  if (rows < 1) return;
  if (const std::optional<int> value = vertical_scroll_for_row(row, verticalScrollBar()->value(), rows)) {
    verticalScrollBar()->setValue(*value);
  }
  std::optional<std::int64_t> anchor_x;
  if (caret.has_selection()) anchor_x = place(caret.anchor).second;
  if (const std::optional<std::int64_t> value =
          horizontal_scroll_for_x(x, anchor_x, h_offset_, text_area_width(), char_width_)) {
    // The range may not reach the caret yet: the row it stands on has not
    // been painted since it grew.
    if (!word_wrap_) widest_row_ = std::max(widest_row_, x + 2 * std::int64_t{char_width_});
    recompute_scrollbars();
    set_h_scroll(*value);
  }
}

// h_offset_ keeps the exact pixel while the bar holds only whole units. With a unit of 4, offset
// 1003 puts the bar at 250, which reads back as 1000; setting_h_ stops scrollContentsBy from
// storing that rounded value.
void TextView::set_h_scroll(std::int64_t value) {
  QScrollBar* horizontal = horizontalScrollBar();
  const std::int64_t range = horizontal->maximum() * h_unit_;
  const std::int64_t clamped = std::clamp<std::int64_t>(value, 0, std::max<std::int64_t>(range, 0));
  if (clamped == h_offset_) return;
  h_offset_ = clamped;
  setting_h_ = true;
  const int step = static_cast<int>(clamped / h_unit_);
  const bool moves = step != horizontal->value();
  horizontal->setValue(step);
  setting_h_ = false;
  // Pixels the bar cannot tell apart, or a move it scrolled by units.
  if (!moves || h_unit_ > 1) repaint_viewport();
}

// Runs from the first row on screen to the last, a partly shown one included. Rows of ordinary
// lines count in full, while a long line is cut to the part between the horizontal edges. With
// nothing to show, both ends are 0.
std::pair<std::uint64_t, std::uint64_t> TextView::visible_byte_range() const {
  if (document_ == nullptr || !layout_ || line_height_ < 1 || layout_->total_rows() < 1) return {0, 0};
  const editor::PieceTable& table = document_->table();
  const std::int64_t rows = layout_->total_rows();
  const std::int64_t top = std::clamp<std::int64_t>(verticalScrollBar()->value(), 0, rows - 1);
  const std::int64_t bottom = std::min<std::int64_t>(rows, top + viewport()->height() / line_height_ + 1) - 1;
  const editor::layout::RowRef first = layout_->row_at(top);
  const editor::layout::RowRef last = layout_->row_at(std::max(top, bottom));
  const auto left_in = [&](const editor::layout::RowRef& row) {
    if (!layout_->is_long(row.line)) return row.start;
    // Byte lookups take x without the row's indent, so it is taken off the screen edge first.
    return std::max(row.start, layout_->byte_at_x(row.line, row.row, static_cast<double>(h_offset_) - row.indent));
  };
  const auto right_in = [&](const editor::layout::RowRef& row) {
    if (!layout_->is_long(row.line)) return row.end;
    const double right = static_cast<double>(h_offset_ + text_area_width()) - row.indent;
    return std::min(row.end, layout_->byte_at_x(row.line, row.row, right));
  };
  const std::uint64_t from = table.offset_of_line(first.line) + left_in(first);
  const std::uint64_t to = table.offset_of_line(last.line) + right_in(last);
  return {from, std::max(from, to)};
}

void TextView::recompute_scrollbars() {
  QScrollBar* vertical = verticalScrollBar();
  if (document_ == nullptr || line_height_ < 1) {
    vertical->setRange(0, 0);
    recompute_horizontal_range();
    return;
  }
  const std::int64_t rows = layout_ ? layout_->total_rows() : 1;
  const int visible = viewport()->height() / line_height_;
  // The bar's value is the top row, so 1000 rows with 30 visible end at 970; fewer rows than fit
  // give 0.
  vertical->setRange(0, clamp_to_int(rows - visible));
  // A page is one row less than the view, so a row of the old page stays visible, but it is at
  // least 1.
  vertical->setPageStep(std::max(visible, 2) - 1);
  vertical->setSingleStep(1);
  recompute_horizontal_range();
}

// Fits the bar to the widest row known so far. While wrapping there is nothing to scroll sideways,
// so offset and unit are reset. Bar changes are made under setting_h_, or scrollContentsBy would
// overwrite the pixel offset.
void TextView::recompute_horizontal_range() {
  QScrollBar* horizontal = horizontalScrollBar();
  if (document_ == nullptr || line_height_ < 1 || word_wrap_) {
    setting_h_ = true;
    horizontal->setRange(0, 0);
    setting_h_ = false;
    h_offset_ = 0;
    h_unit_ = 1;
    return;
  }
  const int width = text_area_width();
  const std::int64_t range = std::max<std::int64_t>(0, widest_row_ - width);
  // The bar counts in ints; past that it steps by a power of two of pixels.
  std::int64_t unit = 1;
  while (range / unit > std::numeric_limits<int>::max() / 2) unit *= 2;
  // A range of 3000000000 pixels doubles the unit to 4, and the bar then runs to 750000000, below
  // half the largest int.
  h_unit_ = unit;
  setting_h_ = true;
  horizontal->setRange(0, static_cast<int>(range / unit));
  horizontal->setPageStep(std::max<int>(1, static_cast<int>(width / unit)));
  horizontal->setSingleStep(std::max<int>(1, static_cast<int>(std::max(char_width_, 1) / unit)));
  // The exact offset is cut to the new range before the bar is set from it, so the two agree after
  // a shrink.
  h_offset_ = std::clamp<std::int64_t>(h_offset_, 0, range);
  horizontal->setValue(static_cast<int>(h_offset_ / unit));
  setting_h_ = false;
}

void TextView::scroll_to_primary() {
  if (document_ == nullptr || line_height_ < 1) return;
  bring_primary_into_view();
  emit caretMoved();
  repaint_viewport();
}

// If the follow flag is still set when the index completes, adopt_completed_index calls
// ensure_visible once more with exact line starts.
void TextView::bring_primary_into_view() {
  ensure_visible(carets_.primary());
  // Placed among estimated line starts: the view follows the caret's byte
  // until the index is exact, unless the user scrolls away meanwhile.
  follow_caret_while_indexing_ = document_ != nullptr && document_->table().progressive();
}

void TextView::scroll_line_to_top_offset(editor::LineNumber line, int rows_above) {
  if (document_ == nullptr) return;
  // The bar clamps its value to its range, so an outdated range could stop it short of the line.
  recompute_scrollbars();
  const std::int64_t first_row = layout_ ? layout_->first_visual_row_of(line) : std::int64_t{line};
  verticalScrollBar()->setValue(clamp_to_int(first_row - std::max(0, rows_above)));
}

// Counts whole rows only. A wrapped line takes several of them, so fewer lines than this may be on
// screen.
int TextView::visible_line_count() const {
  if (line_height_ < 1) return 0;
  return viewport()->height() / line_height_;
}

editor::LineNumber TextView::first_visible_line() const {
  if (!layout_) return 0;
  const std::int64_t rows = layout_->total_rows();
  // The bar may still hold a position beyond the rows if their number shrank since the range was
  // set, hence the clamp.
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
    // Equal length is enough to replace the best, so of two runs equally long the lower one wins:
    // 5, 6, 20, 21 gives 20.
    if (current.row_count >= best.row_count) best = current;
    previous = line;
  }
  return best;
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The layout takes the new width before the scroll range is computed from its rows.
  if (layout_) layout_->on_width_changed(static_cast<float>(wrap_layout_width()));
  recompute_scrollbars();
  repaint_viewport();
  emit viewportScrolled();
  // The recount waits for the tick, so several resizes before it cost one restart of the sweep.
  relayout_on_tick_ = true;
  request_tick();
}

void TextView::scrollContentsBy(int dx, int dy) {
  // The user moved the horizontal bar (the view's own moves set the
  // offset themselves).
  if (dx != 0 && !setting_h_) h_offset_ = std::int64_t{horizontalScrollBar()->value()} * h_unit_;
  // With larger units dx counts units, not pixels, and shifting the painted content by it would be
  // wrong. The viewport is repainted instead and only the vertical part is shifted.
  if (dx != 0 && h_unit_ > 1) {
    viewport()->update();
    dx = 0;
  }
  // The vertical bar counts rows, so dy is turned into pixels here.
  viewport()->scroll(dx, dy * std::max(1, line_height_));
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
  emit viewportScrolled();
}

}  // namespace kiv_app
