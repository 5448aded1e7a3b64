// The folders panel in the main window: the workspace folders read from
// and written to the settings, a folder opened through the open path or
// File > Open Folder, and the active root restored with the session.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>

#include <functional>
#include <memory>

#include "AppTest.h"
#include "tests/app/folders/FoldersTestSupport.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"

namespace kiv_app {

namespace {

using kiv_app_test::FolderTree;

const QString kFoldersKey(MainWindow::kWorkspaceFoldersKey);
const QString kActiveRootKey(MainWindow::kWorkspaceActiveRootKey);

// The working folder for one scope.
struct WorkingFolder {
  // `previous` is read in the initialiser, before the body changes the folder. The destructor puts
  // it back even when a failing QVERIFY2 returns early.
  explicit WorkingFolder(const QString& folder) : previous(QDir::currentPath()) { QDir::setCurrent(folder); }
  ~WorkingFolder() { QDir::setCurrent(previous); }
  QString previous;
};

// Searches submenus too and compares the whole text, with its '&' and dots; null when no action
// matches.
QAction* menu_action(const MainWindow& window, const QString& text) {
  for (QAction* action : window.menuBar()->findChildren<QAction*>())
    if (action->text() == text) return action;
  return nullptr;
}

}  // namespace

// Windows are built over settings the tests prepare, and the folders panel is then compared with
// what was stored. The settings outlive a window, so init() clears both workspace keys before each
// test. Dialogs are answered by a callback, and the session test sets two windows against each
// other to show which one writes.
class MainWindowFoldersTest : public QObject {
  Q_OBJECT

 private slots:
  // The first test also calls this itself, between its cases.
  void init() {
    QSettings().remove(kFoldersKey);
    QSettings().remove(kActiveRootKey);
  }

  void workspaceFoldersComeFromTheSettings() {
    FolderTree tree;
    tree.make({"work/", "a/", "b/"});
    // `store` prepares the settings and `working` the current folder; `roots` and `active` are
    // what the window must then show.
    struct Case {
      const char* name;
      std::function<void()> store;
      QString working;
      MainWindow::Folders folders;
      QStringList roots;
      QString active;
    };
    // A missing key and a stored empty list differ: the first takes the working folder, unless
    // that is the file-system root, while the second means no folders. Without a stored active
    // root the first folder is active.
    const QList<Case> cases = {
        {"first start", [] {}, tree.path("work"), MainWindow::Folders::FromSettings, {tree.path("work")}, tree.path("work")},
        {"first start in the file-system root", [] {}, "/", MainWindow::Folders::FromSettings, {}, {}},
        {"an empty list", [] { QSettings().setValue(kFoldersKey, QStringList()); }, tree.path("work"),
         MainWindow::Folders::FromSettings, {}, {}},
        // The settings file gives a list of one back as a plain string.
        {"a list of one", [&] { QSettings().setValue(kFoldersKey, tree.path("a")); }, tree.path("work"),
         MainWindow::Folders::FromSettings, {tree.path("a")}, tree.path("a")},
        {"the stored active root",
         [&] {
           // The second folder is stored as active, so a window that just took the first would
           // fail.
           QSettings().setValue(kFoldersKey, QStringList{tree.path("a"), tree.path("b")});
           QSettings().setValue(kActiveRootKey, tree.path("b"));
         },
         tree.path("work"), MainWindow::Folders::FromSettings, {tree.path("a"), tree.path("b")}, tree.path("b")},
        {"a new window", [&] { QSettings().setValue(kFoldersKey, QStringList{tree.path("a")}); }, tree.path("work"),
         MainWindow::Folders::Empty, {}, {}},
    };
    for (const Case& c : cases) {
      // Drops what the case before stored; "first start" style cases depend on the keys being
      // absent.
      init();
      c.store();
      // Set before the window is built, because a first start takes its folder from here during
      // construction.
      const WorkingFolder working(c.working);
      MainWindow window(nullptr, c.folders);
      QVERIFY2(window.folders_side_panel()->free_roots() == c.roots, c.name);
      QVERIFY2(window.folders_side_panel()->active_root() == c.active, c.name);
    }

    // The two in the INI file, read back by another settings object.
    QSettings settings;
    settings.setValue(kFoldersKey, QStringList{tree.path("a")});
    settings.sync();
    // toStringList() turns a lone string into a list of one, so either stored form compares equal.
    QCOMPARE(QSettings().value(kFoldersKey).toStringList(), QStringList{tree.path("a")});
  }

  void foldersOpenAsFreeFolders() {
    FolderTree tree;
    tree.make({"opened/", "picked/", "file.txt"});
    MainWindow window(nullptr, MainWindow::Folders::Empty);
    ProjectTreePanel* panel = window.folders_side_panel();
    QCOMPARE(window.side_stack->widget(MainWindow::kFilesPage), panel);

    // For a folder open_path() returns false, and still the folder joins the free roots and
    // becomes the context root.
    QVERIFY(!window.open_path(tree.path("opened")));
    QCOMPARE(panel->free_roots(), QStringList{tree.path("opened")});
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Opened folder: %1").arg(tree.path("opened")));
    QCOMPARE(window.context_root(), tree.path("opened"));

    QStringList titles;
    // The callback stands in for the user, as a real modal dialog would block the test. It must be
    // put back before the test ends, since it captures locals by reference.
    const modal::Answerer previous = modal::set_answerer([&](QDialog& dialog) {
      titles << dialog.windowTitle();
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      // Anything but a folder picker is rejected, and its title is already noted, so an unexpected
      // dialog fails the title check.
      if (files == nullptr || files->fileMode() != QFileDialog::Directory) return int(QDialog::Rejected);
      // The dialog moves to the parent first, so that "picked" is an entry it can select.
      files->setDirectory(tree.base());
      files->selectFile(tree.path("picked"));
      return int(QDialog::Accepted);
    });
    QAction* open_folder = menu_action(window, QStringLiteral("Open &Folder..."));
    QVERIFY(open_folder && open_folder->isEnabled());
    open_folder->trigger();
    modal::set_answerer(previous);
    QCOMPARE(titles, QStringList{"Open Folder"});
    QCOMPARE(panel->free_roots(), (QStringList{tree.path("opened"), tree.path("picked")}));

    // The panel's own buttons ask for the same dialog.
    const modal::Answerer declining = modal::set_answerer([&](QDialog& dialog) {
      titles << dialog.windowTitle();
      return int(QDialog::Rejected);
    });
    emit panel->openFolderRequested();
    // `declining` holds the answerer that was in place before, so this restores it.
    modal::set_answerer(declining);
    QCOMPARE(titles.size(), 2);
  }

  // One function: a process has one session owner.
  void theSessionOwnerKeepsTheWorkspace() {
    FolderTree tree;
    tree.make({"a/", "b/", "other/"});
    MainWindow owner(nullptr, MainWindow::Folders::Empty);
    MainWindow other(nullptr, MainWindow::Folders::Empty);
    owner.folders_side_panel()->add_root(tree.path("a"));
    // Until a window owns the session, its folder changes stay out of the settings.
    QVERIFY(!QSettings().contains(kFoldersKey));
    owner.set_session_owner();
    other.set_session_owner();
    // Taking ownership stores the folders at once. The second window's claim changes nothing: its
    // "other" folder never reaches the list below.
    QCOMPARE(QSettings().value(kFoldersKey).toStringList(), QStringList{tree.path("a")});

    other.folders_side_panel()->add_root(tree.path("other"));
    owner.folders_side_panel()->add_root(tree.path("b"));
    QCOMPARE(QSettings().value(kFoldersKey).toStringList(), (QStringList{tree.path("a"), tree.path("b")}));

    // Before its restore begins, the owner keeps the stored active root.
    QSettings().setValue(kActiveRootKey, tree.path("b"));
    owner.folders_side_panel()->set_active_root(tree.path("a"));
    QCOMPARE(QSettings().value(kActiveRootKey).toString(), tree.path("b"));
    // The spy is connected before the restore starts, so a finish signalled during the call itself
    // is counted too.
    const auto restore = [&] {
      QSignalSpy finished(&owner, &MainWindow::sessionRestoreFinished);
      owner.restore_session_tabs();
      QTRY_COMPARE(finished.count(), 1);
    };
    restore();
    QCOMPARE(owner.folders_side_panel()->active_root(), tree.path("b"));
    owner.folders_side_panel()->set_active_root(tree.path("a"));
    QCOMPARE(QSettings().value(kActiveRootKey).toString(), tree.path("a"));

    // A stored root that is gone gives way to the first root.
    owner.folders_side_panel()->set_active_root(tree.path("b"));
    // Written past the window while "b" is active. The expected "a" can therefore come only from
    // the fallback, not from a root left unchanged.
    QSettings().setValue(kActiveRootKey, tree.path("gone"));
    restore();
    QCOMPARE(owner.folders_side_panel()->active_root(), tree.path("a"));
    QCOMPARE(QSettings().value(kActiveRootKey).toString(), tree.path("a"));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowFoldersTest)
#include "MainWindowFoldersTest.moc"
