// The session records of projects: a project opened while the window runs
// feeds its tabs into the restore, a closed one withdraws them, a record
// may only reopen the project's own files, and tabs are recorded into the
// record of the project that owns them, in the spelling its file uses.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

#include "AppTest.h"
#include "tests/app/folders/FoldersTestSupport.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectFile.h"
#include "app/session/RecoveryStore.h"
#include "app/session/SessionRecord.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/DocumentTab.h"
#include "app/tabs/EditorTabWidget.h"

namespace kiv_app {

namespace {

using kiv_app_test::FolderTree;

// Writes session records by hand and checks which tabs a window restores from them, then opens
// files and reads back the records the window wrote. Restoring runs over the event loop, so the
// tests look at queued work before the loop turns and wait for sessionRestoreFinished before they
// look at tabs. One window, owner_window, claims the session and lives for the whole run; a test
// that uses it has to take its tabs and project out again at the end.
session::TabRecord file_tab(const QString& path, const QString& recovery = {}) {
  session::TabRecord tab;
  tab.path = path;
  tab.recovery = recovery;
  return tab;
}

// Saves under the target the window itself uses for this project, so a restore finds the record.
// The active number is an index into the given tabs. A failed save marks the test as failed but
// returns only from this helper.
void store(const QString& project_file, const QList<session::TabRecord>& tabs, int active) {
  session::SessionState state;
  state.tabs = tabs;
  state.activeIndex = active;
  QVERIFY(session::save(MainWindow::target_of(project_file), state));
}

// Lists paths in tab order and leaves out tabs that are not a DocumentTab.
QStringList tab_paths(const MainWindow& window, const EditorTabWidget& tabs) {
  Q_UNUSED(window);
  QStringList paths;
  for (int index = 0; index < tabs.count(); ++index)
    if (const auto* tab = qobject_cast<const DocumentTab*>(tabs.widget(index))) paths << to_qstring(tab->current_path());
  return paths;
}

}  // namespace

class MainWindowProjectSessionTest : public QObject {
  Q_OBJECT

 private:
  // Shared by all tests and not emptied between them, so each test uses base folders of its own.
  FolderTree tree;
  // The window that keeps the records: the first to claim them in this
  // program, kept for all of it.
  std::unique_ptr<MainWindow> owner_window;

  // A project in `base` listing its own folder and holding `files` there.
  QString make_project(const QString& base, const QStringList& files) {
    QDir().mkpath(tree.path(base));
    for (const QString& name : files) {
      QFile file(tree.path(base + "/" + name));
      // Five is the length of the text, so a short write counts as a failure. The caller then gets
      // an empty path, the same as when the project file cannot be created.
      if (!file.open(QIODevice::WriteOnly) || file.write("text\n") != 5) return {};
    }
    const QString project = project::project_file_in(tree.path(base));
    return project::create(project, tree.path(base)).error == project::Error::None ? project : QString();
  }
  // Enters the project into the registry with the folders and name from its file and updates the
  // sections in the panel. It restores no tabs.
  static void add_project(MainWindow& window, const QString& file) {
    const project::Result loaded = project::load(file);
    window.projects.add(file, loaded.folders, loaded.name);
    window.show_project_sections();
  }
  // Opens the project as the project commands do: the restore is marked
  // running before the project joins the registry, so the window records
  // nothing over the project's record before it was read.
  static void open_and_restore(MainWindow& window, const QString& file) {
    // Keeps the earlier value for append_project_restore, which can then tell a restore that has
    // yet to start from one that new tabs must queue behind.
    const bool running = std::exchange(window.restore_started, true);
    add_project(window, file);
    window.append_project_restore(file, running);
  }
  QStringList paths(const MainWindow& window) const { return tab_paths(window, *window.tabs); }

 private slots:
  void initTestCase() {
    owner_window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    owner_window->set_session_owner();
    // The owner's own restore is completed here, so that the sessionRestoreFinished signals seen
    // later belong to the tests.
    QSignalSpy finished(owner_window.get(), &MainWindow::sessionRestoreFinished);
    owner_window->restore_session_tabs();
    QTRY_COMPARE(finished.count(), 1);
  }
  void cleanupTestCase() { owner_window.reset(); }
  // withoutRestoringTabsOnlyRecoveredOnesComeBack turns this setting off and leaves it so; the
  // reset keeps that from reaching later tests.
  void init() { SettingsStore::instance().reset_key(settings::kSessionRestoreTabs); }

  void aSecondProjectQueuesBehindTheRunningRestore() {
    const QString first = make_project("queue/one", {"a.txt", "b.txt"});
    const QString second = make_project("queue/two", {"c.txt", "d.txt"});
    store(first, {file_tab(tree.path("queue/one/a.txt")), file_tab(tree.path("queue/one/b.txt"))}, 1);
    store(second, {file_tab(tree.path("queue/two/c.txt")), file_tab(tree.path("queue/two/d.txt"))}, 1);
    MainWindow window(nullptr, MainWindow::Folders::Empty);
    QStringList opened;
    // Looks through all tabs at each change and appends the paths not seen before. The list
    // therefore holds the order of opening, which differs from the order of the tabs.
    connect(window.tabs, &QTabWidget::currentChanged, &window, [&] {
      const QStringList now = paths(window);
      for (const QString& path : now)
        if (!opened.contains(path)) opened << path;
    });
    QSignalSpy finished(&window, &MainWindow::sessionRestoreFinished);
    open_and_restore(window, first);
    // The event loop has not turned since the first project was opened, so its restore is still
    // under way and the second has to join it.
    open_and_restore(window, second);
    QTRY_COMPARE(finished.count(), 1);
    // Gives a second finished signal time to appear; the two projects share one restore and must
    // report its end once.
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
    // Each plan opens its active tab first.
    QCOMPARE(opened, (QStringList{tree.path("queue/one/b.txt"), tree.path("queue/one/a.txt"),
                                  tree.path("queue/two/d.txt"), tree.path("queue/two/c.txt")}));
    // The tabs stand in record order; the last project's active tab is in front.
    QCOMPARE(paths(window), (QStringList{tree.path("queue/one/a.txt"), tree.path("queue/one/b.txt"),
                                         tree.path("queue/two/c.txt"), tree.path("queue/two/d.txt")}));
    QCOMPARE(window.current_tab()->current_path(), to_fs_path(tree.path("queue/two/d.txt")));
  }

  void withoutRestoringTabsOnlyRecoveredOnesComeBack() {
    SettingsStore::instance().setValue(settings::kSessionRestoreTabs, false);
    const QString project = make_project("recovered", {"kept.txt", "plain.txt"});
    // Only the first entry names a recovery record, and that alone brings it back. The active
    // index 1 points at the entry left out, so the restore also has to cope with an active tab
    // that never opens.
    store(project,
          {file_tab(tree.path("recovered/kept.txt"), QStringLiteral("1b4e28ba-2fa1-41d2-883f-0016d3cca427")),
           file_tab(tree.path("recovered/plain.txt"))},
          1);
    MainWindow window(nullptr, MainWindow::Folders::Empty);
    QSignalSpy finished(&window, &MainWindow::sessionRestoreFinished);
    open_and_restore(window, project);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(paths(window), QStringList{tree.path("recovered/kept.txt")});
  }

  void aClosedProjectOpensNoneOfItsQueuedTabs() {
    const QString project = make_project("dropped", {"a.txt"});
    store(project, {file_tab(tree.path("dropped/a.txt"))}, 0);
    MainWindow window(nullptr, MainWindow::Folders::Empty);
    QSignalSpy finished(&window, &MainWindow::sessionRestoreFinished);
    open_and_restore(window, project);
    QCOMPARE(window.orphan_scans.size(), 1);
    // Dropped before the event loop turns, so the queue still holds everything that belongs to the
    // project and none of it has run.
    window.drop_restore_of(project);
    QVERIFY(window.orphan_scans.isEmpty());
    QVERIFY(window.restore_queue.isEmpty());
    // The end is reported even though nothing is left to open, so whoever waits for the signal is
    // not left waiting.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(window.tabs->count(), 0);
  }

  void aRecordMayOnlyReopenTheProjectsFiles() {
    const QString project = make_project("own", {"inside.txt"});
    const QString outside = make_project("elsewhere", {"outside.txt"});
    // The entry outside the project comes first and is the active one, so skipping it must not
    // cost the entry behind it.
    store(project, {file_tab(tree.path("elsewhere/outside.txt")), file_tab(tree.path("own/inside.txt"))}, 0);
    MainWindow window(nullptr, MainWindow::Folders::Empty);
    // Has to be set before the restore starts. It also makes the test fail if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("session: %1 names %2 outside the project; skipped")
                                                      .arg(project, tree.path("elsewhere/outside.txt"))));
    QSignalSpy finished(&window, &MainWindow::sessionRestoreFinished);
    open_and_restore(window, project);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(paths(window), QStringList{tree.path("own/inside.txt")});
    Q_UNUSED(outside);
  }

  void aProjectWithoutARecordStillActivatesAndScans() {
    const QString project = make_project("norecord/base", {"x.txt"});
    QDir().mkpath(tree.path("norecord/second"));
    QCOMPARE(project::add_folder(project, tree.path("norecord/second")).error, project::Error::None);
    MainWindow window(nullptr, MainWindow::Folders::Empty);
    window.folders_side_panel()->add_root(tree.path("norecord/second"));
    // The second folder is active beforehand, so the change to the base folder further down is the
    // work of the restore.
    QCOMPARE(window.folders_side_panel()->active_root(), tree.path("norecord/second"));
    open_and_restore(window, project);
    QCOMPARE(window.folders_side_panel()->active_root(), tree.path("norecord/base"));
    QCOMPARE(window.orphan_scans.size(), 1);
    // Even without a record the project's recovery folder is searched, for unsaved texts that no
    // record names.
    QCOMPARE(window.orphan_scans.first().folder, recovery_store::project_dir(project));
    QCOMPARE(window.orphan_scans.first().owner, project);
    QVERIFY(window.restore_queue.isEmpty());
    // Attaching the spy this late is soon enough, because the signal comes only once the event
    // loop turns.
    QSignalSpy finished(&window, &MainWindow::sessionRestoreFinished);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(window.tabs->count(), 0);
  }

  void onlyTheSessionOwnerStoresTheActiveOwner() {
    const QString project = make_project("activeowner", {"a.txt"});
    store(project, {file_tab(tree.path("activeowner/a.txt"))}, 0);
    // A value no project can have, so that any store by the second window would show.
    session::store_active_owner(QStringLiteral("/nobody"));
    MainWindow other(nullptr, MainWindow::Folders::Empty);
    open_and_restore(other, project);
    QCOMPARE(session::active_owner(), QStringLiteral("/nobody"));
    // Withdraws the tabs still queued in the second window, so they do not open while the owner's
    // restore is awaited.
    other.drop_restore_of(project);

    QSignalSpy finished(owner_window.get(), &MainWindow::sessionRestoreFinished);
    open_and_restore(*owner_window, project);

    QCOMPARE(session::active_owner(), project);
    // The restore has to end before the tabs are cleared; otherwise a queued tab could open after
    // the tidying up.
    QTRY_COMPARE(finished.count(), 1);
    owner_window->tabs->clear();
    owner_window->projects.close(project);
    owner_window->show_project_sections();
  }

  void tabsRecordIntoTheRecordOfTheirOwner() {
    const QString project = make_project("records", {"inside.txt"});
    QDir().mkpath(tree.path("loose"));
    QFile loose(tree.path("loose/outside.txt"));
    QVERIFY(loose.open(QIODevice::WriteOnly));
    loose.close();
    add_project(*owner_window, project);
    QVERIFY(owner_window->open_file_in_tab(tree.path("records/inside.txt")));
    QVERIFY(owner_window->open_file_in_tab(tree.path("loose/outside.txt")));
    // Read straight after opening the files, so the records have to be written without waiting for
    // the event loop.
    const session::SessionState own = session::load(MainWindow::target_of(project));
    QCOMPARE(own.tabs.size(), 1);
    QCOMPARE(own.tabs.first().path, tree.path("records/inside.txt"));
    // An empty target stands for the record of files that no project owns. Each record holds one
    // tab, so neither file was entered twice.
    const session::SessionState global = session::load(session::Target{});
    QCOMPARE(global.tabs.size(), 1);
    QCOMPARE(global.tabs.first().path, tree.path("loose/outside.txt"));
    owner_window->tabs->clear();
    owner_window->projects.close(project);
    owner_window->show_project_sections();
  }

  void aLinkedFolderIsRecordedAsTheProjectSpellsIt() {
    QDir().mkpath(tree.path("linked/real"));
    QFile file(tree.path("linked/real/f.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(tree.path("linked/real"), tree.path("linked/link")));
    QDir().mkpath(tree.path("linked/base"));
    const QString project = project::project_file_in(tree.path("linked/base"));
    QCOMPARE(project::create(project, tree.path("linked/base")).error, project::Error::None);
    QCOMPARE(project::add_folder(project, tree.path("linked/link")).error, project::Error::None);
    add_project(*owner_window, project);
    // The project file lists linked/link, but the panel shows the folder the link leads to,
    // linked/real.
    QCOMPARE(owner_window->folders_side_panel()->project_roots(project),
             (QStringList{tree.path("linked/base"), tree.path("linked/real")}));
    // The record may name the folder in either spelling.
    QCOMPARE(owner_window->activate_folder_of(project, tree.path("linked/link")), tree.path("linked/real"));
    QCOMPARE(owner_window->folders_side_panel()->active_root(), tree.path("linked/real"));

    QVERIFY(owner_window->open_file_in_tab(tree.path("linked/real/f.txt")));
    const session::SessionState stored = session::load(MainWindow::target_of(project));
    QCOMPARE(stored.tabs.size(), 1);
    // The file was opened as linked/real/f.txt and is recorded as linked/link/f.txt, the spelling
    // the project file uses.
    QCOMPARE(stored.tabs.first().path, tree.path("linked/link/f.txt"));
    QVERIFY(stored.tabs.first().resolved);
    // The way back: before a restore the recorded spelling is turned into the real path again,
    // linked/link/f.txt into linked/real/f.txt, the form the panel and the tabs use.
    const session::SessionState restorable = owner_window->restorable(project, stored);
    QCOMPARE(restorable.tabs.size(), 1);
    QCOMPARE(restorable.tabs.first().path, tree.path("linked/real/f.txt"));
    QCOMPARE(stored.activeRoot, tree.path("linked/link"));
    owner_window->tabs->clear();
    owner_window->projects.close(project);
    owner_window->show_project_sections();
  }

  void theStartUpProjectsActiveTabComesFirst() {
    const QString first = make_project("startup/one", {"a.txt"});
    const QString second = make_project("startup/two", {"b.txt"});
    store(first, {file_tab(tree.path("startup/one/a.txt"))}, 0);
    store(second, {file_tab(tree.path("startup/two/b.txt"))}, 0);
    MainWindow window(nullptr, MainWindow::Folders::Empty);
    add_project(window, first);
    add_project(window, second);
    session::store_active_owner(first);
    // The stored active owner names the first project, so the second can come to the front only
    // because the start-up project takes precedence.
    window.startup_project = second;
    QSignalSpy finished(&window, &MainWindow::sessionRestoreFinished);
    window.restore_session_tabs();
    QVERIFY(window.startup_project.isEmpty());
    // Checked before the event loop takes entries off the queue. Project one was added first, yet
    // the start-up project's active tab stands at the head.
    QCOMPARE(window.restore_queue.first().tab.path, tree.path("startup/two/b.txt"));
    QCOMPARE(window.folders_side_panel()->active_root(), tree.path("startup/two"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(window.current_tab()->current_path(), to_fs_path(tree.path("startup/two/b.txt")));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowProjectSessionTest)
#include "MainWindowProjectSessionTest.moc"
