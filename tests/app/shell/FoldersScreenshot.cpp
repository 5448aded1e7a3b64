// Takes screenshots of the folders panel in the real main window for people
// to look at, on the X platform (run under xvfb-run): two free folders, the
// first expanded with a file selected ("main-window-folders.png"), then the
// same window with a project section above them ("folders-projects.png").
// Last, two windows side by side ("search-scope.png"): the left one with two
// projects and a free folder and its search panel's scope menu open, the
// right one with a folder of the left one's second project open as a free
// folder, whose lock chip shows that project's rule. Writes them into the
// folder named by the one argument and prints their paths; exits non-zero
// when a window could not be shown or grabbed.
//
//   xvfb-run -a folders_screenshot build/test/screenshots
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <cstdio>
#include <utility>

#include "AppTestEnvironment.h"
#include "ScreenshotSupport.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/projects/ProjectFile.h"
#include "app/search/FindInFilesDock.h"
#include "app/search/ProjectSearchFile.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"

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

// A project in `base` named `name` listing `folders`, with `search` as its
// search.json when given; empty text when it could not be written.
QString make_project(const QString& base, const QString& name, const QStringList& folders,
                     const QByteArray& search = {}) {
  namespace project = kiv_app::project;
  if (!QDir().mkpath(base)) return {};
  const QString file = project::project_file_in(base);
  if (project::create(file, folders.first()).error != project::Error::None) return {};
  for (const QString& folder : folders.mid(1))
    if (project::add_folder(file, folder).error != project::Error::None) return {};
  if (project::set_name(file, name).error != project::Error::None) return {};
  if (search.isEmpty()) return file;
  QFile rules(kiv_app::project_search::path_for(file));
  return rules.open(QIODevice::WriteOnly) && rules.write(search) == search.size() ? file : QString();
}

bool save_search_scope(const QDir& base, const QString& out_folder) {
  using kiv_app::MainWindow;
  const QString game = make_project(base.filePath("game"), QStringLiteral("Game"),
                                    {base.filePath("game/engine"), base.filePath("game/tools")});
  const QString docs = make_project(base.filePath("docs-project"), QStringLiteral("Docs"), {base.filePath("notes")},
                                    R"({"only": {"patterns": ["*.md"]}})");
  if (game.isEmpty() || docs.isEmpty()) return false;
  MainWindow::refresh_document_set();

  MainWindow projects(nullptr, MainWindow::Folders::Empty);
  MainWindow free(nullptr, MainWindow::Folders::Empty);
  projects.folders_side_panel()->add_root(base.filePath("kiv-sample"));
  if (!projects.open_project(game) || !projects.open_project(docs)) return false;
  projects.folders_side_panel()->set_active_root(base.filePath("game/engine"));
  free.folders_side_panel()->add_root(base.filePath("notes"));
  free.folders_side_panel()->add_root(base.filePath("kiv-sample"));
  free.folders_side_panel()->set_active_root(base.filePath("notes"));
  const QRect left(0, 0, 760, 720);
  const QRect right(770, 0, 660, 720);
  for (auto [window, area] : {std::pair{&projects, left}, std::pair{&free, right}}) {
    window->setGeometry(area);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return false;
    window->show_panel(QStringLiteral("search"));
  }
  kiv_app_test::settle(500);

  auto* scope = projects.find_side_panel()->findChild<QWidget*>(QStringLiteral("scopeToken"));
  if (scope == nullptr || !scope->isVisible()) return false;
  bool saved = false;
  const kiv_app::modal::MenuAnswerer previous =
      kiv_app::modal::set_menu_answerer([&](QMenu& menu, const QPoint& at) -> QAction* {
        menu.popup(at);
        kiv_app_test::settle(800);
        const QRect frames = projects.frameGeometry().united(free.frameGeometry());
        saved = kiv_app_test::save_screen_area(frames, out_folder, QStringLiteral("search-scope.png"),
                                               "folders screenshot");
        menu.close();
        return nullptr;
      });
  QTest::mouseClick(scope, Qt::LeftButton);
  kiv_app::modal::set_menu_answerer(previous);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  return kiv_app_test::run_screenshot_program(argc, argv, 1, "<folder>", [&]() -> int {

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
    window.hide();
    return save_search_scope(base, out_folder) ? 0 : 1;
  });
}
