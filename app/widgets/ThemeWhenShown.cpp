/*
 * Theme changes and Show events meet in `pending`: a change sets it while the widget is hidden,
 * and the next Show clears it and runs the callback. A Show without a change in between therefore
 * costs no restyling.
 */
#include "app/widgets/ThemeWhenShown.h"

#include <QEvent>
#include <QWidget>
#include <utility>

#include "app/theme/ThemeManager.h"

namespace kiv_app {

ThemeWhenShown::ThemeWhenShown(QWidget* widget, std::function<void()> apply)
    : QObject(widget), widget(widget), apply(std::move(apply)) {
  widget->installEventFilter(this);
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this,
          &ThemeWhenShown::on_theme_changed);
}

void ThemeWhenShown::on_theme_changed() {
  if (widget->isVisible()) {
    pending = false;
    apply();
  } else {
    pending = true;
  }
}

bool ThemeWhenShown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget && event->type() == QEvent::Show && pending) {
    pending = false;
    apply();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kiv_app
