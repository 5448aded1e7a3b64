/*
 * Answers one style hint itself and passes the others on.
 */
#include "app/settingspage/ScrollableMenuStyle.h"

#include <QApplication>

namespace kiv_app {

// Given a name instead of a style object, QProxyStyle creates a base style of its own.
ScrollableMenuStyle::ScrollableMenuStyle() : QProxyStyle(QApplication::style()->name()) {}

int ScrollableMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                   QStyleHintReturn* returned) const {
  if (hint == QStyle::SH_Menu_Scrollable) return 1;
  return QProxyStyle::styleHint(hint, option, widget, returned);
}

}  // namespace kiv_app
