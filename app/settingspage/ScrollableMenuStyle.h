// The style of the settings page's pop-up lists: the application's own
// style, except that a menu taller than the screen scrolls instead of
// running off it (a family picker lists every installed font).
//
//   ScrollableMenuStyle style;
//   QMenu menu(this);
//   menu.setStyle(&style);   // the style outlives the menu
#pragma once

#include <QProxyStyle>

namespace kiv_app {

class ScrollableMenuStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // A fresh instance of the application style underneath, so the
  // application's own style object is never taken over.
  ScrollableMenuStyle();

  // True for QStyle::SH_Menu_Scrollable; every other hint is the base's.
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returned = nullptr) const override;
};

}  // namespace kiv_app
