// Edit > Go to Next / Previous Change in a real window over the scripted
// provider's changed-line blocks.
#include <QStatusBar>
#include <QTemporaryDir>
#include <memory>

#include "AppTest.h"
#include "app/editor/EditorWidget.h"
#include "app/shell/MainWindow.h"
#include "app/vcs/DiffView.h"
#include "app/view/TextView.h"
#include "tests/app/vcs/VcsWindowSteps.h"
#include "tests/app/vcs/VcsWindowSupport.h"

namespace kiv_app {

// Each test gets a new window and scripts the provider before it opens a file. The status bar
// message is the observed result of a jump, naming the block reached and their number.
class MainWindowChangeNavTest : public QObject {
  Q_OBJECT

  vcs_test::Providers& providers = vcs_test::Providers::instance();
  std::unique_ptr<MainWindow> window;
  QTemporaryDir dir;

  QString status() const { return window->statusBar()->currentMessage(); }
  // A ten-line text tab whose provider reports `blocks`.
  EditorWidget* text_tab(const QList<EditorVcsLineHunk>& blocks) {
    // The script is filled before the tab opens, because the open is what makes the editor ask for
    // its changed lines. Starting again from a count of 0 drops the blocks of an earlier test. The
    // list has to fit the script's array.
    TpVcsScript& script = *providers.scripted.script;
    script.line_count = 0;
    for (const EditorVcsLineHunk& block : blocks) script.lines[script.line_count++] = block;
    if (!window->open_file_in_tab(vcs_test::write(dir.filePath(QStringLiteral("ten.txt")), "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n")))
      return nullptr;
    EditorWidget* editor = window->current_editor();
    // Waits for one marker per block and for the job to end. With no blocks the marker count
    // matches from the start, so only the second condition shows that the provider's answer was
    // taken in.
    if (!QTest::qWaitFor([&] { return editor->view()->diff_markers().size() == static_cast<std::size_t>(blocks.size()) &&
                                      !editor->vcs_job_running(); }))
      return nullptr;
    return editor;
  }

 private slots:
  void initTestCase() { QVERIFY(providers.loaded()); }
  void init() {
    providers.use_script();
    // No workspace folders: the window works in its current tab's folder.
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    window->show();
  }
  void cleanup() { window.reset(); }

  void onlyATextTabHasChangesToVisit() {
    window->on_action_next_change();
    QCOMPARE(status(), QStringLiteral("Change navigation is available in the text editor"));
    // A diff tab shows changes too, but it is not a text editor, so the action has to answer as it
    // does without a file.
    window->open_diff_tab(vcs_test::write(dir.filePath(QStringLiteral("d.txt")), "d\n"), 0);
    QVERIFY(qobject_cast<DiffView*>(window->current_tab()) != nullptr);
    window->on_action_prev_change();
    QCOMPARE(status(), QStringLiteral("Change navigation is available in the text editor"));
  }

  void aTabWithoutBlocksSaysSo() {
    QVERIFY(text_tab({}));
    window->on_action_next_change();
    QCOMPARE(status(), QStringLiteral("No changes in the file"));
  }

  void theBlocksAreVisitedInTurnAndWrapAround() {
    EditorWidget* editor = text_tab({{1, 2, 1}, {0, 6, 2}});
    QVERIFY(editor);
    QStringList seen;
    // Three steps over two blocks: the third has no block left below and wraps to the first. The
    // step back from there wraps the other way, to the second.
    for (int step = 0; step < 3; ++step) {
      window->on_action_next_change();
      seen << status();
    }
    QCOMPARE(seen, (QStringList{"Change 1 of 2", "Change 2 of 2", "Change 1 of 2"}));
    window->on_action_prev_change();
    QCOMPARE(status(), QStringLiteral("Change 2 of 2"));
  }

  void theKeysReachTheActions() {
    EditorWidget* editor = text_tab({{1, 2, 1}, {0, 6, 2}});
    QVERIFY(editor);
    // Shortcuts are matched in the active window only, so the keys would do nothing before the
    // window is active.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Sent to the text view, not to the window, so the key has to get past the editor to reach the
    // menu action.
    QTest::keyClick(editor->view(), Qt::Key_F7);
    QCOMPARE(status(), QStringLiteral("Change 1 of 2"));
    QTest::keyClick(editor->view(), Qt::Key_F7, Qt::ShiftModifier);
    QCOMPARE(status(), QStringLiteral("Change 2 of 2"));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowChangeNavTest)
#include "MainWindowChangeNavTest.moc"
