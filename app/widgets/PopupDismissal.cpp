/*
 * Watches the popup through its own event filter and, between its Show and Hide events, the whole
 * application through a second one. Both lead to the same eventFilter, where a dismissing event
 * runs the callback and hides the popup.
 */
#include "app/widgets/PopupDismissal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <utility>

namespace kiv_app {

PopupDismissal::PopupDismissal(QWidget* popup, std::function<void()> on_dismiss)
    : QObject(popup), popup_(popup), on_dismiss_(std::move(on_dismiss)) {
  popup_->installEventFilter(this);
}

PopupDismissal::~PopupDismissal() { set_filtering(false); }

void PopupDismissal::set_filtering(bool on) {
  // The popup's own events can arrive through both filters, so a repeated Show or Hide must change
  // nothing.
  if (on == filtering_) return;
  if (on)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
  filtering_ = on;
}

void PopupDismissal::dismiss() {
  // The callback runs while the popup is still visible and must not delete it, since it is used
  // right after.
  if (on_dismiss_) on_dismiss_();
  popup_->hide();
}

bool PopupDismissal::eventFilter(QObject* watched, QEvent* event) {
  if (watched == popup_) {
    if (event->type() == QEvent::Show) set_filtering(true);
    if (event->type() == QEvent::Hide) set_filtering(false);
  }
  if (!filtering_ || !popup_->isVisible()) return false;
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    dismiss();
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress &&
      !popup_->frameGeometry().contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
    dismiss();
  return false;
}

}  // namespace kiv_app
