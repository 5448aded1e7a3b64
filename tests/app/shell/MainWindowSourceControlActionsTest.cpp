// The Source Control panel's actions in a real window: staging, committing,
// discarding and ignoring through the git provider on real repositories,
// and the provider's failures, the questions asked and the follow-ups
// through the scripted provider.
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <memory>

#include "AppTest.h"
#include "GitRepo.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/vcs/SourceControlPanel.h"
#include "tests/app/vcs/VcsWindowSteps.h"
#include "tests/app/vcs/VcsWindowSupport.h"

namespace kiv_app {

namespace {

using kiv_app_test::GitRepo;
using vcs_test::Questions;
using editor_tab_test::read_file;
using vcs_test::text_of;
using vcs_test::write;

// Fills the script's next free result slot, so results keep the order of the calls. Each result
// belongs to one path, which lets a test fail one file, or one window's folder, while the others
// go on. The number of results added must stay within the size of the array.
void add_result(TpVcsScript& script, const QString& path, int status) {
  TpVcsPathResult& result = script.results[script.result_count++];
  // At most size minus one bytes are copied and the last byte is left as it was, so a full-length
  // path ends properly only if that byte is already zero. The temporary UTF-8 array lives until
  // the copy is done.
  std::strncpy(result.path, path.toUtf8().constData(), sizeof result.path - 1);
  result.status = status;
}

}  // namespace

// Every test chooses its provider first, with use_git or use_script, and then builds its own
// window. The Providers instance is shared by all of them, so the choice must come before anything
// that makes the window ask for a provider.
class MainWindowSourceControlActionsTest : public QObject {
  Q_OBJECT

  vcs_test::Providers& providers = vcs_test::Providers::instance();
  // The pointer is read again on each call, so a test that switches provider halfway does not keep
  // a reference to an earlier script.
  TpVcsScript& script() { return *providers.scripted.script; }
  // The counter is passed by reference, so its value is read inside the scripted provider's count
  // at that moment and not copied while the argument is passed.
  int count(const int& counter) const { return providers.scripted.count(counter); }

  static std::unique_ptr<MainWindow> shown_window() {
    // No workspace folders: the window works in its current tab's folder.
    auto window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    window->show();
    return window;
  }
  // A refresh run to its answer: the path lists are the provider's.
  static bool refreshed(MainWindow& window) {
    // A null pending_vcs_info means there is no request to wait for, so the helper gets no worker.
    // Otherwise the debounce timer is stopped before the worker is handed over, which keeps the
    // timer from sending a second request of its own.
    return vcs_test::refresh_and_wait(window, [&window]() -> SourceControlWorker* {
      if (window.pending_vcs_info == nullptr) return nullptr;
      window.vcs_refresh_timer->stop();
      return window.vcs_worker;
    });
  }
  // No diff job of the tab's gutter runs or waits for its timer.
  static bool settled(const EditorWidget& editor) {
    if (editor.vcs_job_running()) return false;
    // The timer has no name to look for, so it is known by its interval. Only direct children of
    // the editor count; timers deeper in its widgets are left out.
    for (const QTimer* timer : editor.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
      if (timer->interval() == EditorWidget::kVcsDelayMs && timer->isActive()) return false;
    return true;
  }

 private slots:
  // Runs once before the others. If it fails, Qt Test skips the whole class, instead of each test
  // failing for want of a provider.
  void initTestCase() { QVERIFY(providers.loaded()); }

  void stagingAndUnstagingAFileMovesItInTheIndex() {
    providers.use_git();
    GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("a.txt"), "one\n");
    // HEAD and the index both hold "one" now and the disk holds "two", so the file has an unstaged
    // change and the cached diff starts out empty.
    QVERIFY(!repo.write(QStringLiteral("a.txt"), "two\n").isEmpty());
    auto window = shown_window();
    QVERIFY(window->open_file_in_tab(path));
    QByteArray cached;
    // The index is read right after this call with no wait, so staging must be complete when it
    // returns. The same holds for unstaging below.
    window->stage_file(path);
    QVERIFY(repo.git({"diff", "--cached", "--name-only"}, &cached));
    QCOMPARE(cached, QByteArray("a.txt\n"));
    window->unstage_file(path);
    QVERIFY(repo.git({"diff", "--cached", "--name-only"}, &cached));
    QCOMPARE(cached, QByteArray());
  }

  void stageAllWithNothingUnstagedOnlyRefreshes() {
    providers.use_script();
    QTemporaryDir dir;
    auto window = shown_window();
    QVERIFY(window->open_file_in_tab(write(dir.filePath(QStringLiteral("a.txt")), "a\n")));
    QSignalSpy requests(window.get(), &MainWindow::requestSourceControlRefresh);
    // No refresh has run, so the window knows of no unstaged path. The request comes only after
    // the debounce delay, hence the retrying compare that follows.
    window->stage_all();
    QTRY_COMPARE(requests.count(), 1);
    QCOMPARE(count(script().stage_calls), 0);
  }

  void aCommitNeedsAMessageAndARepository() {
    providers.use_script();
    QTemporaryDir dir;
    auto window = shown_window();
    // No tab is open and no refresh has been made, so there is no repository to commit to,
    // although the message is good. The single check of commit_calls further down covers this call
    // as well.
    window->commit_changes(QStringLiteral("before any refresh"));
    QVERIFY(window->open_file_in_tab(write(dir.filePath(QStringLiteral("a.txt")), "a\n")));
    QVERIFY(refreshed(*window));
    const QString before = window->statusBar()->currentMessage();
    // Here the repository is known and only the message is lacking, as it is all white space. The
    // status bar must keep its text, so the refusal is silent.
    window->commit_changes(QStringLiteral(" \n\t "));
    QCOMPARE(count(script().commit_calls), 0);
    QCOMPARE(window->statusBar()->currentMessage(), before);
  }

  void aFailedCommitKeepsTheMessageAndSaysWhyForItsTime() {
    providers.use_script();
    struct Case {
      int result;
      QString text;
      int at_least_ms;  // still shown then
      int gone_by_ms;
    };
    // The numbers are the results the scripted provider gives back. The second message has to stay
    // two seconds longer than the others, and each range leaves 1500 ms for a late timer.
    const QList<Case> cases{{-8, "Nothing staged to commit", 3000, 4500},
                            {-7, "Set git user.name and user.email to commit", 5000, 6500},
                            {-3, "Commit failed", 3000, 4500}};
    // One window per case, so the messages time out side by side.
    std::vector<std::unique_ptr<MainWindow>> windows;
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    QList<qint64> gone_after;
    QElapsedTimer clock;
    for (const Case& each : cases) {
      dirs.push_back(std::make_unique<QTemporaryDir>());
      windows.push_back(shown_window());
      MainWindow& window = *windows.back();
      QVERIFY(window.open_file_in_tab(write(dirs.back()->filePath(QStringLiteral("a.txt")), "a\n")));
      QVERIFY(refreshed(window));
      // There is no repository above the temporary folder, so the folder itself is the root that
      // the commit is made in. Keying the result by that folder gives each window its own failure
      // from the one shared script.
      add_result(script(), dirs.back()->path(), each.result);
      window.source_control()->message_box()->setPlainText(QStringLiteral("Fix it"));
    }
    // One clock serves all three windows. It starts before the first commit, so a measured time
    // also includes the short while spent on the commits made before it.
    clock.start();
    for (std::size_t i = 0; i < windows.size(); ++i) {
      MainWindow& window = *windows[i];
      gone_after.append(-1);
      // The slot holding -1 is appended first because the handler writes to it by index. An empty
      // text means the message was cleared, and only the first clearing is kept, so later changes
      // cannot move the time. The index is captured by value, as the loop variable changes.
      connect(window.statusBar(), &QStatusBar::messageChanged, &window, [&, i](const QString& text) {
        if (text.isEmpty() && gone_after[static_cast<qsizetype>(i)] < 0) gone_after[static_cast<qsizetype>(i)] = clock.elapsed();
      });
      window.commit_changes(QStringLiteral("Fix it"));
      QCOMPARE(window.statusBar()->currentMessage(), cases[static_cast<qsizetype>(i)].text);
      QCOMPARE(window.source_control()->message_box()->toPlainText(), QStringLiteral("Fix it"));
    }
    // The limit lies above the largest gone_by_ms, 6500. A message that goes after 7000 ms
    // therefore ends the wait and fails in the range check below, which prints its time, rather
    // than here without one.
    QTRY_VERIFY_WITH_TIMEOUT(!gone_after.contains(-1), 8000);
    for (qsizetype i = 0; i < cases.size(); ++i) {
      QVERIFY2(gone_after[i] >= cases[i].at_least_ms && gone_after[i] <= cases[i].gone_by_ms,
               qPrintable(QStringLiteral("%1 gone after %2 ms").arg(cases[i].text).arg(gone_after[i])));
    }
    QCOMPARE(count(script().commit_calls), 3);
  }

  void aCommitEmptiesTheBoxAndBringsTheTabsUpToDate() {
    providers.use_script();
    QTemporaryDir dir;
    const QString a = write(dir.filePath(QStringLiteral("a.txt")), "a\n");
    const QString b = write(dir.filePath(QStringLiteral("b.txt")), "b\n");
    auto window = shown_window();
    QVERIFY(window->open_file_in_tab(a));
    QVERIFY(window->open_file_in_tab(b));
    // Two diff tabs of the same file in different modes, so that the commit has more than one tab
    // to rebuild for a single path.
    window->open_diff_tab(a, 1);
    window->open_diff_tab(a, 0);
    QCOMPARE(window->diff_tabs().size(), 2);
    QVERIFY(refreshed(*window));
    // Opening the tabs starts gutter jobs of their own. The counters are read only once these have
    // ended, or a late job would be counted as the commit's work.
    for (EditorWidget* editor : window->editor_tabs()) QTRY_VERIFY(settled(*editor));
    const int lines = count(script().line_calls);
    const int diffs = count(script().side_calls);
    window->source_control()->message_box()->setPlainText(QStringLiteral("Fix it"));
    QSignalSpy requests(window.get(), &MainWindow::requestSourceControlRefresh);

    window->commit_changes(QStringLiteral("Fix it"));
    QCOMPARE(QByteArray(script().last_commit_message), QByteArray("Fix it"));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Committed"));
    QVERIFY(window->source_control()->message_box()->toPlainText().isEmpty());
    // Both tabs of a.txt rebuilt once: one model each, as each sees the
    // other's mode shown.
    QCOMPARE(count(script().side_calls), diffs + 2);
    // The diff tabs were compared without a wait, but the gutters work through timers and jobs and
    // need one. The two extra line calls are one for a.txt and one for b.txt.
    for (EditorWidget* editor : window->editor_tabs()) QTRY_VERIFY(settled(*editor));
    QCOMPARE(count(script().line_calls), lines + 2);
    QTRY_COMPARE(requests.count(), 1);
  }

  void aDiscardAsksFirstAndNoLeavesEverything_data() {
    QTest::addColumn<int>("which");  // 0 one file, 1 everything, 2 one hunk
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("a file") << 0 << "Discard changes" << "Discard changes to a.txt? This cannot be undone.";
    QTest::newRow("every file") << 1 << "Discard all changes" << "Discard changes to 1 file? This cannot be undone.";
    QTest::newRow("a hunk") << 2 << "Discard hunk" << "Discard this hunk in a.txt? This cannot be undone.";
  }
  void aDiscardAsksFirstAndNoLeavesEverything() {
    QFETCH(int, which);
    QFETCH(QString, title);
    QFETCH(QString, text);
    providers.use_script();
    // The two numbers are the status on the staged side and on the unstaged side, and 0 means no
    // change on that side. So 0 and 1 give one unstaged change that can be discarded.
    providers.scripted.add_change("a.txt", 0, 1);
    QTemporaryDir dir;
    const QString a = write(dir.filePath(QStringLiteral("a.txt")), "a\n");
    auto window = shown_window();
    QVERIFY(window->open_file_in_tab(a));
    QVERIFY(refreshed(*window));
    QCOMPARE(window->discardable_paths, QStringList{a});
    EditorWidget* editor = window->current_editor();
    // The unsaved "x" makes the buffer differ from the disk, so the checks at the end can tell
    // whether a refused discard touched either of them.
    QTest::keyClicks(editor->view(), QStringLiteral("x"));
    const QString edited = text_of(editor);
    // Refusing can be the No button or a dialog closed without a choice, and both must count as
    // no.
    for (const int answer : {int(QMessageBox::No), int(QDialog::Rejected)}) {
      // Made anew in each round, so asked holds only the boxes of that round and its size must be
      // 1.
      Questions questions(answer);
      if (which == 0) window->discard_file(a);
      if (which == 1) window->discard_all();
      if (which == 2) window->apply_hunk(a, 2, 0);
      QCOMPARE(questions.asked.size(), 1);
      const Questions::Asked& asked = questions.asked.first();
      QCOMPARE(asked.title, title);
      QCOMPARE(asked.text, text);
      QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
      // No is the default, so pressing Enter without reading does not discard anything.
      QCOMPARE(asked.default_button, QMessageBox::No);
      QCOMPARE(asked.icon, QMessageBox::Warning);
    }
    QCOMPARE(count(script().discard_calls), 0);
    QCOMPARE(count(script().apply_calls), 0);
    QCOMPARE(read_file(a), QByteArray("a\n"));
    QCOMPARE(text_of(editor), edited);
    QCOMPARE(window->tabs->count(), 1);
  }

  void discardAllGoesPastAFailureAndRefreshesOnce() {
    providers.use_script();
    QTemporaryDir dir;
    QStringList paths;
    QList<EditorWidget*> editors;
    auto window = shown_window();
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
      providers.scripted.add_change(name, 0, 1);
      paths << write(dir.filePath(QString::fromLatin1(name)), "old\n");
      QVERIFY(window->open_file_in_tab(paths.last()));
      editors << window->current_editor();
    }
    // The middle file is the one that fails, so the test shows both that the earlier discard
    // stands and that the later file still gets its turn.
    add_result(script(), paths[1], -1);
    QVERIFY(refreshed(*window));
    QCOMPARE(window->discardable_paths, paths);
    QSignalSpy requests(window.get(), &MainWindow::requestSourceControlRefresh);
    Questions questions(QMessageBox::Yes);
    // What the provider's discard would leave on disk; the tabs are told
    // of it only by the discard, before the event loop runs again.
    for (const QString& path : paths) QVERIFY(!write(path, "new\n").isEmpty());
    window->discard_all();
    // One call for each path, the failed one included: b.txt does not end the loop and is not
    // tried again.
    QCOMPARE(count(script().discard_calls), 3);
    QCOMPARE(text_of(editors[0]), QStringLiteral("new\n"));
    // The disk says "new" for b.txt too, so a tab still showing "old" proves that only tabs of
    // files really discarded are reloaded.
    QCOMPARE(text_of(editors[1]), QStringLiteral("old\n"));
    QCOMPARE(text_of(editors[2]), QStringLiteral("new\n"));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("1 file could not be discarded"));
    QTRY_COMPARE(requests.count(), 1);
    // Twice the debounce delay is long enough for a second request to show up, had each file asked
    // for a refresh of its own.
    QTest::qWait(2 * MainWindow::kVcsRefreshDelayMs);
    QCOMPARE(requests.count(), 1);
  }

  void discardAllOfUntrackedFilesAsksNothing() {
    providers.use_script();
    providers.scripted.add_change("new.txt", 0, 4);
    QTemporaryDir dir;
    auto window = shown_window();
    QVERIFY(window->open_file_in_tab(write(dir.filePath(QStringLiteral("new.txt")), "n\n")));
    QVERIFY(refreshed(*window));
    // Status 4 is listed as unstaged but cannot be discarded, so discard_all finds nothing to ask
    // about.
    QCOMPARE(window->unstaged_paths.size(), 1);
    window->discard_all();  // an unanswered box would fail the test
    QCOMPARE(count(script().discard_calls), 0);
  }

  void aFileAddedToGitignoreIsIgnored() {
    providers.use_git();
    GitRepo repo;
    QVERIFY(repo.init());
    const QString kept = repo.commit(QStringLiteral("kept.txt"), "k\n");
    const QString log = repo.write(QStringLiteral("x.log"), "noise\n");
    auto window = shown_window();
    QVERIFY(window->open_file_in_tab(kept));
    window->add_to_gitignore(log);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Added x.log to .gitignore"));
    // With -q, git answers only by its exit code, which is zero when the path is ignored. Git
    // itself thus judges the written rule, not a comparison of text.
    QVERIFY(repo.git({"check-ignore", "-q", "x.log"}));

    // The provider changes under the open window, which must use the new one on its next action.
    // The failure text then replaces the message of the successful call.
    providers.use_script();
    add_result(script(), log, -1);
    window->add_to_gitignore(log);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Failed to update .gitignore"));
  }
};

}  // namespace kiv_app

// With this variable set, git leaves out the system-wide configuration, so settings of the machine
// cannot change what the real repositories do.
KIV_APP_TEST_MAIN_WITH(kiv_app::MainWindowSourceControlActionsTest, ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1))
#include "MainWindowSourceControlActionsTest.moc"
