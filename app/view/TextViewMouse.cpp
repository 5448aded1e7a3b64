// The text view's mouse: gutter presses (breakpoints, change markers, folds,
// line selection), clicks that place, add or extend carets, double and
// triple clicks, drag selection, change-marker hover and the cursor shape.
#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

#include "app/editor/EditController.h"
#include "app/view/TextView.h"

namespace kiv_app {

// Splits mouse input by the stored gutter width: presses left of it act on lines, the others place
// carets. A press in the text may set drag_selecting_, which turns later moves into selection
// until the release clears it. Single, double and triple clicks share a counter with the last
// click's point and time, kept by both the press and the double-click handlers. Hover remembers
// the marked line under the mouse, so its signals fire only when that line changes.
int TextView::gutter_diff_hit(int line, const std::vector<DiffMarker>& markers) {
  if (line < 0) return -1;
  const auto covered = [line](const DiffMarker& marker) { return marker.covers(static_cast<editor::LineNumber>(line)); };
  return std::any_of(markers.begin(), markers.end(), covered) ? line : -1;
}

// Gives nullopt below the last row, so a press in the empty gutter under the text does nothing.
std::optional<editor::LineNumber> TextView::gutter_line_at(QPoint point) const {
  if (document_ == nullptr || !layout_ || line_height_ < 1) return std::nullopt;
  const std::int64_t row = std::int64_t{verticalScrollBar()->value()} + point.y() / line_height_;
  if (row < 0 || row >= layout_->total_rows()) return std::nullopt;
  return layout_->row_at(row).line;
}

bool TextView::in_gutter(QPoint point) const { return gutter_width_ >= 1 && point.x() < gutter_width_; }

// The selection takes in the line break: with lines starting at 10 and 25 it runs from 10 to 25.
// The last line has no next start and ends at the document's end.
void TextView::select_whole_line(std::uint64_t position) {
  const editor::PieceTable& table = document_->table();
  const editor::LineNumber line = table.line_at(position);
  const std::uint64_t next = std::uint64_t{line} + 1 < table.line_count() ? table.offset_of_line(line + 1) : table.size();
  carets_.set_primary_range(table.offset_of_line(line), next);
}

// Tries the breakpoint column, the diff zone and the fold column in turn; what none of them takes
// selects the line. That includes the left margin, unmarked lines in the diff zone and fold cells
// of lines that are no header. A hidden column has width 0, so its range is empty.
void TextView::press_in_gutter(QPoint point) {
  const std::optional<editor::LineNumber> line = gutter_line_at(point);
  if (!line) return;
  const int breakpoint_x0 = kGutterLeftMargin;
  const int fold_x0 = breakpoint_x0 + breakpoint_col_width();
  if (point.x() >= breakpoint_x0 && point.x() < fold_x0) {
    emit breakpointToggleRequested(*line);
    return;
  }
  if (try_emit_gutter_click(point)) return;
  if (point.x() >= fold_x0 && point.x() < fold_x0 + fold_marker_width() &&
      fold_source_.is_header(document_->table(), *line, kFoldTabWidth)) {
    toggle_fold_for_header(*line, true);
    return;
  }
  select_whole_line(document_->table().offset_of_line(*line));
  drag_selecting_ = false;
  // A quick press in the text nearby then counts as 0 + 1, a fresh single click.
  click_count_ = 0;
  if (controller_ != nullptr) controller_->on_caret_moved_externally();
  after_user_action(true);
}

void TextView::mousePressEvent(QMouseEvent* event) {
  // Must come before any caret moves, so that the pending composition is committed where it was
  // typed and not at the clicked spot.
  if (!preedit_.isEmpty()) QGuiApplication::inputMethod()->commit();
  if (event->button() != Qt::LeftButton || document_ == nullptr) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  if (in_gutter(point) && line_height_ >= 1 && layout_) {
    press_in_gutter(point);
    event->accept();
    return;
  }

  const std::uint64_t p = position_at(point);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const QPoint moved = point - last_click_point_;
  const bool repeated = moved.manhattanLength() <= kMultiClickDistance &&
                        now - last_click_ms_ <= QApplication::doubleClickInterval();
  // Repeated presses count 1, 2, 3 and then 1 again, so a fourth click places a caret anew.
  click_count_ = repeated ? (click_count_ >= 3 ? 1 : click_count_ + 1) : 1;
  last_click_point_ = point;
  last_click_ms_ = now;

  if (click_count_ == 3) {
    select_whole_line(p);
    drag_selecting_ = false;
  } else {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Alt is tested before Shift, so with both held a caret is added and the selection is not
    // extended.
    if (modifiers.testFlag(Qt::AltModifier)) {
      carets_.carets.push_back(Caret::at(p));
      carets_.normalize_and_dedup();
    } else if (modifiers.testFlag(Qt::ShiftModifier)) {
      carets_.set_primary_range(carets_.primary().anchor, p);
    } else {
      carets_.reset_to(p);
    }
    drag_selecting_ = true;
    if (controller_ != nullptr) controller_->on_caret_moved_externally();
  }
  after_user_action(true);
  event->accept();
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  update_cursor_shape(point);
  if (!drag_selecting_) {
    int hovered = -1;
    // in_gutter has no lower bound, so a point left of the view is ruled out here.
    if (point.x() >= 0 && in_gutter(point)) {
      if (const std::optional<editor::LineNumber> line = gutter_line_at(point)) {
        hovered = gutter_diff_hit(static_cast<int>(*line), diff_markers_);
      }
    }
    if (hovered != hovered_diff_line_) {
      hovered_diff_line_ = hovered;
      repaint_viewport();
      if (hovered == -1) {
        emit gutterDiffHoverLeft();
      } else {
        emit gutterDiffHovered(hovered, diff_row_rect(hovered));
      }
    }
  }
  if (drag_selecting_ && document_ != nullptr) {
    const std::uint64_t p = position_at(point);
    Caret& primary = carets_.primary();
    // The anchor stays where the press put it; only the caret's end follows the mouse.
    carets_.set_primary_range(primary.anchor, p);
    caret_visible_ = true;
    repaint_viewport();
    return;
  }
  QAbstractScrollArea::mouseMoveEvent(event);
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared before the shape is updated, because a drag keeps the I-beam even over the gutter.
  drag_selecting_ = false;
  update_cursor_shape(event->position().toPoint());
  QAbstractScrollArea::mouseReleaseEvent(event);
  // The release ends a press the view took; it is not the parent's.
  if (event->button() == Qt::LeftButton && document_ != nullptr) event->accept();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || document_ == nullptr) {
    QAbstractScrollArea::mouseDoubleClickEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  event->accept();
  // The second press of a quick pair arrives here, so it does not toggle a breakpoint or fold
  // back.
  if (in_gutter(point)) return;
  const std::uint64_t p = position_at(point);
  if (const std::optional<CaretSet::ByteRange> word = word_range_at(p)) {
    carets_.set_primary_range(word->first, word->second);
  } else {
    carets_.set_primary_range(p, p);
  }
  // Qt sends the second press here in place of mousePressEvent, so the count is set by hand. A
  // third press close by then makes 3 and selects the line.
  click_count_ = 2;
  last_click_point_ = point;
  last_click_ms_ = QDateTime::currentMSecsSinceEpoch();
  after_user_action(true);
}

void TextView::leaveEvent(QEvent* event) {
  // The test keeps the signal from going out twice when the mouse had already left the marker.
  if (hovered_diff_line_ != -1) {
    hovered_diff_line_ = -1;
    repaint_viewport();
    emit gutterDiffHoverLeft();
  }
  QAbstractScrollArea::leaveEvent(event);
}

void TextView::update_cursor_shape(QPoint point) {
  const Qt::CursorShape shape = in_gutter(point) && !drag_selecting_ ? Qt::ArrowCursor : Qt::IBeamCursor;
  if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

}  // namespace kiv_app
