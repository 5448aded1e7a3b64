// Bringing projects into the window: opening an open one, refusals while a
// menu is up, New and Open Project on folders with and without a project,
// the boxes of projects that cannot be read or written, the start-up
// projects, each project's unsaved-changes policy and the title, the
// Project menu's rows, and the Source Control refresh after an open or a
// create.
#include <QAction>
#include <QKeyEvent>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QWidgetAction>

#include <memory>

#include "AppTest.h"
#include "ProjectWindowTestSupport.h"
#include "tests/app/folders/FoldersTestSupport.h"
#include "tests/app/projects/ProjectTestFiles.h"
#include "app/editor/EditorWidget.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/io/FsPath.h"
#include "app/services/ContentIndexService.h"
#include "app/services/FileTableService.h"
#include "app/session/SessionRecord.h"
#include "app/settings/RecentFiles.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/widgets/RecentMenuItem.h"
#include "app/shell/MainWindow.h"
#include "editor/plugins/PluginManager.h"
#include "app/tabs/EditorTabWidget.h"
#include "editor/cidx/ContentIndexBuild.h"

namespace kiv_app {

namespace {

using kiv_app_test::FolderTree;
using project_window_test::Boxes;
using project_window_test::make_project;
using project_window_test::write_file;

// The extra text goes in just before the closing brace, so a non-empty one has to start with a
// comma: `, "autosave": true` continues the object after the folders array, while the default
// leaves a complete object with nothing added.
QByteArray project_json(const QByteArray& extra = {}) {
  return R"({"version": 1, "name": "notes", "folders": [{"path": "."}])" + extra + "}";
}

}  // namespace

// Each test gets its own window and cleared settings, while the folder tree, the plugin manager
// and the application-wide services last for the whole run. Tests therefore work in differently
// named folders, and a test that changes a shared setting puts it back. The order of the slots
// matters too, because the last one releases the file table jobs that the others rely on being
// held.
class MainWindowProjectsTest : public QObject {
  Q_OBJECT

 private:
  // Shared by all the tests and not emptied between them, so a new test should pick a folder name
  // that no other test uses.
  FolderTree tree;
  // Built in init() and destroyed in cleanup(), so no open project is carried from one test to the
  // next.
  std::unique_ptr<MainWindow> window;

  QStringList registry() const { return window->open_projects(); }

 private slots:
  void initTestCase() {
    // The hold stays in place until the last test releases it.
    FileTableService::instance().hold_jobs(true);
    MainWindow::refresh_document_set();
    // A version-control provider, so that Source Control refreshes are sent.
    QVERIFY(MainWindow::plugin_manager().load_one(KIV_TEST_VCS_SCRIPT_PLUGIN) != nullptr);
  }
  void init() {
    // The settings go before the window is built, since the start-up tests store lists of projects
    // there that a later test would otherwise find. The recent projects are cleared separately
    // because their list is reached without a window and outlives it.
    QSettings().clear();
    RecentFiles::projects().clear();
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
  }
  void cleanup() { window.reset(); }

  // The name is changed on disk after the first open, so a second read would give "renamed on
  // disk". Finding "again" still in memory shows that the second open used the project already
  // held.
  void anOpenProjectIsNotReadAgain() {
    const QString project = make_project(tree.path("again"));
    QVERIFY(window->open_project(project));
    QCOMPARE(RecentFiles::projects().paths(), QStringList{project});
    QVERIFY(project::set_name(project, QStringLiteral("renamed on disk")).error == project::Error::None);
    // Another folder is made active first. Without this the project's folder could still be in
    // front from the first open, and the last check on the active root would prove nothing.
    window->folders_side_panel()->add_root(tree.path("."));
    window->folders_side_panel()->set_active_root(tree.path("."));
    QVERIFY(window->open_project(project));
    QCOMPARE(window->projects.find(project)->name, QStringLiteral("again"));
    // It only brings its folder back to the front.
    QCOMPARE(window->folders_side_panel()->active_root(), tree.path("again"));
    QCOMPARE(registry(), QStringList{project});
  }

  void aProjectDoesNotOpenUnderAMenu() {
    const QString project = make_project(tree.path("undermenu"));
    QMenu menu;
    menu.addAction(QStringLiteral("Something"));
    menu.popup(QPoint(10, 10));
    // A popup becomes active through the event loop, so the test waits for it. An open tried any
    // earlier might not meet the menu at all.
    QTRY_VERIFY(QApplication::activePopupWidget() == &menu);
    // The refusal is a false result and a status bar message, and the project must not be
    // registered. The same call succeeds once the menu is closed, and it leaves no message behind.
    QVERIFY(!window->open_project(project));
    QCOMPARE(window->statusBar()->currentMessage(), MainWindow::open_refused_message());
    QVERIFY(registry().isEmpty());
    menu.close();
    QVERIFY(window->open_project(project));
    QVERIFY(window->statusBar()->currentMessage().isEmpty());
  }

  void newProjectOpensAnExistingProjectUntouched() {
    const QString project = make_project(tree.path("existing"));
    // Taken before the call and compared after it, to tell opening the existing project file from
    // writing a new one in its place.
    const project_test::FileIdentity before = project_test::FileIdentity::of(project);
    QVERIFY(window->new_project_in(tree.path("existing")));
    QCOMPARE(registry(), QStringList{project});
    QVERIFY(project_test::FileIdentity::of(project) == before);
  }

  void projectsThatCannotOpenSayWhy() {
    // One command that must fail, with the title, text and informative text of the one box it must
    // show. The commands capture the test's locals by reference, so they can only run inside this
    // test.
    struct Case {
      const char* name;
      std::function<bool(MainWindow&)> act;
      QString title;
      QString text;
      QString informative;
    };
    // Version 2 is one above the version 1 that project_json() writes, and this is enough to be
    // refused as newer.
    const QString newer = project_test::write_project(tree.path("newer"), R"({"version": 2, "folders": []})");
    QVERIFY(QDir().mkpath(tree.path("empty")));
    QVERIFY(QDir().mkpath(tree.path("nested/.kiv")));
    const QList<Case> cases = {
        {"a newer project", [&](MainWindow& w) { return w.new_project_in(tree.path("newer")); },
         "Cannot Open Project",
         "The project was saved by a newer version of Kiv and cannot be opened by this one.",
         QDir::toNativeSeparators(newer)},
        {"a folder without a project", [&](MainWindow& w) { return w.open_project_in(tree.path("empty")); },
         "Open Project", "There is no project in this folder.", QDir::toNativeSeparators(tree.path("empty"))},
        {"a folder named .kiv", [&](MainWindow& w) { return w.new_project_in(tree.path("nested/.kiv")); },
         "Cannot Open Project", "The project file could not be written.",
         QDir::toNativeSeparators(tree.path("nested/.kiv/.kiv/.kivproject"))},
    };
    for (const Case& test : cases) {
      // A new collector for each case, so its lists hold only the boxes of that case. Comparing
      // whole lists also fails a case that shows a second box.
      Boxes boxes;
      // The case name is printed only by this check; the comparisons below show just the differing
      // values.
      QVERIFY2(!test.act(*window), test.name);
      QCOMPARE(boxes.titles, QStringList{test.title});
      QCOMPARE(boxes.texts, QStringList{test.text});
      QCOMPARE(boxes.informative, QStringList{test.informative});
      QVERIFY(registry().isEmpty());
    }
    // Open Project on a folder without a project must only report it, not create the project file
    // as New Project would.
    QVERIFY(!QFileInfo::exists(project::project_file_in(tree.path("empty"))));
  }

  void theStartUpOpensTheLastRunsProjectsAndReportsAMissingOne() {
    const QString kept = make_project(tree.path("startup/kept"));
    // Only the path is worked out here; no file is written, so this is the missing project.
    const QString gone = project::project_file_in(tree.path("startup/gone"));
    RecentFiles::projects().push(gone);
    // The missing project comes first, so finding the other one open shows that a failure does not
    // end the loop over the list. The recent list was given the missing path above so that its
    // removal can be checked.
    QSettings().setValue(MainWindow::kOpenProjectsKey, QStringList{gone, kept});
    Boxes boxes;
    window->open_startup_projects({});
    QCOMPARE(boxes.titles, QStringList{"Project not found"});
    QCOMPARE(boxes.texts, QStringList{"gone is no longer at its saved path."});
    QCOMPARE(registry(), QStringList{kept});
    QVERIFY(!RecentFiles::projects().paths().contains(gone));
  }

  void theStartUpBringsTheProjectOfAnEarlierReleaseToTheFront() {
    const QString project = make_project(tree.path("current"));
    QVERIFY(write_file(tree.path("current/a.txt")));
    QVERIFY(write_file(tree.path("current/b.txt")));
    QVERIFY(write_file(tree.path("loose.txt")));
    // Two sessions compete here. The project's own has a.txt and b.txt with index 1 active, and
    // the one saved under the default target has loose.txt. Ending on b.txt shows that the
    // project's session decided the current tab.
    session::SessionState own;
    own.tabs = {{tree.path("current/a.txt"), {}, false, {}, {}}, {tree.path("current/b.txt"), {}, false, {}, {}}};
    own.activeIndex = 1;
    QVERIFY(session::save(MainWindow::target_of(project), own));
    session::SessionState global;
    global.tabs = {{tree.path("loose.txt"), {}, false, {}, {}}};
    global.activeIndex = 0;
    QVERIFY(session::save(session::Target{}, global));
    // The stored owner is left empty, so the project can come to the front only through the
    // single-project key set next. The list of open projects is absent, as init() cleared the
    // settings.
    session::store_active_owner(QString());
    QSettings().setValue(MainWindow::kCurrentProjectKey, project);

    window->open_startup_projects({});
    QCOMPARE(registry(), QStringList{project});
    // Connected before the restore starts, so that a signal sent during the call is counted as
    // well. The current tab is read only after the signal, when the restore has ended.
    QSignalSpy finished(window.get(), &MainWindow::sessionRestoreFinished);
    window->restore_session_tabs();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(window->current_tab()->current_path(), to_fs_path(tree.path("current/b.txt")));
  }

  void theCommandLineOpensEachProjectOnce() {
    const QString upper = make_project(tree.path("case/P"));
    const QString lower = make_project(tree.path("case/p"));
    const QString twice = make_project(tree.path("case/twice"));
    // Four paths give three projects: the second goes up from .kiv and back into it, which leads
    // to the same file as the first. The order of first mention is kept.
    window->open_startup_projects({twice, tree.path("case/twice/.kiv/../.kiv/.kivproject"), upper, lower});
    // Letter case tells two projects apart on this system.
    QCOMPARE(registry(), (QStringList{twice, upper, lower}));
    // The last project named becomes the start-up project, not the first.
    QCOMPARE(window->startup_project, lower);
  }

  // The project's values are the opposite of those outside it. Unsaved changes are kept without a
  // project but not in this one, and autosave is off in the settings but on here. An answer taken
  // from the wrong place would therefore show.
  void aProjectsPolicyIsItsOwnAndNamesTheTitle() {
    SettingsStore::instance().setValue(settings::kAutosaveEnabled, false);
    const QString project =
        project_test::write_project(tree.path("notes"), project_json(R"(, "keepUnsaved": false, "autosave": true)"));
    QVERIFY(write_file(tree.path("notes/main.cpp")));
    QVERIFY(!window->autosave_timer->isActive());
    QVERIFY(window->open_project(project));
    QVERIFY(!window->keep_unsaved(project));
    QVERIFY(window->autosave_on(project));
    QVERIFY(window->keep_unsaved(QString()));
    QVERIFY(!window->autosave_on(QString()));
    // The timer was idle before the open and the general setting is still off, so one open project
    // with autosave is enough to start it.
    QVERIFY(window->autosave_timer->isActive());

    QVERIFY(window->open_file_in_tab(tree.path("notes/main.cpp")));
    // Inserting one character marks the document as changed, which puts the star after the file
    // name in the title. The title is awaited, as it need not change within the call.
    window->current_editor()->document()->insert(0, "x", 1);
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("main.cpp* — notes — Kiv"));
    // The settings store outlives the window, so the value is put back for the tests that follow.
    SettingsStore::instance().reset_key(settings::kAutosaveEnabled);
  }

  void theProjectMenuFollowsWhatIsOpen() {
    const QString first = make_project(tree.path("menu/one"));
    const QString second = make_project(tree.path("menu/two"));
    QVERIFY(QDir().mkpath(tree.path("menu/free")));
    window->folders_side_panel()->add_root(tree.path("menu/free"));
    // Updates the menu before reading it, so each list shows the present state. The order is
    // close, close others, close all, rename, rebuild index.
    const auto states = [this] {
      window->update_project_menu();
      return QList<bool>{window->close_project_action->isEnabled(), window->close_other_projects_action->isEnabled(),
                         window->close_all_projects_action->isEnabled(), window->rename_project_action->isEnabled(),
                         window->rebuild_index_action->isEnabled()};
    };
    QCOMPARE(states(), (QList<bool>{false, false, false, false, false}));
    QVERIFY(window->open_project(first));
    // The active folder belongs to no project, yet with a single project open the menu still acts
    // on that one. Only closing the others is disabled, as there are none.
    window->folders_side_panel()->set_active_root(tree.path("menu/free"));
    QCOMPARE(window->menu_project(), first);
    QCOMPARE(states(), (QList<bool>{true, false, true, true, true}));
    QVERIFY(window->open_project(second));
    window->folders_side_panel()->set_active_root(tree.path("menu/free"));
    // With two projects open and neither one's folder active, the menu has no project to act on.
    // Just Close All stays enabled, since it needs no choice.
    QVERIFY(window->menu_project().isEmpty());
    QCOMPARE(states(), (QList<bool>{false, false, true, false, false}));
    window->folders_side_panel()->set_active_root(tree.path("menu/two"));
    QCOMPARE(states(), (QList<bool>{true, true, true, true, true}));

    // A cap of zero leaves no room for recent entries, so the submenu is disabled.
    SettingsStore::instance().setValue(settings::kFileRecentFilesMax, 0);
    window->update_project_menu();
    QVERIFY(!window->recent_projects_menu->menuAction()->isEnabled());
    SettingsStore::instance().reset_key(settings::kFileRecentFilesMax);
    QCOMPARE(window->projects_group_menu->objectName(), QStringLiteral("menuProjectsGroup"));
  }

  void recentProjectsShowTheirFoldersAndOpenAsProjects() {
    const QString first = make_project(tree.path("recent/one/app"));
    const QString second = make_project(tree.path("recent/two/app"));
    const QString gone = project::project_file_in(tree.path("recent/gone"));
    QMenu& menu = *window->recent_projects_menu;
    // The menu fills itself on aboutToShow, so sending that signal gives current rows without a
    // popup. Entries that are not widget actions, such as the placeholder, are left out.
    const auto rows = [&menu] {
      emit menu.aboutToShow();
      QList<RecentMenuItem*> found;
      for (QAction* action : menu.actions())
        if (auto* row = qobject_cast<QWidgetAction*>(action))
          found << qobject_cast<RecentMenuItem*>(row->defaultWidget());
      return found;
    };
    QVERIFY(rows().isEmpty());
    QCOMPARE(menu.actions().size(), 1);
    QCOMPARE(menu.actions().first()->text(), QStringLiteral("No recent projects"));
    QVERIFY(!menu.actions().first()->isEnabled());

    // The newest entry comes first, so pushing gone, second, first gives the rows first, second,
    // gone.
    for (const QString& file : {gone, second, first}) RecentFiles::projects().push(file);
    const QList<RecentMenuItem*> shown = rows();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0]->name, QStringLiteral("app"));
    QCOMPARE(shown[0]->folder, QDir::toNativeSeparators(tree.path("recent/one/app")));
    // The first two projects are both called app and need their folders to be told apart; the
    // third name is unique.
    QVERIFY(shown[0]->ambiguous && shown[1]->ambiguous && !shown[2]->ambiguous);

    // Digits count from one, so 2 picks the row at index 1, which is the second project.
    QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    QApplication::sendEvent(&menu, &two);
    QCOMPARE(registry(), QStringList{second});

    Boxes boxes;
    // Choosing the missing project shows a box, drops it from the recent list and leaves the open
    // projects as they were.
    emit shown[2]->triggered();
    QCOMPARE(boxes.titles, QStringList{"Project not found"});
    QCOMPARE(registry(), QStringList{second});
    QVERIFY(!RecentFiles::projects().paths().contains(gone));
  }

  void openingOrCreatingAProjectAsksSourceControlAgain_data() {
    QTest::addColumn<bool>("existing");
    QTest::newRow("an existing project") << true;
    QTest::newRow("a new project") << false;
  }
  // New Project either opens the project found in the folder or creates one, so the same command
  // covers both data rows.
  void openingOrCreatingAProjectAsksSourceControlAgain() {
    QFETCH(bool, existing);
    const QString folder = tree.path(existing ? "vcs/existing" : "vcs/new");
    QVERIFY(QDir().mkpath(folder));
    if (existing) QVERIFY(!make_project(folder).isEmpty());
    // The project's folder is active already: only the project command
    // itself asks again.
    window->folders_side_panel()->add_root(folder);
    window->folders_side_panel()->set_active_root(folder);
    QVERIFY(window->vcs_refresh_timer != nullptr);
    // Adding and activating the folder may have left a refresh waiting. It is stopped before the
    // spy is connected, so that the one request counted comes from the project command.
    window->vcs_refresh_timer->stop();
    QSignalSpy requests(window.get(), &MainWindow::requestSourceControlRefresh);
    QVERIFY(window->new_project_in(folder));
    QCOMPARE(registry(), QStringList{project::project_file_in(folder)});
    QTRY_COMPARE(requests.count(), 1);
    QCOMPARE(requests.first().at(1).toString(), folder);
  }

  // Last: it lets the file tables check the disk.
  void rebuildContentIndexRebuildsTheMenuProject() {
    // Atomic, so the count is right whichever thread runs the replaced build.
    std::atomic<int> builds{0};
    // The replacement only counts and reports a finished build, so the test checks that builds are
    // asked for, not what they produce.
    ContentIndexService::instance().set_seam(
        {[&builds](const editor::FileTableSnapshot&, const editor::cidx::BuildOptions&) {
           ++builds;
           return editor::cidx::BuildResult{editor::cidx::BuildOutcome::Finished, {}};
         },
         {}});
    FileTableService::instance().hold_jobs(false);
    const QString project = make_project(tree.path("indexed"));
    QVERIFY(write_file(tree.path("indexed/a.txt")));
    QVERIFY(window->open_project(project));
    // The build caused by opening is awaited before the action is triggered. Otherwise the two
    // requests could overlap, and the second count would not clearly belong to the action.
    QTRY_COMPARE(builds.load(), 1);
    window->rebuild_index_action->trigger();
    QTRY_COMPARE(builds.load(), 2);
  }
};

}  // namespace kiv_app

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
KIV_APP_TEST_MAIN(kiv_app::MainWindowProjectsTest)
#include "MainWindowProjectsTest.moc"
