// The window's diff tabs: opening one, the files it refuses, hunk actions
// that turn a tab to the other mode, the block while the file has unsaved
// edits, and the text tab of a file whose changes were discarded.
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

#include "AppTest.h"
#include "GitRepo.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/vcs/DiffBody.h"
#include "app/vcs/DiffView.h"
#include "app/viewers/CsvTableWidget.h"
#include "editor/document/Document.h"
#include "tests/app/vcs/VcsWindowSteps.h"
#include "tests/app/vcs/VcsWindowSupport.h"

namespace kiv_app {

namespace {

using kiv_app_test::GitRepo;
using vcs_test::Questions;
using editor_tab_test::read_file;
using vcs_test::text_of;
using vcs_test::write;

// Lines count from 1, so the default changed line of 0 matches none and gives the unchanged text.
QByteArray lines_with(int count, int changed_line = 0, const QByteArray& changed = {}) {
  QByteArray text;
  for (int line = 1; line <= count; ++line) text += line == changed_line ? changed + "\n" : "  v" + QByteArray::number(line) + "\n";
  return text;
}

}  // namespace

// The git provider is used where the state of a real index decides the result, the scripted one
// where calls are counted or failures forced. Diff tabs are read from diff_tabs(), which the tests
// rely on to list them in the order they were opened.
class MainWindowDiffTabsTest : public QObject {
  Q_OBJECT

  vcs_test::Providers& providers = vcs_test::Providers::instance();
  std::unique_ptr<MainWindow> window;

  QString status() const { return window->statusBar()->currentMessage(); }
  // Found through the tab's index at the time of the call, so it gives the title the user sees
  // now, also after the tab has turned to the other mode.
  QString title_of(const DiffView* diff) const { return window->tabs->tabText(window->tabs->indexOf(diff)); }

 private slots:
  void initTestCase() { QVERIFY(providers.loaded()); }
  void init() {
    // No workspace folders: the window works in its current tab's folder.
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    window->show();
  }
  void cleanup() { window.reset(); }

  void aDiffTabOfAFileAndModeOpensOnce() {
    providers.use_git();
    GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("x.txt"), lines_with(10));
    QVERIFY(!repo.write(QStringLiteral("x.txt"), lines_with(10, 2, "two")).isEmpty());
    QVERIFY(repo.git({"add", "x.txt"}));
    QVERIFY(!repo.write(QStringLiteral("x.txt"), lines_with(10, 2, "two") + "eleven\n").isEmpty());

    window->open_diff_tab(path, 1);
    // A tab is known by its path and mode together. The second call finds the first tab, while the
    // same path in mode 0 further down gets a tab of its own.
    window->open_diff_tab(path, 1);
    QCOMPARE(window->diff_tabs().size(), 1);
    DiffView* staged = window->diff_tabs().first();
    QCOMPARE(title_of(staged), QStringLiteral("HEAD ↔ x.txt"));
    QCOMPARE(window->tabs->tabToolTip(window->tabs->indexOf(staged)), path);
    QCOMPARE(staged->model().staged, 1);
    QCOMPARE(staged->model().deletions, 1);

    window->open_diff_tab(path, 0);
    QCOMPARE(window->diff_tabs().size(), 2);
    DiffView* unstaged = window->diff_tabs().last();
    QCOMPARE(window->current_tab(), unstaged);
    QCOMPARE(title_of(unstaged), QStringLiteral("x.txt ↔ Index"));
    QCOMPARE(unstaged->model().additions, 1);
    // The unstaged tab is current here, so this shows that opening an existing diff also brings
    // its tab to the front.
    window->open_diff_tab(path, 1);
    QCOMPARE(window->current_tab(), staged);
  }

  void aFileThatCannotBeDiffedIsRefusedWithItsReason_data() {
    QTest::addColumn<qint64>("size");  // -1: a folder, -2: nothing there
    QTest::addColumn<qint64>("nul_at");  // -1: none
    QTest::addColumn<QString>("refusal");  // empty: the tab opens
    // The limit itself is still accepted; the next row is one byte over it.
    QTest::newRow("16 MiB") << qint64(16 * 1024 * 1024) << qint64(-1) << QString();
    QTest::newRow("a byte more") << qint64(16 * 1024 * 1024 + 1) << qint64(-1)
                                 << QStringLiteral("File too large or missing for diff");
    // The first 8192 bytes are searched for a NUL, at offsets 0 to 8191. Offset 8191 is the last
    // one inside and 8192 the first outside, so the next row opens as text.
    QTest::newRow("NUL in the head") << qint64(9000) << qint64(8191) << QStringLiteral("Binary file — no text diff");
    QTest::newRow("NUL after the head") << qint64(9000) << qint64(8192) << QString();
    QTest::newRow("missing") << qint64(-2) << qint64(-1) << QStringLiteral("File too large or missing for diff");
    // The marker is filled in by the test, as the path is not known until its folder has been
    // made.
    QTest::newRow("unreadable") << qint64(-1) << qint64(-1) << QStringLiteral("Cannot read %1");
  }
  void aFileThatCannotBeDiffedIsRefusedWithItsReason() {
    QFETCH(qint64, size);
    QFETCH(qint64, nul_at);
    QFETCH(QString, refusal);
    providers.use_script();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    // A size of -2 falls through both branches, so nothing is created at the path.
    if (size >= 0) {
      QByteArray bytes(size, 'a');
      if (nul_at >= 0) bytes[nul_at] = '\0';
      QVERIFY(!write(path, bytes).isEmpty());
    } else if (size == -1) {
      // A folder passes the size test and cannot be opened, even as root.
      QVERIFY(QDir().mkpath(path));
    }
    window->open_diff_tab(path, 0);
    QCOMPARE(window->diff_tabs().size(), refusal.isEmpty() ? 1 : 0);
    if (refusal.isEmpty()) {
      // An opened tab may leave some other message in the status bar, so only the refusals are
      // ruled out. The marker is cut off to leave the fixed start of the text, which is what can
      // be compared without a path.
      for (const char* text : {"File too large or missing for diff", "Binary file — no text diff", "Cannot read %1"})
        QVERIFY(!status().startsWith(QString::fromUtf8(text).remove(QStringLiteral("%1"))));
    } else {
      QCOMPARE(status(), refusal.arg(path));
    }
    // A refused file must not reach the provider at all; an accepted one is diffed exactly once.
    QCOMPARE(providers.scripted.count(providers.scripted.script->side_calls), refusal.isEmpty() ? 1 : 0);
  }

  void stagingTheLastHunkTurnsTheTabToTheStagedDiff() {
    providers.use_git();
    GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("x.txt"), lines_with(10));
    QVERIFY(!repo.write(QStringLiteral("x.txt"), lines_with(10, 5, "five")).isEmpty());
    window->open_diff_tab(path, 0);
    DiffView* diff = window->diff_tabs().first();
    QSignalSpy requests(window.get(), &MainWindow::requestSourceControlRefresh);
    // Raises the signal the tab's own hunk button would, so the connection to the window is tested
    // too. It was the only hunk: once staged, the unstaged diff is empty and the tab turns to the
    // staged one, which now holds the change.
    diff->hunkApplyRequested(path, DiffBody::kStage, 0);
    QCOMPARE(diff->model().staged, 1);
    QVERIFY(diff->model().has_changes());
    QCOMPARE(title_of(diff), QStringLiteral("HEAD ↔ x.txt"));
    // The refresh request may come later than the rebuilt tab, so it is waited for. Exactly one is
    // expected for one hunk action.
    QTRY_COMPARE(requests.count(), 1);
  }

  void withTheStagedDiffShownTheTabKeepsItsModeAndShowsNoChanges() {
    providers.use_git();
    GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("x.txt"), lines_with(10));
    QVERIFY(!repo.write(QStringLiteral("x.txt"), lines_with(10, 5, "five")).isEmpty());
    // Opened before anything is staged, so this tab starts without changes. It already stands for
    // the path in mode 1, so the other tab cannot turn to that mode without showing the same diff
    // twice. Both tabs are rebuilt, and the change moves from one to the other.
    window->open_diff_tab(path, 1);
    window->open_diff_tab(path, 0);
    DiffView* staged = window->diff_tabs().first();
    DiffView* unstaged = window->diff_tabs().last();
    QVERIFY(!staged->model().has_changes());
    window->apply_hunk(path, DiffBody::kStage, 0);
    QCOMPARE(unstaged->model().staged, 0);
    QVERIFY(!unstaged->model().has_changes());
    QCOMPARE(title_of(unstaged), QStringLiteral("x.txt ↔ Index"));
    QCOMPARE(staged->model().staged, 1);
    QVERIFY(staged->model().has_changes());
  }

  void theDiffTabsOfAFileAreBlockedWhileItHasUnsavedEdits() {
    providers.use_script();
    QTemporaryDir dir;
    const QString path = write(dir.filePath(QStringLiteral("x.txt")), "x\n");
    const QString other = write(dir.filePath(QStringLiteral("y.txt")), "y\n");
    window->open_diff_tab(path, 0);
    window->open_diff_tab(path, 1);
    window->open_diff_tab(other, 0);
    QVERIFY(window->open_file_in_tab(path));
    EditorWidget* editor = window->current_editor();
    // Unsaved typing makes the file on disk differ from what the user sees. Both modes of this
    // file are blocked, while the tab of the other file is not affected.
    QTest::keyClicks(editor->view(), QStringLiteral("edit"));
    const QList<DiffView*> diffs = window->diff_tabs();
    QVERIFY(diffs[0]->actions_blocked() && diffs[1]->actions_blocked());
    QVERIFY(!diffs[2]->actions_blocked());
    QCOMPARE(diffs[0]->body()->blocked_message, QStringLiteral("Save the file to stage hunks"));
    // A save has to lift the block by itself, without the diff tabs being opened again.
    QVERIFY(editor->save());
    QVERIFY(!diffs[0]->actions_blocked() && !diffs[1]->actions_blocked());
  }

  void aFailedHunkActionIsReportedAndTheTabsStillRebuilt() {
    providers.use_script();
    QTemporaryDir dir;
    const QString path = write(dir.filePath(QStringLiteral("x.txt")), "x\n");
    window->open_diff_tab(path, 0);
    // Taken after the tab has opened, so any further call comes from a rebuild following the
    // failed action.
    const int built = providers.scripted.count(providers.scripted.script->side_calls);
    providers.scripted.script->apply_status = -1;
    // The index 3 only has to arrive at the provider unchanged; the script fails the call whatever
    // the index is.
    window->apply_hunk(path, DiffBody::kStage, 3);
    QCOMPARE(status(), QStringLiteral("Could not apply hunk"));
    QCOMPARE(providers.scripted.script->last_apply_index, 3);
    QVERIFY(providers.scripted.count(providers.scripted.script->side_calls) > built);
  }

  void aDiscardKeepsTheUnsavedEditsOfTheFilesTab() {
    providers.use_git();
    GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("x.txt"), "committed\n");
    QVERIFY(!repo.write(QStringLiteral("x.txt"), "changed\n").isEmpty());
    QVERIFY(window->open_file_in_tab(path));
    EditorWidget* editor = window->current_editor();
    QTest::keyClicks(editor->view(), QStringLiteral("mine "));
    // The text with the typing in it is kept as the reference. The discard puts "committed" back
    // on disk, but reloading the tab would lose the typing, so the tab stays as it is and the
    // status bar says it may be stale.
    const QString unsaved = text_of(editor);
    // Has to exist before the discard, which asks the user first. The count afterwards shows that
    // it asked once and did not put a second question about the unsaved edits.
    Questions questions(QMessageBox::Yes);
    window->discard_file(path);
    QCOMPARE(questions.asked.size(), 1);
    QCOMPARE(read_file(path), QByteArray("committed\n"));
    QCOMPARE(text_of(editor), unsaved);
    QVERIFY(editor->is_dirty());
    QCOMPARE(status(), QStringLiteral("Could not reload x.txt after discard — its tab may be stale"));
  }

  // Two tabs belong to one path, the diff tab first. A search that stopped at the first match
  // would find the diff tab and leave the old text in the editor.
  void theTextTabAfterAFilesDiffTabIsTheOneReloaded() {
    providers.use_git();
    GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("x.txt"), "committed\n");
    QVERIFY(!repo.write(QStringLiteral("x.txt"), "changed\n").isEmpty());
    window->open_diff_tab(path, 0);
    // The diff tab does not stand for the file: opening it adds a text tab.
    QVERIFY(window->open_file_in_tab(path));
    QCOMPARE(window->tabs->count(), 2);
    EditorWidget* editor = window->current_editor();
    QVERIFY(editor);
    QCOMPARE(text_of(editor), QStringLiteral("changed\n"));
    Questions questions(QMessageBox::Yes);
    window->discard_file(path);
    QCOMPARE(text_of(editor), QStringLiteral("committed\n"));
    // The diff tab is rebuilt as well: the file equals the index again, so nothing is left to
    // show.
    QVERIFY(!window->diff_tabs().first()->model().has_changes());
  }

  void aTableTabOfADiscardedFileIsReloaded() {
    providers.use_script();
    QTemporaryDir dir;
    const QString path = write(dir.filePath(QStringLiteral("t.csv")), "a,b\n1,2\n");
    // Made by hand instead of through the window's open path, so the tab is certain to be a table.
    // It is loaded before it is added, and the path given with it ties the tab to the discarded
    // file.
    auto* table = new CsvTableWidget(MainWindow::plugin_manager(), window.get());
    QVERIFY(table->load_file(to_fs_path(path)));
    window->add_document_tab(table, QStringLiteral("t.csv"), path);
    Questions questions(QMessageBox::Yes);
    // The scripted provider does not touch the disk, so the new content is written here, after the
    // table was loaded and before the discard. The table can then show 3,4 only by reading the
    // file again.
    QVERIFY(!write(path, "a,b\n3,4\n").isEmpty());  // as the discard leaves it
    window->discard_file(path);
    // The whole document is compared, from its first byte to its size, so rows left over from the
    // old content would show.
    const editor::PieceTable& text = table->shown_document().table();
    QCOMPARE(text.substr(0, text.size()), std::string("a,b\n3,4\n"));
  }

  void saveAsOntoAFileShownOnlyInADiffTabIsAllowed() {
    providers.use_script();
    QTemporaryDir dir;
    const QString path = write(dir.filePath(QStringLiteral("x.txt")), "x\n");
    window->open_diff_tab(path, 0);
    // The new tab becomes the current one and has no file yet, so the save below is a first save
    // onto a path that only the diff tab uses.
    window->on_action_new();
    QTest::keyClicks(window->current_editor()->view(), QStringLiteral("new text"));
    QVERIFY(window->save_current_tab_as(path));  // an unanswered refusal would fail the test
    // A text tab is written in the background.
    QTRY_COMPARE(read_file(path), QByteArray("new text"));
  }
};

}  // namespace kiv_app

// Keeps git from reading the machine-wide configuration in the tests that run it on a real
// repository.
KIV_APP_TEST_MAIN_WITH(kiv_app::MainWindowDiffTabsTest, ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1))
#include "MainWindowDiffTabsTest.moc"
