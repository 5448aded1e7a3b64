// Keeps a widget in the current UI theme without restyling it while nobody
// can see it: on every theme change the callback runs at once if the widget
// is visible, otherwise once at the widget's next Show event, however many
// changes came in between. The watcher is the widget's child and event
// filter, so it lives and dies with the widget.
//
//   new ThemeWhenShown(this, [this] { apply_theme(); });
//   apply_theme();   // the owner themes the widget once itself
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace kiv_app {

class ThemeWhenShown : public QObject {
  Q_OBJECT

 public:
  ThemeWhenShown(QWidget* widget, std::function<void()> apply);

  // What a theme change does: runs the callback now while the widget is
  // visible (dropping a pending mark), else marks it pending. Connected to
  // ThemeManager::themeChanged; a widget that also re-themes on another
  // signal calls it from there.
  void on_theme_changed();

  // Runs a pending callback when the widget is shown; never consumes an event.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* widget;
  std::function<void()> apply;
  bool pending = false;  // a change arrived while the widget was hidden
};

}  // namespace kiv_app
