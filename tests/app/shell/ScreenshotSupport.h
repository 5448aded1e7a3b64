// What the screenshot programs share: the looks start-up gives the
// application before its first window, a pause that lets a shown window lay
// itself out and paint, and saving a window as it is on the screen.
//
//   QApplication app(argc, argv);
//   kiv_app_test::name_application();
//   kiv_app_test::prepare_looks();
//   window.show();
//   kiv_app_test::settle(1000);
//   if (!kiv_app_test::save_window(window, folder, "window.png", "window screenshot")) return 1;
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <cstdio>

#include "app/settings/FontManager.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app_test {

// The stored theme, the program's own fonts and the interface font, as
// start-up sets them.
inline void prepare_looks() {
  kiv_app::ThemeManager::instance().initFromSettings();
  kiv_app::FontManager::registerUserFonts();
  kiv_app::FontManager::instance().applyGlobal();
}

// Runs the event loop for `ms`, so deferred layout and painting happen.
inline void settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Grabs `area` of the primary screen (top-level popups over a window
// included) into `folder`/`name` as a PNG and prints "<label>: <path>";
// false when the grab or the write failed.
inline bool save_screen_area(const QRect& area, const QString& folder, const QString& name, const char* label) {
  const QPixmap shot =
      QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  const QString out = QDir(folder).filePath(name);
  if (shot.isNull() || !shot.save(out, "PNG")) return false;
  std::printf("%s: %s\n", label, qPrintable(out));
  return true;
}

// The same for `window` alone, as its screen shows it.
inline bool save_window(QWidget& window, const QString& folder, const QString& name, const char* label) {
  const QPixmap shot = window.screen()->grabWindow(window.winId());
  const QString out = QDir(folder).filePath(name);
  if (shot.isNull() || !shot.save(out, "PNG")) return false;
  std::printf("%s: %s\n", label, qPrintable(out));
  return true;
}

}  // namespace kiv_app_test
