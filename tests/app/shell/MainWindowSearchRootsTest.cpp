// The search roots of the windows: nothing is registered before the
// document set is published; a root's rules come from every project that
// holds it in any window; a closed window no longer counts; a folder that
// joins a project and a project's new name take effect at once; and a
// project's search rules open in a tab.
#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>

#include <memory>

#include "AppTest.h"
#include "tests/app/folders/FoldersTestSupport.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectFile.h"
#include "app/search/ProjectSearchFile.h"
#include "app/search/SearchRootRules.h"
#include "app/services/FileTableService.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/DocumentTab.h"
#include "app/tabs/EditorTabWidget.h"

namespace kiv_app {

namespace {

using kiv_app_test::FolderTree;

// An empty holder list gives the rules of a folder that no project holds, so fingerprint_of({}) is
// the baseline the tests compare against. Fingerprints stand in for whole rule sets, which lets
// rules built at different times be compared by value.
std::uint64_t fingerprint_of(const QStringList& holders) { return root_rules_for(holders)->fingerprint; }

// A project in `base` listing `folders`; its search.json leaves out
// "build/", so rules built with it differ from a free folder's.
QString make_project(const QString& base, const QStringList& folders, const QByteArray& search = {}) {
  // The first folder goes to create and the rest are added one by one: {shared, other} creates the
  // project with shared, then adds other. With no folders, `base` itself is the project's folder.
  const QString file = project::project_file_in(base);
  if (project::create(file, folders.value(0, base)).error != project::Error::None) return {};
  for (const QString& folder : folders.mid(1)) project::add_folder(file, folder);
  // QFile makes no folders, so the project has to be created before its search.json can be opened
  // for writing.
  QFile rules(project_search::path_for(file));
  const QByteArray text = search.isEmpty() ? QByteArray(R"({"exclude": ["build/"]})") : search;
  // A short write counts as a failure too. The empty string returned then is what the callers'
  // isEmpty() check looks for.
  if (!rules.open(QIODevice::WriteOnly) || rules.write(text) != text.size()) return {};
  return file;
}

FileTableService& tables() { return FileTableService::instance(); }

}  // namespace

// The tests share one process, and with it the file table service and the published document set,
// so the order of the slots matters: Qt Test runs them as declared. Each test owns its windows
// through unique_ptr, so they are destroyed when it ends and their roots don't reach the next
// test.
class MainWindowSearchRootsTest : public QObject {
  Q_OBJECT

 private:
  FolderTree tree;

  // The window begins with no folders, so its roots are just those a test adds; the first test
  // compares the complete root list.
  static std::unique_ptr<MainWindow> new_window() {
    return std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
  }
  // Goes through the window's own project list, then syncs the roots of all windows. The sync must
  // come last: a newly listed project can change the rules of a folder that another window shows
  // on its own.
  static void open_project(MainWindow& window, const QString& file) {
    const project::Result loaded = project::load(file);
    window.projects.add(file, loaded.folders, loaded.name);
    window.show_project_sections();
    MainWindow::sync_all_search_roots();
  }
  // Undoes open_project with the same closing steps, so that folders left in other windows lose
  // this project's rules.
  static void close_project(MainWindow& window, const QString& file) {
    window.projects.close(file);
    window.show_project_sections();
    MainWindow::sync_all_search_roots();
  }
  // Works out the window's roots afresh from the holders found across all windows, independent of
  // what the file table service has registered. A path the window doesn't list gives a default
  // Root with an empty path.
  static FileTableService::Root root_in(const MainWindow& window, const QString& path) {
    for (const FileTableService::Root& root : window.search_roots(MainWindow::search_root_holders()))
      if (root.path == path) return root;
    return {};
  }

 private slots:
  void initTestCase() {
    tree.make({"shared/", "shared/a.txt", "other/", "p1/", "p2/", "blocked/", "settings/"});
    // No table is loaded or checked: only registrations are looked at.
    tables().hold_jobs(true);
  }

  // Runs first: the document set is published once per process.
  void nothingIsRegisteredBeforeTheDocumentSet() {
    auto window = new_window();
    QVERIFY(!MainWindow::document_set_ready());
    window->open_paths({tree.path("shared")});
    QCOMPARE(window->folders_side_panel()->roots(), QStringList{tree.path("shared")});
    // A Root with an empty path is the service's answer for a folder that isn't registered. The
    // panel already lists the folder here, so listing alone must not register it.
    QVERIFY(tables().root_of(tree.path("shared")).path.isEmpty());

    // Publishing also picks up the folder opened earlier. No project lists it, hence the empty
    // project_file below.
    MainWindow::refresh_document_set();
    QVERIFY(MainWindow::document_set_ready());
    const FileTableService::Root registered = tables().root_of(tree.path("shared"));
    QCOMPARE(registered.path, tree.path("shared"));
    QVERIFY(registered.project_file.isEmpty());
  }

  void aFreeFolderTakesTheRulesOfTheProjectsThatHoldItElsewhere() {
    auto free_window = new_window();
    auto project_window = new_window();
    const QString shared = tree.path("shared");
    const QString project = make_project(tree.path("p1"), {shared});
    QVERIFY(!project.isEmpty());
    free_window->folders_side_panel()->add_root(shared);
    open_project(*project_window, project);
    // Guards the rest of the test: if both fingerprints were equal, the comparisons below would
    // pass whichever rules a root had taken.
    QVERIFY(fingerprint_of({project}) != fingerprint_of({}));

    // Holders map a folder to the project files that list it. The free window's root keeps an
    // empty project_file, as no project of its own window owns it, yet its rules come from the
    // other window's project.
    QCOMPARE(MainWindow::search_root_holders().value(shared), QStringList{project});
    FileTableService::Root free_root = root_in(*free_window, shared);
    QVERIFY(free_root.project_file.isEmpty());
    QCOMPARE(free_root.rules->fingerprint, fingerprint_of({project}));
    const FileTableService::Root project_root = root_in(*project_window, shared);
    QCOMPARE(project_root.project_file, project);
    QCOMPARE(project_root.rules->fingerprint, fingerprint_of({project}));

    // With its last holder gone, the folder drops out of the map and the free root falls back to
    // the rules of an empty holder list.
    close_project(*project_window, project);
    QVERIFY(MainWindow::search_root_holders().isEmpty());
    QCOMPARE(root_in(*free_window, shared).rules->fingerprint, fingerprint_of({}));
    // Only the free window lists the folder now.
    QVERIFY(tables().root_of(shared).project_file.isEmpty());
    QCOMPARE(tables().rules(shared)->fingerprint, fingerprint_of({}));
  }

  void aRootTwoProjectsListIsHeldByBoth() {
    auto window = new_window();
    const QString shared = tree.path("shared");
    const QString first = make_project(tree.path("p1"), {shared}, R"({"only": {"patterns": ["*.txt"]}})");
    const QString second = make_project(tree.path("p2"), {shared, tree.path("other")},
                                        R"({"only": {"patterns": ["*.md"]}, "fileSets": {"docs": ["*.md"]}})");
    // Opened in reverse, so that opening order and sorted order differ: the holders come back as
    // first, second, while ownership goes to `first` because it was opened last.
    open_project(*window, second);
    open_project(*window, first);

    const MainWindow::RootHolders holders = MainWindow::search_root_holders();
    QStringList both = {first, second};
    std::sort(both.begin(), both.end());
    QCOMPARE(holders.value(shared), both);
    QCOMPARE(holders.value(tree.path("other")), QStringList{second});
    QCOMPARE(project_rules_for(holders.value(shared)).size(), 2);
    // The later project of the window owns the root it shares.
    QCOMPARE(root_in(*window, shared).project_file, first);

    // Project sets come from a root's first holder.
    const MainWindow::FilterSets sets = window->filter_sets_for(holders);
    // Only `second` holds other/, so it is that root's first holder, and its one file set, "docs"
    // with *.md, is what both project_sets and local_sets show.
    QCOMPARE(sets.project_sets.value(tree.path("other")).size(), 1);
    QCOMPARE(sets.project_sets.value(tree.path("other")).first().id, QStringLiteral("docs"));
    QCOMPARE(sets.local_sets->value(tree.path("other")).first().patterns, QStringList{"*.md"});
    QVERIFY(!sets.groups.languages.isEmpty());
    QVERIFY(!sets.groups.purposes.isEmpty());
    QVERIFY(sets.groups.project.isEmpty());
  }

  void withoutProjectsThereAreNoProjectSets() {
    auto window = new_window();
    window->folders_side_panel()->add_root(tree.path("shared"));
    const MainWindow::RootHolders holders = MainWindow::search_root_holders();
    // A folder without a project has no entry in the map at all, not an entry with an empty list.
    QVERIFY(holders.isEmpty());
    QVERIFY(window->filter_sets_for(holders).project_sets.isEmpty());
  }

  void aClosedWindowIsNoLongerCounted() {
    auto free_window = new_window();
    auto project_window = new_window();
    const QString shared = tree.path("shared");
    const QString project = make_project(tree.path("p1"), {shared, tree.path("other")});
    free_window->folders_side_panel()->add_root(shared);
    open_project(*project_window, project);
    QCOMPARE(tables().root_of(tree.path("other")).project_file, project);

    // accept_close is called directly and the window object stays alive, so it is the closing that
    // must end its count, not the destructor.
    QCloseEvent close;
    project_window->accept_close(&close);
    QVERIFY(MainWindow::search_root_holders().isEmpty());
    QCOMPARE(root_in(*free_window, shared).rules->fingerprint, fingerprint_of({}));
    // Only the closed window listed other/, so its registration goes; shared/ lives on through the
    // free window.
    QVERIFY(tables().root_of(tree.path("other")).path.isEmpty());
  }

  void aFolderJoiningAProjectTakesItsRulesAtOnce() {
    auto window = new_window();
    const QString shared = tree.path("shared");
    const QString project = make_project(tree.path("p1"), {tree.path("other")});
    window->folders_side_panel()->add_root(shared);
    open_project(*window, project);
    QVERIFY(tables().root_of(shared).project_file.isEmpty());

    // No sync is called here, unlike in open_project: add_folder_to_project must itself bring the
    // registration and rules up to date.
    window->add_folder_to_project(project, shared);
    QCOMPARE(tables().root_of(shared).project_file, project);
    QCOMPARE(tables().rules(shared)->fingerprint, fingerprint_of({project}));
  }

  void aRenamedProjectIsNamedOnTheSearchScope() {
    auto window = new_window();
    const QString project = make_project(tree.path("p1"), {tree.path("other")});
    window->folders_side_panel()->add_root(tree.path("shared"));
    open_project(*window, project);
    // The scope menu names the project of the active root, so a folder of the project has to be
    // active, not the free one.
    window->folders_side_panel()->set_active_root(tree.path("other"));
    const auto scope_texts = [&window] {
      QStringList texts;
      // The actions are read anew on each call, so the texts after the rename are not a stale
      // copy.
      for (const QAction* action : window->findChild<QMenu*>(QStringLiteral("scopeMenu"))->actions())
        texts << action->text();
      return texts;
    };
    // make_project passes no name, and the project shows under the name of its base folder, p1.
    QVERIFY2(scope_texts().contains(QStringLiteral("Project \"p1\"")), qPrintable(scope_texts().join(", ")));

    QVERIFY(window->set_project_name(project, QStringLiteral("Atlas")));
    QVERIFY2(scope_texts().contains(QStringLiteral("Project \"Atlas\"")), qPrintable(scope_texts().join(", ")));
  }

  void searchRulesOpenInATab() {
    auto window = new_window();
    // A file where the project's .kiv folder would be: not even root can
    // make the folder.
    const QString blocked_project = project::project_file_in(tree.path("blocked"));
    QFile blocker(tree.path("blocked/.kiv"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    window->open_search_settings(blocked_project);
    const QString message = window->statusBar()->currentMessage();
    // Only the start is compared; the reason after the colon is left open.
    QVERIFY2(message.startsWith(QStringLiteral("Could not create %1: ")
                                    .arg(QDir::toNativeSeparators(project_search::path_for(blocked_project)))),
             qPrintable(message));
    QCOMPARE(window->tabs->count(), 0);

    const QString project = project::project_file_in(tree.path("settings"));
    // settings/ holds no project or rules file yet, so the tab can only open on a search.json path
    // that had nothing behind it before the call.
    window->open_search_settings(project);
    QCOMPARE(window->tabs->count(), 1);
    const auto* tab = qobject_cast<const DocumentTab*>(window->tabs->currentWidget());
    QCOMPARE(to_qstring(tab->current_path()), project_search::path_for(project));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowSearchRootsTest)
#include "MainWindowSearchRootsTest.moc"
