/*
 * Shows a block of changed lines in a small window and turns presses on its buttons into signals.
 * Painting, hit testing and the pointer shape take the button boxes from the same rect functions,
 * which compute them from the current width, header height and active flag, so a change of mode
 * moves what is drawn and what can be pressed together. Dismissal by Escape, by the close button
 * or by a press outside goes through dismiss(), and hiding the window also ends the
 * application-wide event filter.
 */
#include "app/vcs/DiffPeekPopover.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

// Buttons: 20 px high, the stage button 64 px wide ending 94 px before the
// right edge, the revert button 78 px wide ending 10 px before it.
constexpr int kButtonHeight = 20;
// Distances from buttons_right(). At width 414 in hover mode that is 413: Stage spans 256 to 319
// and Revert 326 to 403, both ends included. In active mode it is 391, so Revert ends at 381, and
// the close button starts right after it at 414 - 32 = 382.
constexpr int kStageLeft = 157;
constexpr int kStageRight = 94;
constexpr int kRevertLeft = 87;
constexpr int kRevertRight = 10;
// The close button spans from 32 to 11 px before the widget's edge.
constexpr int kCloseLeft = 32;
constexpr int kCloseRight = 11;
// Space under the listed lines.
constexpr int kBottomPadding = 16;
// The frame's corner radius and pen widths, the buttons' radius and the
// plus glyph's stroke width.
constexpr qreal kFrameRadius = 6;
constexpr qreal kActivePen = 1.5;
constexpr qreal kHoverPen = 1.0;
constexpr qreal kButtonRadius = 4;
constexpr qreal kPlusStroke = 1.7;
// The title's box ends here; lines start this far below the header, their
// sign column is this wide, and texts end this far from the right edge.
constexpr int kTitleRight = 209;
constexpr int kLinesGap = 4;
constexpr int kSignWidth = 20;
constexpr int kTextRightMargin = 11;

// Both corners are inclusive, so the width is right - left + 1; hence the - 1 on the right and
// bottom edges callers pass.
QRect span(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right, bottom)); }

}  // namespace

DiffPeekPopover::DiffPeekPopover(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  // Painted whole, rounded corners over whatever lies behind, in a font of
  // its own size: the buttons' fixed boxes must hold their labels whatever
  // font the editor shows its text in.
  setAttribute(Qt::WA_TranslucentBackground);
  QFont small = font();
  small.setPixelSize(kFontPixelSize);
  setFont(small);
  // Keeps a plain show() from taking the focus from the editor; apply_active_mode takes it
  // explicitly.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Without tracking, moves would arrive only while a button is held, and the pointer shape would
  // not follow the mouse.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

DiffPeekPopover::~DiffPeekPopover() { remove_filter(); }

void DiffPeekPopover::set_model(const PeekModel& model) {
  // The copy includes the active flag, so this can change the mode as well; the filter and the
  // focus follow only at apply_active_mode.
  model_ = model;
  setToolTip(model_.stage_allowed ? tr("Stage hunk") : tr("Save the file to stage this hunk"));
  relayout();
  update();
}

void DiffPeekPopover::relayout() {
  const int font_height = QFontMetrics(font()).height();
  header_height_ = font_height + kHeaderPadding;
  line_height_ = font_height + kLinePadding;
  // This does not resize a top-level window by itself; the owner applies the new sizeHint().
  updateGeometry();
}

void DiffPeekPopover::set_pinned(bool pinned) {
  // The button boxes shift at once. After unpinning, the filter may still be installed, but
  // eventFilter lets everything through while the flag is off.
  model_.active = pinned;
  update();
}

void DiffPeekPopover::apply_active_mode() {
  if (!model_.active) {
    remove_filter();
    return;
  }
  raise();
  activateWindow();
  setFocus(Qt::PopupFocusReason);
  // The flag pairs each installation with one removal, however often this is called.
  if (!filter_installed_) {
    qApp->installEventFilter(this);
    filter_installed_ = true;
  }
}

QSize DiffPeekPopover::sizeHint() const {
  const auto lines = static_cast<int>(model_.old_lines.size() + model_.new_lines.size());
  // Must agree with what paintEvent draws. With 20 added lines, a header of 27 and a line height
  // of 19, 13 lines are counted (12 and the note): 27 + 19 + 19 * 13 + 16 = 309.
  const int listed = lines <= max_lines_ ? lines : max_lines_ + 1;
  const int footer = model_.kind == PeekModel::kChanged ? 0 : line_height_;
  return {width_, header_height_ + footer + line_height_ * listed + kBottomPadding};
}

// The close button is placed from the widget's own edge, not from here, so it fills the space the
// other two give up.
int DiffPeekPopover::buttons_right() const { return width() - 1 - (model_.active ? kCloseButtonWidth : 0); }

int DiffPeekPopover::buttons_top() const { return (header_height_ - kButtonHeight) / 2; }

QRect DiffPeekPopover::stage_rect() const {
  const int right = buttons_right();
  const int top = buttons_top();
  return span(right - kStageLeft, top, right - kStageRight, top + kButtonHeight - 1);
}

QRect DiffPeekPopover::revert_rect() const {
  const int right = buttons_right();
  const int top = buttons_top();
  return span(right - kRevertLeft, top, right - kRevertRight, top + kButtonHeight - 1);
}

QRect DiffPeekPopover::close_rect() const {
  if (!model_.active) return {};
  const int top = buttons_top();
  return span(width() - kCloseLeft, top, width() - kCloseRight, top + kButtonHeight - 1);
}

void DiffPeekPopover::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int w = width();

  const qreal pen_width = model_.active ? kActivePen : kHoverPen;
  painter.setPen(QPen(model_.active ? tokens.accent : tokens.borderStrong, pen_width));
  painter.setBrush(tokens.overlay);
  // A pen is centred on its path, so moving in by half its width keeps the whole stroke inside the
  // window: 0.75 px for the 1.5 px pen.
  const qreal inset = pen_width / 2;
  painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kFrameRadius, kFrameRadius);
  painter.setBrush(Qt::NoBrush);

  painter.setPen(tokens.textDim);
  painter.drawText(span(10, 0, kTitleRight, header_height_ - 1), Qt::AlignLeft | Qt::AlignVCenter,
                   tr("HEAD \u00B7 %1").arg(model_.title));

  const int right = buttons_right();
  const int top = buttons_top();
  // A Stage button that can't be used is drawn faint, while a Revert button that can't be used is
  // left out below; Stage keeps its place either way.
  const QColor stage_ink = model_.stage_allowed ? tokens.add : tokens.textFaint;
  painter.setPen(QPen(model_.stage_allowed ? tokens.border : tokens.textFaint, 1));
  painter.drawRoundedRect(QRectF(stage_rect()).adjusted(0.5, 0.5, -0.5, -0.5), kButtonRadius, kButtonRadius);
  painter.setPen(QPen(stage_ink, kPlusStroke, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(right - 152, top + 10), QPointF(right - 144, top + 10));
  painter.drawLine(QPointF(right - 148, top + 6), QPointF(right - 148, top + 14));
  painter.setPen(model_.stage_allowed ? tokens.text : tokens.textFaint);
  painter.drawText(span(right - 139, top, right - 95, top + kButtonHeight - 1), Qt::AlignLeft | Qt::AlignVCenter,
                   tr("Stage"));
  if (model_.revert_allowed) {
    painter.setPen(QPen(tokens.border, 1));
    painter.drawRoundedRect(QRectF(revert_rect()).adjusted(0.5, 0.5, -0.5, -0.5), kButtonRadius, kButtonRadius);
    painter.setPen(tokens.text);
    painter.drawText(revert_rect(), Qt::AlignCenter, tr("Revert"));
  }
  if (model_.active) {
    painter.setPen(tokens.textDim);
    painter.drawText(close_rect(), Qt::AlignCenter, QStringLiteral("\u00D7"));
  }

  // The lines, the note and the footer share this running position. The 4 px gap comes out of
  // sizeHint's bottom padding of 16, leaving 12 px under the last line.
  int y = header_height_ + kLinesGap;
  int listed = 0;
  const auto paint_line = [&](const QString& line, bool old) {
    painter.fillRect(span(1, y, w - 2, y + line_height_ - 1), old ? tokens.delBg : tokens.addBg);
    painter.setPen(old ? tokens.del : tokens.add);
    painter.drawText(span(0, y, kSignWidth - 1, y + line_height_ - 1), Qt::AlignCenter,
                     old ? QStringLiteral("\u2212") : QStringLiteral("+"));
    painter.setPen(tokens.text);
    painter.drawText(span(kSignWidth, y, w - kTextRightMargin, y + line_height_ - 1), Qt::AlignLeft | Qt::AlignVCenter,
                     line);
    y += line_height_;
    ++listed;
  };
  for (const QString& line : model_.old_lines) {
    if (listed == max_lines_) break;
    paint_line(line, true);
  }
  for (const QString& line : model_.new_lines) {
    // The limit covers both lists together, old lines first: with 10 old and 5 new lines, 10 and 2
    // are drawn and the note says 3 more.
    if (listed == max_lines_) break;
    paint_line(line, false);
  }
  const auto total = static_cast<int>(model_.old_lines.size() + model_.new_lines.size());
  painter.setPen(tokens.textFaint);
  if (total > max_lines_) {
    painter.drawText(span(kSignWidth, y, w - kTextRightMargin, y + line_height_ - 1), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("+%n more lines", nullptr, total - max_lines_));
    y += line_height_;
  }
  QString footer;
  if (model_.kind == PeekModel::kRemoved)
    footer = tr("removed %n lines \u00B7 Revert restores them", nullptr, static_cast<int>(model_.old_lines.size()));
  else if (model_.kind == PeekModel::kAdded)
    footer = tr("added %n lines \u00B7 Revert removes them", nullptr, static_cast<int>(model_.new_lines.size()));
  // A changed block has no footer, which matches the zero footer height in sizeHint.
  if (!footer.isEmpty())
    painter.drawText(span(10, y, w - kTextRightMargin, y + line_height_ - 1), Qt::AlignLeft | Qt::AlignVCenter, footer);
}

void DiffPeekPopover::dismiss() {
  // Directly connected slots run while the peek is still visible, and must not delete it on the
  // spot, since hide() follows. hide() then removes the filter through hideEvent.
  emit dismissed();
  hide();
}

void DiffPeekPopover::remove_filter() {
  if (!filter_installed_) return;
  qApp->removeEventFilter(this);
  filter_installed_ = false;
}

bool DiffPeekPopover::eventFilter(QObject* watched, QEvent* event) {
  // Once a press has dismissed the peek, this check also stops the same press from dismissing it
  // again when it is delivered to a further object.
  if (!model_.active || !isVisible()) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    dismiss();
    // Consumed, so the Escape that closes the peek does nothing else in the focused widget.
    return true;
  }
  // The filter sees events for any object, each with its own local origin, so the test uses global
  // coordinates.
  if (event->type() == QEvent::MouseButtonPress &&
      !frameGeometry().contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint())) {
    dismiss();
  }
  return QWidget::eventFilter(watched, event);
}

void DiffPeekPopover::keyPressEvent(QKeyEvent* event) {
  // Reached when the peek has the focus but the filter didn't take the key, as in hover mode.
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

void DiffPeekPopover::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // A press on a button that isn't allowed matches no branch and goes to the base class. The boxes
  // don't overlap, so the order of the tests doesn't matter.
  if (stage_rect().contains(at) && model_.stage_allowed) {
    emit stageRequested();
  } else if (revert_rect().contains(at) && model_.revert_allowed) {
    emit revertRequested();
  } else if (model_.active && close_rect().contains(at)) {
    dismiss();
  } else {
    QWidget::mousePressEvent(event);
  }
}

void DiffPeekPopover::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The same conditions as in mousePressEvent, so the hand appears just where a press would act.
  const bool over_button = (model_.stage_allowed && stage_rect().contains(at)) ||
                           (model_.revert_allowed && revert_rect().contains(at)) ||
                           (model_.active && close_rect().contains(at));
  setCursor(over_button ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QWidget::mouseMoveEvent(event);
}

void DiffPeekPopover::hideEvent(QHideEvent* event) {
  // Covers hiding by the owner too, so no filter stays behind for a hidden peek. After another
  // show(), active mode needs apply_active_mode again.
  remove_filter();
  QWidget::hideEvent(event);
}

}  // namespace kiv_app
