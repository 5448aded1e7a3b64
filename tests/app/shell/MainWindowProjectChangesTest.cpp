// Closing and changing projects: which tabs a close takes and asks about,
// Close All stopping at a cancel, the search and the Source Control answer
// a close stops, folders added or taken out through the project file (and
// what a failed write leaves, and the other windows asking Source Control
// again), network folders refused, and a rename seen in every window.
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTreeView>

#include <memory>

#include "AppTest.h"
#include "ProjectWindowTestSupport.h"
#include "tests/app/folders/FoldersTestSupport.h"
#include "tests/app/projects/ProjectTestFiles.h"
#include "app/editor/EditorWidget.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/io/FsPath.h"
#include "app/search/FindInFilesDock.h"
#include "app/services/FileTableService.h"
#include "app/session/RecoveryKeeper.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/vcs/SourceControlPanel.h"
#include "app/vcs/SourceControlWorker.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

namespace {

using kiv_app_test::FolderTree;
using project_window_test::Boxes;
using project_window_test::make_project;
using project_window_test::write_file;

// Opens, closes and edits projects in windows that start without folders, then compares what is
// left in the tabs, in the window's project registry, in the project file on disk and, where one
// is open, in a second window. Boxes answers the dialogs and records their titles, so a test can
// tell whether a question was asked. Every test gets cleared settings and a new window, while the
// file tree, the loaded plug-in and the held job queue last for the whole run.
const QString kUnwritten = QStringLiteral("The project file could not be saved; the change is not stored.");

}  // namespace

class MainWindowProjectChangesTest : public QObject {
  Q_OBJECT

 private:
  // One tree serves the whole run and is not emptied between tests, so each test works under
  // folder names of its own.
  FolderTree tree;
  std::unique_ptr<MainWindow> window;

  // Writes the file, opens it and types into it without saving, so that closing its tab has
  // something to ask about. Returns null if the file cannot be written or opened.
  EditorWidget* open_dirty(const QString& path) {
    if (!write_file(path) || !window->open_file_in_tab(path)) return nullptr;
    EditorWidget* editor = window->current_editor();
    // Inserts at offset 0; 8 is the length of the text with its trailing space.
    editor->document()->insert(0, "changed ", 8);
    return editor;
  }
  // Lists the paths in tab order. The cast is used unchecked, so every tab has to be a
  // DocumentTab.
  QStringList tab_paths() const {
    QStringList paths;
    for (int index = 0; index < window->tabs->count(); ++index)
      paths << to_qstring(qobject_cast<DocumentTab*>(window->tabs->widget(index))->current_path());
    return paths;
  }

 private slots:
  void initTestCase() {
    // Held jobs stay in the queue instead of running, which lets
    // aRemovedFolderForgetsItsTableAndIndex read them at its end.
    FileTableService::instance().hold_jobs(true);
    MainWindow::refresh_document_set();
    // A version-control provider, so that Source Control refreshes are sent.
    QVERIFY(MainWindow::plugin_manager().load_one(KIV_TEST_VCS_SCRIPT_PLUGIN) != nullptr);
  }
  void init() {
    // Cleared before the window is built, so that it does not start from values an earlier test
    // stored.
    QSettings().clear();
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
  }
  void cleanup() { window.reset(); }

  void closeAllStopsAtTheFirstCancel() {
    // Nothing keeps unsaved changes for them: every dirty tab is asked about.
    SettingsStore::instance().setValue(settings::kSessionKeepUnsaved, false);
    const QString first = make_project(tree.path("all/one"));
    const QString second = make_project(tree.path("all/two"));
    QVERIFY(window->open_project(first));
    QVERIFY(window->open_project(second));
    QVERIFY(open_dirty(tree.path("all/one/a.txt")) != nullptr);
    QVERIFY(open_dirty(tree.path("all/two/b.txt")) != nullptr);
    {
      Boxes boxes({QMessageBox::Cancel});
      // The empty argument spares no project. One recorded title proves that the cancel for the
      // first project also kept the second from being asked about.
      window->close_projects_except({});
      QCOMPARE(boxes.titles, QStringList{"Unsaved changes"});
    }
    QCOMPARE(window->open_projects(), (QStringList{first, second}));
    QCOMPARE(window->tabs->count(), 2);
    {
      // The first project's change is discarded and the second project's question cancelled, so
      // two questions appear and only the first project goes. A cancel does not bring back what
      // was closed before it.
      Boxes boxes({QMessageBox::Discard, QMessageBox::Cancel});
      window->close_projects_except({});
      QCOMPARE(boxes.titles.size(), 2);
    }
    QCOMPARE(window->open_projects(), QStringList{second});
    QCOMPARE(tab_paths(), QStringList{tree.path("all/two/b.txt")});
    SettingsStore::instance().reset_key(settings::kSessionKeepUnsaved);
  }

  void closingTakesTheProjectsTabsTheCurrentOneLast() {
    const QString project = make_project(tree.path("close/in"));
    QVERIFY(window->open_project(project));
    for (const char* name : {"close/in/x.txt", "close/out.txt", "close/in/y.txt"}) {
      QVERIFY(write_file(tree.path(name)));
      QVERIFY(window->open_file_in_tab(tree.path(name)));
    }
    // Tab 0 holds x.txt, tab 1 out.txt and tab 2 y.txt. With tab 0 current, the expected order y,
    // x differs from plain tab order.
    window->tabs->setCurrentIndex(0);
    QStringList gone;
    for (int index : {0, 2}) {
      QWidget* tab = window->tabs->widget(index);
      // The name is read now and captured by value, because by the time destroyed is emitted the
      // tab's own part of the object is gone.
      const QString name = QFileInfo(to_qstring(qobject_cast<DocumentTab*>(tab)->current_path())).fileName();
      connect(tab, &QObject::destroyed, this, [&gone, name] { gone << name; });
    }
    QVERIFY(window->close_project(project));
    // No event loop turn lies between the close and this check, so the tabs have to be deleted by
    // the time close_project returns.
    QCOMPARE(gone, (QStringList{"y.txt", "x.txt"}));
    QCOMPARE(tab_paths(), QStringList{tree.path("close/out.txt")});
    QVERIFY(window->open_projects().isEmpty());
  }

  void changesARecordHoldsAreNotAskedAboutAndStay() {
    const QString project = make_project(tree.path("kept"));
    QVERIFY(window->open_project(project));
    EditorWidget* editor = open_dirty(tree.path("kept/notes.txt"));
    QVERIFY(editor != nullptr);
    // Puts the unsaved text into a recovery record first; that record is what makes the question
    // at closing needless.
    QVERIFY(window->recovery_keeper->flush(editor));
    // Asked for while the editor exists, as closing the project takes its tab away.
    const QString record = window->recovery_keeper->file_of(editor);
    QVERIFY(!record.isEmpty());
    Boxes boxes;
    QVERIFY(window->close_project(project));
    QVERIFY(boxes.titles.isEmpty());
    QCOMPARE(window->tabs->count(), 0);
    // Lets writes that are still under way finish, so the check sees the final state of the disk.
    window->recovery_keeper->wait_for_writes();
    QVERIFY(QFile::exists(record));
  }

  void closingStopsASearchUnderWayAndKeepsAFinishedOne() {
    const QString project = make_project(tree.path("searched"));
    QVERIFY(write_file(tree.path("searched/a.txt"), "a needle\n"));
    auto* query = window->findChild<QLineEdit*>(QStringLiteral("searchEdit"));
    auto* status = window->findChild<QLabel*>(QStringLiteral("searchMeta"));
    const QAbstractItemModel* results = window->findChild<QTreeView*>(QStringLiteral("searchResults"))->model();
    FindInFilesDock& dock = *window->find_side_panel();
    // Searches the way a user does, by filling in the field and pressing Return.
    const auto search = [&] {
      query->setText(QStringLiteral("needle"));
      QTest::keyClick(query, Qt::Key_Return);
    };

    QVERIFY(window->open_project(project));
    search();
    // The event loop has not turned since the key press, so the search is caught under way.
    // Closing then has to stop it and clear both the status and the rows.
    QVERIFY(dock.search_running());
    QVERIFY(window->close_project(project));
    QVERIFY(!dock.search_running());
    QVERIFY(status->text().isEmpty());
    QCOMPARE(results->rowCount(), 0);

    // Its results name files that are still there.
    QVERIFY(window->open_project(project));
    search();
    QTRY_VERIFY(!dock.search_running());
    // The row count and the status are noted before the close and must be the same after it: a
    // finished search is left alone.
    const int rows = results->rowCount();
    QVERIFY(rows > 0);
    const QString finished = status->text();
    QVERIFY(window->close_project(project));
    QCOMPARE(results->rowCount(), rows);
    QCOMPARE(status->text(), finished);
  }

  void closingDropsTheChangeListUnderWayAndAsksAgain() {
    const QString project = make_project(tree.path("vcs/project"));
    const QString free = tree.path("vcs/free");
    QVERIFY(QDir().mkpath(free));
    QVERIFY(window->open_project(project));
    window->folders_side_panel()->add_root(free);
    // Makes the free folder active, so that a folder is left for the new request to ask about once
    // the project is closed.
    window->folders_side_panel()->set_active_root(free);
    int answers = 0;
    // Declared after the counter and therefore destroyed first, which cuts the connection before
    // the counter goes out of scope.
    QObject context;
    // Connected after the window, so it runs after the window's handler.
    connect(window->vcs_worker, &SourceControlWorker::refreshed, &context, [&answers] { ++answers; });
    // A request is out when the project closes; its answer must not land.
    window->vcs_refresh_timer->stop();
    // Sends the request at once. The timer was stopped first, so no second request can go out and
    // be counted.
    window->dispatch_source_control_refresh();
    QVERIFY(window->close_project(project));
    QVERIFY(window->vcs_refresh_timer->isActive());
    QCOMPARE(window->pending_vcs_ctx, free);
    // Stopping the new request leaves only the old one to answer. The counter reaching 1 shows
    // that this answer did arrive, and the empty label that the window ignored it.
    window->vcs_refresh_timer->stop();
    QTRY_COMPARE(answers, 1);
    QVERIFY(window->source_control_panel->empty_label()->text().isEmpty());
  }

  void aProjectChangedElsewhereAsksSourceControlAgain() {
    const QString project = make_project(tree.path("vcs/shared"));
    const QString extra = tree.path("vcs/extra");
    QVERIFY(QDir().mkpath(extra));
    MainWindow other(nullptr, MainWindow::Folders::Empty);
    QVERIFY(window->open_project(project));
    QVERIFY(other.open_project(project));
    // Stopped here so that a running timer at the end can only come from the folder change made in
    // the first window.
    other.vcs_refresh_timer->stop();
    window->folders_side_panel()->add_root(extra);
    window->add_folder_to_project(project, extra);
    QCOMPARE(other.project_folder_paths(project), (QStringList{tree.path("vcs/shared"), extra}));
    QVERIFY(other.vcs_refresh_timer->isActive());
  }

  void anUnwrittenFolderStaysFreeAndOtherWindowsAreNotTold() {
    const QString project = make_project(tree.path("unwritten/base"));
    QVERIFY(QDir().mkpath(tree.path("unwritten/extra")));
    MainWindow other(nullptr, MainWindow::Folders::Empty);
    QVERIFY(window->open_project(project));
    QVERIFY(other.open_project(project));
    ProjectTreePanel* panel = window->folders_side_panel();
    panel->add_root(tree.path("unwritten/extra"));
    {
      // Lives for this block only, so just the one attempt to store the folder fails.
      project_test::FailingWrites failing;
      window->add_folder_to_project(project, tree.path("unwritten/extra"));
    }
    QCOMPARE(window->statusBar()->currentMessage(), kUnwritten);
    // The change stays in this window's registry, marked unsaved. The window therefore lists base
    // and extra, while the other window and the file still list base alone.
    QVERIFY(window->projects.find(project)->unsaved);
    QVERIFY(panel->project_roots(project).contains(tree.path("unwritten/extra")));
    // The folder shows up under the project and remains a free root too, so it is not lost if the
    // change is never written.
    QVERIFY(panel->free_roots().contains(tree.path("unwritten/extra")));
    QCOMPARE(other.project_folder_paths(project), QStringList{tree.path("unwritten/base")});
    QCOMPARE(project::load(project).folders, QStringList{tree.path("unwritten/base")});
  }

  void aNetworkFolderStaysInFolders() {
    const QString project = make_project(tree.path("network"));
    QVERIFY(window->open_project(project));
    for (const char* folder : {"//server/share/src", "C:/work/src"}) {
      // Cleared in each pass, so the message compared below cannot be left over from the folder
      // before.
      window->statusBar()->clearMessage();
      window->add_folder_to_project(project, QString::fromLatin1(folder));
      QCOMPARE(window->statusBar()->currentMessage(),
               QStringLiteral("A network folder cannot be part of a project stored on another server or on a local "
                              "disk. It stays in Folders."));
      QCOMPARE(window->project_folder_paths(project), QStringList{tree.path("network")});
      QCOMPARE(project::load(project).folders, QStringList{tree.path("network")});
    }
  }

  void aRenameReachesEveryWindowAndABlankOneNothing() {
    const QString project = make_project(tree.path("renamed"));
    MainWindow other(nullptr, MainWindow::Folders::Empty);
    QVERIFY(window->open_project(project));
    QVERIFY(other.open_project(project));
    const QString status = window->statusBar()->currentMessage();
    {
      Boxes boxes;
      boxes.answer_dialog = [](QDialog& dialog) {
        // The dialog is accepted with nothing but spaces, so the rename has to notice the blank
        // name itself; the name and the status message both stay as they were.
        static_cast<QInputDialog&>(dialog).setTextValue(QStringLiteral("   "));
        return int(QDialog::Accepted);
      };
      window->rename_project(project);
      QCOMPARE(boxes.titles, QStringList{"Rename Project"});
    }
    QCOMPARE(window->projects.find(project)->name, QStringLiteral("renamed"));
    QCOMPARE(window->statusBar()->currentMessage(), status);
    {
      Boxes boxes;
      boxes.answer_dialog = [](QDialog& dialog) {
        auto& input = static_cast<QInputDialog&>(dialog);
        // Rejects the dialog if its label or the name it offers is not the expected one; the
        // project then keeps its name and the comparisons below fail.
        if (input.labelText() != u"Project name:" || input.textValue() != u"renamed") return int(QDialog::Rejected);
        input.setTextValue(QStringLiteral("Atlas"));
        return int(QDialog::Accepted);
      };
      window->rename_project(project);
    }
    for (const MainWindow* shown : {window.get(), &other}) {
      QCOMPARE(shown->projects.find(project)->name, QStringLiteral("Atlas"));
      QCOMPARE(shown->windowTitle(), QStringLiteral("Atlas — Kiv"));
    }
  }

  void aRemovedFolderForgetsItsTableAndIndex() {
    const QString project = make_project(tree.path("forget/base"), {tree.path("forget/base"), tree.path("forget/gone")});
    QVERIFY(QDir().mkpath(tree.path("forget/gone")));
    QVERIFY(window->open_project(project));
    FileTableService& tables = FileTableService::instance();
    const FileTableService::Root gone{tree.path("forget/gone"), project, nullptr};
    window->remove_folder_from_project(project, tree.path("forget/gone"));
    QCOMPARE(project::load(project).folders, QStringList{tree.path("forget/base")});
    QStringList removals;
    // The queue may hold other kinds of jobs, so only the removals are collected. Their root field
    // carries the path to delete, with the table file ahead of the index folder.
    for (const FileTableService::Job& job : tables.queued_jobs())
      if (job.kind == FileTableService::JobKind::RemoveForgotten) removals << job.root;
    QCOMPARE(removals, (QStringList{FileTableService::table_file_for(gone), FileTableService::index_dir_for(gone)}));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowProjectChangesTest)
#include "MainWindowProjectChangesTest.moc"
