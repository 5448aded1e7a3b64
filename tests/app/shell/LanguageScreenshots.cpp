// Takes screenshots of the main window in other interface languages for
// people to look at, on the X platform (run under xvfb-run): for each
// language code after the folder, the window on a text tab with each menu of
// its menu bar open in turn, as main-window-<code>-<n>.png (n counts the
// menus from 1). Prints the paths; exits non-zero when a language does not
// install, the window could not be shown or a file not written.
//
//   xvfb-run -a language_screenshots build/test/screenshots ru
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include "AppTestEnvironment.h"
#include "ScreenshotSupport.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/UiLanguage.h"
#include "tests/app/editor/EditorTabTestSupport.h"

namespace {

// The window with each of its menus open, one shot per menu.
bool shoot(const QString& code, const QString& folder) {
  kiv_app::SettingsStore::instance().setValue(kiv_app::settings::kAppearanceLanguage, code);
  if (!kiv_app::install_ui_language(kiv_app::stored_ui_language()) ||
      kiv_app::ui_language_code(kiv_app::active_ui_language()) != code) {
    std::fprintf(stderr, "the language %s did not install\n", qPrintable(code));
    return false;
  }
  QTemporaryDir dir;
  const QString path = editor_tab_test::write_file(
      dir, QStringLiteral("notes.txt"), "The window in another language.\nSecond line.\n");
  kiv_app::MainWindow window;
  window.resize(1100, 700);
  if (!window.open_file_in_tab(path)) return false;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  kiv_app_test::settle(800);

  const QList<QAction*> menus = window.menuBar()->actions();
  for (qsizetype i = 0; i < menus.size(); ++i) {
    QMenu* menu = menus[i]->menu();
    const QRect title = window.menuBar()->actionGeometry(menus[i]);
    menu->popup(window.menuBar()->mapToGlobal(title.bottomLeft()));
    kiv_app_test::settle(400);
    // The menu is a window of its own: the shot is of the screen, cut to
    // the main window and the menu.
    const QString name = QStringLiteral("main-window-%1-%2.png").arg(code).arg(i + 1);
    const bool saved = kiv_app_test::save_screen_area(window.frameGeometry().united(menu->geometry()), folder, name,
                                                      "language screenshot");
    menu->hide();
    if (!saved) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(QDir(folder).filePath(name)));
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return kiv_app_test::run_screenshot_program(argc, argv, 2, "<folder> <language code>...", [&]() -> int {
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (!QDir().mkpath(folder)) return 1;
    for (int i = 2; i < argc; ++i)
      if (!shoot(QString::fromLocal8Bit(argv[i]), folder)) return 1;
    return 0;
  });
}
