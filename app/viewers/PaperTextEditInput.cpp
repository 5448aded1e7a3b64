// The page view's own mouse and key handling: Ctrl+wheel zooms instead of
// scrolling, Ctrl+click follows a link instead of moving the caret, and
// the pointer shows which of the two a click would do.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>

#include "app/viewers/PaperTextEdit.h"

namespace kiv_app {

namespace {

// One notch of a mouse wheel, in eighths of a degree.
constexpr int kNotch = 120;

bool control_held(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::ControlModifier); }

}  // namespace

void PaperTextEdit::wheelEvent(QWheelEvent* event) {
  if (!control_held(event->modifiers())) {
    QTextEdit::wheelEvent(event);
    return;
  }
  event->accept();
  const int delta = event->angleDelta().y();
  if (delta == 0) return;
  // A trackpad sends many small deltas: each is one notch, never none.
  emit ctrlWheelZoomed(std::abs(delta) >= kNotch ? delta / kNotch : (delta > 0 ? 1 : -1));
}

void PaperTextEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && control_held(event->modifiers())) {
    const QString href = anchorAt(event->position().toPoint());
    if (!href.isEmpty()) {
      // The caret stays where it was.
      emit linkActivated(href);
      viewport()->setCursor(Qt::IBeamCursor);
      event->accept();
      return;
    }
  }
  QTextEdit::mousePressEvent(event);
}

void PaperTextEdit::mouseMoveEvent(QMouseEvent* event) {
  QTextEdit::mouseMoveEvent(event);
  const bool on_link = control_held(event->modifiers()) && !anchorAt(event->position().toPoint()).isEmpty();
  viewport()->setCursor(on_link ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void PaperTextEdit::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Control) viewport()->setCursor(Qt::IBeamCursor);
  QTextEdit::keyReleaseEvent(event);
}

}  // namespace kiv_app
