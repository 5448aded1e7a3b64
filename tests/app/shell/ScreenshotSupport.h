// What the screenshot programs of the shell share: the looks start-up gives
// the application before its first window, and a pause that lets a shown
// window lay itself out and paint.
//
//   QApplication app(argc, argv);
//   kiv_app_test::name_application();
//   kiv_app_test::prepare_looks();
//   window.show();
//   kiv_app_test::settle(1000);
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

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

}  // namespace kiv_app_test
