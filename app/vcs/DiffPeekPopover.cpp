#include "app/vcs/DiffPeekPopover.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kiv_app {

namespace {

// Buttons: 20 px high, the stage button 64 px wide ending 94 px before the
// right edge, the revert button 78 px wide ending 10 px before it.
constexpr int kButtonHeight = 20;
constexpr int kStageLeft = 157;
constexpr int kStageRight = 94;
constexpr int kRevertLeft = 87;
constexpr int kRevertRight = 10;
// The close button spans from 32 to 11 px before the widget's edge.
constexpr int kCloseLeft = 32;
constexpr int kCloseRight = 11;
// Space under the listed lines.
constexpr int kBottomPadding = 16;

QRect span(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right, bottom)); }

}  // namespace

DiffPeekPopover::DiffPeekPopover(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

DiffPeekPopover::~DiffPeekPopover() { remove_filter(); }

void DiffPeekPopover::set_model(const PeekModel& model) {
  model_ = model;
  setToolTip(model_.stage_allowed ? tr("Stage hunk") : tr("Save the file to stage this hunk"));
  relayout();
  update();
}

void DiffPeekPopover::relayout() {
  const int font_height = QFontMetrics(font()).height();
  header_height_ = font_height + kHeaderPadding;
  line_height_ = font_height + kLinePadding;
  updateGeometry();
}

void DiffPeekPopover::set_pinned(bool pinned) {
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
  if (!filter_installed_) {
    qApp->installEventFilter(this);
    filter_installed_ = true;
  }
}

QSize DiffPeekPopover::sizeHint() const {
  const auto lines = static_cast<int>(model_.old_lines.size() + model_.new_lines.size());
  const int listed = lines <= max_lines_ ? lines : max_lines_ + 1;
  const int footer = model_.kind == PeekModel::kChanged ? 0 : line_height_;
  return {width_, header_height_ + footer + line_height_ * listed + kBottomPadding};
}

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

void DiffPeekPopover::dismiss() {
  emit dismissed();
  hide();
}

void DiffPeekPopover::remove_filter() {
  if (!filter_installed_) return;
  qApp->removeEventFilter(this);
  filter_installed_ = false;
}

bool DiffPeekPopover::eventFilter(QObject* watched, QEvent* event) {
  if (!model_.active || !isVisible()) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    dismiss();
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress &&
      !frameGeometry().contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint())) {
    dismiss();
  }
  return QWidget::eventFilter(watched, event);
}

void DiffPeekPopover::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

void DiffPeekPopover::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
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
  const bool over_button = (model_.stage_allowed && stage_rect().contains(at)) ||
                           (model_.revert_allowed && revert_rect().contains(at)) ||
                           (model_.active && close_rect().contains(at));
  setCursor(over_button ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QWidget::mouseMoveEvent(event);
}

void DiffPeekPopover::hideEvent(QHideEvent* event) {
  remove_filter();
  QWidget::hideEvent(event);
}

}  // namespace kiv_app
