#include "app/widgets/RebuildHold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace kiv_app {

RebuildHold::RebuildHold(QWidget* widget)
    : held_widget(widget),
      was_visible(widget->isVisible()),
      paused_updates(was_visible && widget->updatesEnabled()) {
  if (paused_updates) held_widget->setUpdatesEnabled(false);
}

RebuildHold::~RebuildHold() {
  if (!was_visible) return;
  for (QWidget* child : held_widget->findChildren<QWidget*>()) {
    QCoreApplication::sendPostedEvents(child, QEvent::MetaCall);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // A new child has posted itself its polish, and one shown just now its
  // repaint; taken while updates are still off, they join the one repaint
  // below instead of painting the widget again after it.
  if (paused_updates) {
    for (QWidget* child : held_widget->findChildren<QWidget*>()) {
      QCoreApplication::sendPostedEvents(child, QEvent::PolishRequest);
      QCoreApplication::sendPostedEvents(child, QEvent::UpdateLater);
    }
    held_widget->setUpdatesEnabled(true);
  }
}

}  // namespace kiv_app
