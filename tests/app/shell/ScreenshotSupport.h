// What the screenshot programs share: their start (a fresh home, the
// application with the looks start-up gives it before its first window), a
// pause that lets a shown window lay itself out and paint, and saving a
// window as it is on the screen.
//
//   int main(int argc, char** argv) {
//     return kiv_app_test::run_screenshot_program(argc, argv, 1, "<folder>", [&]() -> int {
//       window.show();
//       kiv_app_test::settle(1000);
//       return kiv_app_test::save_window(window, folder, "window.png", "window screenshot") ? 0 : 1;
//     });
//   }
#pragma once

#include <QApplication>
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
#include <functional>

#include "app/settings/FontManager.h"
#include "app/theme/ThemeManager.h"
#include "AppTestEnvironment.h"

namespace kiv_app_test {

// The stored theme, the program's own fonts and the interface font, as
// start-up sets them.
inline void prepare_looks() {
  kiv_app::ThemeManager::instance().initFromSettings();
  kiv_app::FontManager::registerUserFonts();
  kiv_app::FontManager::instance().applyGlobal();
}

// A screenshot program's start: with fewer than `min_arguments` after the
// program's name, "usage: <program> <usage>" and 2; else a fresh home, the
// application, its name and looks, and `shoot`, whose result is the exit
// status.
inline int run_screenshot_program(int argc, char** argv, int min_arguments, const char* usage,
                                  const std::function<int()>& shoot) {
  if (argc < min_arguments + 1) {
    std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
    return 2;
  }
  isolate_environment();
  QApplication app(argc, argv);
  name_application();
  prepare_looks();
  return shoot();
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
