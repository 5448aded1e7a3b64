// Takes screenshots of the folders panel in the real main window for people
// to look at, on the X platform (run under xvfb-run): two free folders, the
// first expanded with a file selected ("main-window-folders.png"), then the
// same window with a project section above them ("folders-projects.png").
// Writes both into the folder named by the one argument and prints their
// paths; exits non-zero when the window could not be shown or grabbed.
//
//   xvfb-run -a folders_screenshot build/test/screenshots
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <cstdio>

#include "AppTestEnvironment.h"
#include "ScreenshotSupport.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/shell/MainWindow.h"

namespace {

bool make(const QDir& base, const QStringList& entries) {
  for (const QString& entry : entries) {
    if (entry.endsWith(QLatin1Char('/'))) {
      if (!base.mkpath(entry)) return false;
    } else if (QFile file(base.filePath(entry)); !file.open(QIODevice::WriteOnly)) {
      return false;
    }
  }
  return true;
}

bool save(kiv_app::MainWindow& window, const QString& folder, const QString& name) {
  kiv_app_test::settle(800);
  return kiv_app_test::save_window(window, folder, name, "folders screenshot");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  kiv_app_test::isolate_environment();
  QApplication app(argc, argv);
  kiv_app_test::name_application();
  kiv_app_test::prepare_looks();

  QTemporaryDir dir;
  const QDir base(dir.path());
  if (!make(base, {"kiv-sample/src/", "kiv-sample/docs/", "kiv-sample/tests/", "kiv-sample/src/main.cpp",
                   "kiv-sample/CMakeLists.txt", "kiv-sample/README.md", "kiv-sample/notes.txt",
                   "kiv-sample/build.log", "kiv-sample/.gitignore", "notes/", "notes/ideas.md", "notes/todo.txt",
                   "game/engine/", "game/engine/render.cpp", "game/tools/", "game/tools/pack.py"}))
    return 1;

  kiv_app::MainWindow window(nullptr, kiv_app::MainWindow::Folders::Empty);
  kiv_app::ProjectTreePanel* panel = window.folders_side_panel();
  panel->add_root(base.filePath("kiv-sample"));
  panel->add_root(base.filePath("notes"));
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  kiv_app_test::settle(300);

  auto* tree = panel->findChild<QTreeView*>();
  const QModelIndex first = tree->model()->index(0, 0);
  tree->expand(first);
  tree->setCurrentIndex(tree->model()->index(4, 0, first));
  const QString out_folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  QDir().mkpath(out_folder);
  if (!save(window, out_folder, QStringLiteral("main-window-folders.png"))) return 1;

  const QString game = base.filePath("game");
  panel->set_projects({{game + "/.kiv/.kivproject", QStringLiteral("Game"),
                        {{game + "/engine", false}, {game + "/tools", false}}}});
  tree->expand(tree->model()->index(1, 0));
  if (!save(window, out_folder, QStringLiteral("folders-projects.png"))) return 1;
  return 0;
}
