// Gutter metrics and the diff-marker click zone of the text view.
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "app/view/TextView.h"
#include "editor/util/DecimalDigits.h"

namespace kiv_app {

// Lays out the gutter from left to right as margin, breakpoint column, fold markers, line numbers
// and gap, and turns clicks on changed lines into a signal. The total width is stored here, and
// the text widths and the click test read that stored value, so it has to be recomputed whenever
// the font, line count or column visibility changes. A click's y becomes a visual row by adding
// the scroll bar's value, which counts rows, and the layout turns the row into a document line.
bool TextView::recompute_gutter_metrics() {
  const int before = gutter_width_;
  if (document_ == nullptr || line_height_ < 1 || char_width_ <= 0) {
    gutter_width_ = 0;
    number_digits_ = 0;
    return gutter_width_ != before;
  }
  // A floor of three digits keeps small files from resizing the gutter
  // while lines are typed.
  number_digits_ = std::max(kMinNumberDigits, editor::decimal_digits(document_->table().line_count()));
  const int breakpoint_part = kGutterLeftMargin + breakpoint_col_width();
  const int number_part = line_numbers_visible_ ? number_digits_ * char_width_ : 0;
  gutter_width_ = breakpoint_part + fold_marker_width() + number_part + kGutterNumberGap;
  return gutter_width_ != before;
}

int TextView::breakpoint_col_width() const {
  return document_ != nullptr && document_->limits().breakpoints != 0 ? char_width_ : 0;
}

bool TextView::folding_active() const { return document_ != nullptr && document_->limits().folding != 0; }

int TextView::fold_marker_width() const {
  return folding_active() && fold_markers_visible_ ? char_width_ : 0;
}

// The diff zone runs from here up to gutter_width_, so it covers the line numbers and the gap
// after them.
int TextView::diff_gutter_x0() const { return kGutterLeftMargin + breakpoint_col_width() + fold_marker_width(); }

int TextView::text_area_width() const { return std::max(0, viewport()->width() - gutter_width_); }

// Wrapping always leaves room for the scroll bar, shown or not. Otherwise a bar that appears would
// narrow the text, rewrap it and change the row count again. 800 pixels less a gutter of 60 and a
// bar of 15 wrap at 725.
int TextView::wrap_layout_width() const {
  if (!word_wrap_) return text_area_width();
  const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
  return std::max(0, maximumViewportSize().width() - gutter_width_ - scroll_bar);
}

QRect TextView::diff_row_rect(int line) const {
  const std::int64_t row =
      layout_ ? layout_->first_visual_row_of(static_cast<editor::LineNumber>(std::max(line, 0))) : line;
  // Row 12 in a view scrolled to row 10 with 18-pixel lines starts at y 36; rows above the view
  // get a negative y.
  const std::int64_t y = (row - verticalScrollBar()->value()) * line_height_;
  return QRect(0, static_cast<int>(y), viewport()->width(), line_height_);
}

bool TextView::try_emit_gutter_click(QPoint pos) {
  if (document_ == nullptr || !layout_ || line_height_ < 1) return false;
  if (pos.x() < diff_gutter_x0() || pos.x() >= gutter_width_) return false;
  const std::int64_t row = std::int64_t{verticalScrollBar()->value()} + pos.y() / line_height_;
  if (row < 0 || row >= layout_->total_rows()) return false;
  const editor::LineNumber line = layout_->row_at(row).line;
  const bool marked = std::any_of(diff_markers_.begin(), diff_markers_.end(),
                                  [line](const DiffMarker& marker) { return marker.covers(line); });
  if (!marked) return false;
  emit gutterDiffClicked(static_cast<int>(line), diff_row_rect(static_cast<int>(line)));
  return true;
}

}  // namespace kiv_app
