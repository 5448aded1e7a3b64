/*
 * Drives an EditorWidget through two version-control providers, the git plug-in over temporary
 * repositories and a scripted one whose answers a test fills in beforehand. A typical test loads a
 * file, edits its document, waits in settle_vcs until timer and job are idle, and compares the
 * gutter markers as one string. Markers read before that wait may belong to an older text. From a
 * marked row a test then opens the peek and reverts or stages the block. The scripted provider is
 * shared between tests and reset before each one, while tabs are local to their test.
 */
#include "AppTest.h"
#include "FacetTestSupport.h"

#include "app/editor/EditorWidget.h"
#include "app/vcs/DiffPeekPopover.h"
#include "app/view/TextView.h"

#include <QSignalSpy>
#include <QTimer>

#include <cstring>
#include <memory>

using editor_tab_test::fs;
using facet_test::shown_tab;
using editor_tab_test::read_file;
using editor_tab_test::text_of;
using editor_tab_test::write_file;
using kiv_app::ChangeNavResult;
using kiv_app::EditorWidget;
using kiv_app::TextView;
using Marker = kiv_app::TextView::DiffMarker;

// QTest::addColumn and QFETCH carry the expected navigation result through the meta-type system,
// which needs this declaration.
Q_DECLARE_METATYPE(kiv_app::ChangeNavResult)

namespace {

// Writes each marker as kind@first_line+count, with 0-based lines. The tests see kind 0 for added,
// 1 for changed and 2 for deleted lines, so "1@1+1" is one changed line at index 1. No markers
// give an empty string.
QString describe(const std::vector<Marker>& markers) {
  QStringList parts;
  for (const Marker& marker : markers)
    parts << QStringLiteral("%1@%2+%3").arg(marker.kind).arg(marker.first_line).arg(marker.count);
  return parts.join(QLatin1Char(' '));
}

QString markers_of(const EditorWidget& tab) { return describe(tab.view()->diff_markers()); }

// Replaces line `line` (0-based, without its break) by `text`.
void replace_line(EditorWidget& tab, std::uint32_t line, std::string_view text) {
  editor::Document& document = *tab.document();
  const std::uint64_t start = document.table().offset_of_line(line);
  // Stepping back one byte from the next line's start leaves the break in place. This needs a line
  // that has a successor, and works for CRLF files too because the document holds plain \n breaks.
  const std::uint64_t end = document.table().offset_of_line(line + 1) - 1;
  document.erase(start, end - start, 0);
  document.insert(start, text, 0);
}

// The tab's diff timer; null before the first edit.
QTimer* vcs_timer(const EditorWidget& tab) {
  for (QTimer* child : tab.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
    // The timer is recognised by its interval alone, so another direct child timer with the same
    // interval could be returned instead.
    if (child->interval() == EditorWidget::kVcsDelayMs) return child;
  }
  return nullptr;
}

// Waits until the diff job ran for the current text (the 300 ms timer, then
// the job and any rerun).
bool settle_vcs(EditorWidget& tab) {
  // Looked up once, so the edits must come before this call. Without a timer only the job is
  // waited for.
  const QTimer* timer = vcs_timer(tab);
  QElapsedTimer clock;
  clock.start();
  // Both conditions are needed: while the timer runs the job has not started yet, and once it has
  // run out only the job flag shows pending work. qWait keeps the event loop turning so that both
  // can progress.
  while ((timer && timer->isActive()) || tab.vcs_job_running()) {
    // Ten seconds without rest count as failure, so a stuck job fails the test and does not hang
    // it.
    if (clock.elapsed() > 10000) return false;
    QTest::qWait(10);
  }
  return true;
}

// Passes the row rectangle that the gutter signals would carry. active is true for a peek opened
// by a click and false for one opened by hovering.
void open_peek(EditorWidget& tab, int line, bool active) { tab.show_peek(line, tab.view()->diff_row_rect(line), active); }

}  // namespace

class EditorWidgetVcsTest : public QObject {
  Q_OBJECT

 private:
  facet_test::GitProvider& git_ = facet_test::GitProvider::instance();
  facet_test::VcsScript scripted_;
  QTemporaryDir dir_;

  // Loads text into a tab of the scripted provider and waits for the first diff. Answers meant for
  // that diff must be in the script before the call. A failed load or a timeout gives null, which
  // the callers check.
  std::unique_ptr<EditorWidget> scripted_tab(const QByteArray& text) {
    auto tab = shown_tab(scripted_.manager);
    if (!tab->load_file(fs(write_file(dir_, QStringLiteral("scripted.txt"), text)))) return nullptr;
    // The explicit move is required: an operand of ?: is not moved implicitly, and a unique_ptr
    // cannot be copied.
    return settle_vcs(*tab) ? std::move(tab) : nullptr;
  }

 private slots:
  // Runs once before the tests. If a plug-in did not load, Qt Test skips the test functions, so
  // they need not check again.
  void initTestCase() {
    QVERIFY(git_.plugin != nullptr);
    QVERIFY(scripted_.loaded());
  }
  // Qt Test calls this before each test function and data row, so scripted answers do not leak
  // into the next one.
  void init() { scripted_.reset(); }

  // --- Over the git provider on a real repository ---

  void markersAndBranchShowHowTheBufferDiffersFromTheCommit() {
    facet_test::GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("five.txt"), "1\n2\n3\n4\n5\n");
    auto tab = shown_tab(git_.manager);
    // The spy exists before the load, so the count of 1 below covers the branch reported by
    // loading.
    QSignalSpy branch(tab.get(), &EditorWidget::branchChanged);
    QVERIFY(tab->load_file(fs(path)));
    QVERIFY(settle_vcs(*tab));
    QCOMPARE(markers_of(*tab), QString());
    QCOMPARE(tab->branch(), QStringLiteral("main"));
    QCOMPARE(branch.count(), 1);

    replace_line(*tab, 1, "two");
    tab->document()->insert(tab->document()->table().offset_of_line(3), "new\n", 0);
    const editor::PieceTable& table = tab->document()->table();
    // The inserted line moved "5" from index 4 to 5. The text is now 1, two, 3, new, 4, and the
    // deletion is marked with count 0 on the line before it, index 4.
    tab->document()->erase(table.offset_of_line(5), table.size() - table.offset_of_line(5), 0);
    QVERIFY(settle_vcs(*tab));
    QCOMPARE(markers_of(*tab), QStringLiteral("1@1+1 0@3+1 2@4+0"));
  }

  void aLargeTextDocumentGetsNoMarkersBranchOrPeek() {
    facet_test::GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("big.txt"), editor_tab_test::numbered_lines(5'000'000));
    // The file on disk now differs from the commit in its first line, so a diff that did run would
    // leave a marker.
    QVERIFY(write_file(repo.dir(), QStringLiteral("big.txt"), "changed\n" + read_file(path)) == path);
    auto tab = shown_tab(git_.manager);
    QSignalSpy branch(tab.get(), &EditorWidget::branchChanged);
    QVERIFY(tab->load_file(fs(path)));
    QCOMPARE(tab->document()->mode(), editor::DocumentMode::LargeText);
    QVERIFY(settle_vcs(*tab));
    QCOMPARE(markers_of(*tab), QString());
    QVERIFY(tab->branch().isEmpty());
    QVERIFY(branch.isEmpty());
    open_peek(*tab, 0, true);
    QVERIFY(!tab->peek_open());
    // The popover object was not even created, so the request is refused before that point.
    QVERIFY(tab->peek() == nullptr);
  }

  void aCrlfFileWithOneChangedLineHasOneMarker() {
    facet_test::GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("crlf.txt"), "a\r\nb\r\nc\r\n");
    auto tab = shown_tab(git_.manager);
    QVERIFY(tab->load_file(fs(path)));
    QCOMPARE(tab->current_eol(), editor::EolKind::Crlf);
    replace_line(*tab, 1, "B");
    QVERIFY(settle_vcs(*tab));
    // If the document's \n breaks were compared with the committed \r\n as they are, all the lines
    // would count as changed.
    QCOMPARE(markers_of(*tab), QStringLiteral("1@1+1"));
  }

  void revertInACrlfCodePageFileRestoresTheCommittedBytes() {
    facet_test::GitRepo repo;
    QVERIFY(repo.init());
    // "Привет" and "мир" in windows-1251.
    const QByteArray committed = "\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xec\xe8\xf0\r\nend\r\n";
    const QString path = repo.commit(QStringLiteral("cp.txt"), committed);
    auto tab = shown_tab(git_.manager);
    QCOMPARE(tab->load_file(fs(path), editor::encoding::TextEncoding::Windows1251), EditorWidget::kLoaded);
    replace_line(*tab, 1, "world");
    QVERIFY(settle_vcs(*tab));
    QCOMPARE(markers_of(*tab), QStringLiteral("1@1+1"));
    open_peek(*tab, 1, true);
    QVERIFY(tab->peek_open());
    // The old side arrives decoded from the code page, not as the committed bytes.
    QCOMPARE(tab->peek()->model().old_lines, QStringList{QStringLiteral("мир")});
    QCOMPARE(tab->peek()->model().new_lines, QStringList{QStringLiteral("world")});
    tab->revert_open_hunk();
    QVERIFY(!tab->peek_open());
    QCOMPARE(text_of(*tab), std::string("Привет\nмир\nend\n"));
    QVERIFY(tab->save());
    // Saving has to restore both the code page and the CRLF breaks that the in-memory text lacks.
    QCOMPARE(read_file(path), committed);
  }

  void revertOfAddedLinesIsOneUndoStepAndARefusalOnAReadOnlyTab() {
    facet_test::GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("added.txt"), "a\nb\n");
    auto tab = shown_tab(git_.manager);
    QVERIFY(tab->load_file(fs(path)));
    // Offset 2 is just behind "a\n", so the new lines get the indexes 1 and 2.
    tab->document()->insert(2, "x\ny\n", 0);
    QVERIFY(settle_vcs(*tab));
    QCOMPARE(markers_of(*tab), QStringLiteral("0@1+2"));

    tab->set_read_only(true);
    open_peek(*tab, 1, false);
    QVERIFY(tab->peek_open());
    QVERIFY(!tab->peek()->model().revert_allowed);
    // On a read-only tab the call still closes the peek but leaves the text alone.
    tab->revert_open_hunk();
    QVERIFY(!tab->peek_open());
    QCOMPARE(text_of(*tab), std::string("a\nx\ny\nb\n"));

    tab->set_read_only(false);
    // Row 2 is the second line of the added block: the peek finds a block from a row inside it,
    // not just from its first.
    open_peek(*tab, 2, false);
    QCOMPARE(tab->peek()->model().kind, kiv_app::PeekModel::kAdded);
    tab->revert_open_hunk();
    QCOMPARE(text_of(*tab), std::string("a\nb\n"));
    // A single undo brings back both removed lines.
    QVERIFY(tab->document()->undo());
    QCOMPARE(text_of(*tab), std::string("a\nx\ny\nb\n"));
  }

  void revertAfterTypingIsAnUndoStepOfItsOwn() {
    facet_test::GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("typed.txt"), "a\nb\n");
    auto tab = shown_tab(git_.manager);
    QVERIFY(tab->load_file(fs(path)));
    // A word, then a character that opens a step of its own.
    QTest::keyClicks(tab->view(), "x!");
    QCOMPARE(text_of(*tab), std::string("x!a\nb\n"));
    QVERIFY(settle_vcs(*tab));
    QCOMPARE(markers_of(*tab), QStringLiteral("1@0+1"));

    open_peek(*tab, 0, false);
    tab->revert_open_hunk();
    QCOMPARE(text_of(*tab), std::string("a\nb\n"));
    // Typing straight after the revert starts a step of its own too.
    // The caret keeps its offset, now on the next line.
    QTest::keyClicks(tab->view(), "y");
    QCOMPARE(text_of(*tab), std::string("a\nyb\n"));
    tab->undo();
    QCOMPARE(text_of(*tab), std::string("a\nb\n"));
    tab->undo();
    QCOMPARE(text_of(*tab), std::string("x!a\nb\n"));
    // Takes back only the "!". The three undos thus undo the "y", the revert and the last typed
    // step, one at a time.
    tab->undo();
    QCOMPARE(text_of(*tab), std::string("xa\nb\n"));
  }

  void stagingTheShownBlockReportsWhatHappened() {
    facet_test::GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("stage.txt"), "a\nb\nc\n");
    auto tab = shown_tab(git_.manager);
    QSignalSpy status(tab.get(), &EditorWidget::statusMessage);
    QSignalSpy changed(tab.get(), &EditorWidget::sourceControlChanged);
    QVERIFY(tab->load_file(fs(path)));
    replace_line(*tab, 1, "B");
    // Staging is offered only for a saved tab, so the edit has to reach the disk first.
    QVERIFY(tab->save());
    QVERIFY(settle_vcs(*tab));
    // Drops messages from loading and saving, so the ones read below come from staging.
    status.clear();

    open_peek(*tab, 1, true);
    QVERIFY(tab->peek()->model().stage_allowed);
    tab->stage_open_hunk();
    QVERIFY(!tab->peek_open());
    QCOMPARE(status.takeLast().at(0).toString(), QStringLiteral("Hunk staged"));
    // The spy was set up before the load and is not cleared, so this also shows that loading and
    // saving do not emit the signal.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), path);
    QByteArray cached;
    // Asks git itself for the index against the commit, independently of what the tab reports.
    QVERIFY(repo.git({"diff", "--cached"}, &cached));
    QVERIFY2(cached.contains("-b\n+B\n"), cached.constData());

    // The block still differs from the commit after staging, so it can be opened again. The second
    // attempt gets a message of its own and is not reported as a failure.
    open_peek(*tab, 1, true);
    tab->stage_open_hunk();
    QCOMPARE(status.takeLast().at(0).toString(), QStringLiteral("Changes in this hunk are already staged"));
  }

  // --- Over the scripted provider ---

  void stagingAsksNothingOfTheProviderForADirtyTabAndReportsItsFailures() {
    scripted_.script->hunk_count = 1;
    // Gives row 0 a hunk to stage, so that the second failure below gets as far as the apply call.
    scripted_.script->hunks[0] = EditorVcsHunk{1, 1, 1, 1, nullptr};
    auto tab = scripted_tab("one\ntwo\n");
    QVERIFY(tab);
    QSignalSpy status(tab.get(), &EditorWidget::statusMessage);

    tab->document()->insert(0, "x", 0);
    open_peek(*tab, 0, true);
    QVERIFY(tab->peek_open());
    QVERIFY(!tab->peek()->model().stage_allowed);
    tab->stage_open_hunk();
    QVERIFY(!tab->peek_open());
    QCOMPARE(scripted_.count(scripted_.script->side_calls), 0);
    QVERIFY(status.isEmpty());
    // Back to the saved text, which makes staging possible again for the failures below.
    QVERIFY(tab->document()->undo());

    struct Failure {
      int side_status;
      int apply_status;
    };
    // First the side-by-side call fails, then it succeeds and applying fails. Only the second
    // round reaches apply, hence one apply call in total.
    for (const Failure failure : {Failure{-1, 0}, Failure{0, -1}}) {
      scripted_.script->side_status = failure.side_status;
      scripted_.script->apply_status = failure.apply_status;
      open_peek(*tab, 0, true);
      tab->stage_open_hunk();
      QCOMPARE(status.takeLast().at(0).toString(), QStringLiteral("Failed to stage hunk"));
    }
    QCOMPARE(scripted_.count(scripted_.script->apply_calls), 1);
    // Two frees over two rounds: the provider's results are given back on the failure paths too.
    QCOMPARE(scripted_.count(scripted_.script->diff_frees), 2);
    QCOMPARE(scripted_.count(scripted_.script->hunk_frees), 2);
  }

  void anEditDuringARunningJobStartsExactlyOneMore() {
    auto tab = scripted_tab("one\ntwo\n");
    QVERIFY(tab);
    const int before = scripted_.count(scripted_.script->line_calls);
    scripted_.script->hold = 1;
    tab->recompute_vcs();
    // Waits until the job is inside the provider, where hold keeps it, so the edits below fall
    // within its run.
    QTRY_COMPARE(scripted_.count(scripted_.script->line_calls), before + 1);
    tab->document()->insert(0, "a", 0);
    tab->document()->insert(0, "b", 0);
    // The edits' timer runs out while the job still waits.
    QTRY_VERIFY(!vcs_timer(*tab)->isActive());
    QVERIFY(tab->vcs_job_running());
    scripted_.release();
    QVERIFY(settle_vcs(*tab));
    // One call for the held job and one rerun for both edits together. The rerun's text, "baone",
    // contains both.
    QCOMPARE(scripted_.count(scripted_.script->line_calls), before + 2);
    QCOMPARE(QByteArray(scripted_.script->last_text), QByteArray("baone\ntwo\n"));
  }

  void hoverOpensThePeekLeavingClosesItAndAClickedOneStays() {
    scripted_.script->line_count = 2;
    scripted_.script->lines[0] = EditorVcsLineHunk{1, 0, 1};
    scripted_.script->lines[1] = EditorVcsLineHunk{0, 0, 2};
    scripted_.script->lines[1].first_line = 2;
    auto tab = scripted_tab("one\ntwo\nthree\nfour\n");
    QVERIFY(tab);
    TextView& view = *tab->view();
    QCOMPARE(markers_of(*tab), QStringLiteral("1@0+1 0@2+2"));

    QElapsedTimer clock;
    // Started before the signal, so the measured time cannot come out shorter than the real delay.
    clock.start();
    emit view.gutterDiffHovered(0, view.diff_row_rect(0));
    QVERIFY(!tab->peek_open());
    QTRY_VERIFY(tab->peek_open());
    QVERIFY(clock.elapsed() >= EditorWidget::kPeekHoverDelayMs);
    QVERIFY(tab->peek()->isVisible());
    QVERIFY(!tab->peek()->model().active);
    emit view.gutterDiffHoverLeft();
    QVERIFY(!tab->peek()->isVisible());

    emit view.gutterDiffClicked(0, view.diff_row_rect(0));
    QVERIFY(tab->peek()->isVisible());
    QVERIFY(tab->peek()->model().active);
    // While a clicked peek is open, hovering another block is ignored: no hunk becomes the hovered
    // one, and leaving the gutter closes nothing.
    emit view.gutterDiffHovered(2, view.diff_row_rect(2));
    QCOMPARE(tab->hovered_hunk(), -1);
    emit view.gutterDiffHoverLeft();
    QVERIFY(tab->peek()->isVisible());
    // Hiding the tab closes even a clicked peek.
    tab->hide();
    QVERIFY(!tab->peek_open());
    QVERIFY(!tab->peek()->isVisible());
  }

  void oddProviderAnswersStayInsideTheDocument() {
    TpVcsScript& script = *scripted_.script;
    script.line_count = 4;
    script.lines[0] = EditorVcsLineHunk{1, -5, 2};
    script.lines[1] = EditorVcsLineHunk{0, 2, 1'000'000};
    script.lines[2] = EditorVcsLineHunk{2, 5'000'000'000, 0};
    script.lines[3] = EditorVcsLineHunk{7, 1, 1};
    script.branch_size = 0xFFFF'FFFFu;  // NUL-terminated
    // A range wholly past the end is pulled back to the last line, which is empty, so the peek
    // shows one empty new line.
    script.peek_first_line = 9;
    script.peek_line_count = 50;
    // Copies the 16 characters without the literal's terminator, so the title must be bounded by
    // length.
    std::memcpy(script.peek_label, "0123456789abcdef", 16);
    auto tab = scripted_tab("one\ntwo\nthree\n");
    QVERIFY(tab);
    // Four lines: the last one is empty.
    QCOMPARE(markers_of(*tab), QStringLiteral("1@0+2 0@2+2 2@3+0"));
    QCOMPARE(tab->branch(), QStringLiteral("main"));
    QCOMPARE(scripted_.count(script.line_frees), scripted_.count(script.line_calls));
    QCOMPARE(scripted_.count(script.branch_frees), scripted_.count(script.branch_calls));

    open_peek(*tab, 0, true);
    QVERIFY(tab->peek_open());
    // The provider must receive a zeroed record to fill.
    QVERIFY(script.peek_record_was_zero);
    QCOMPARE(scripted_.count(script.peek_frees), 1);
    QCOMPARE(tab->peek()->model().title, QStringLiteral("0123456789abcdef"));
    QCOMPARE(tab->peek()->model().new_lines, QStringList{QString()});

    // An answer without old text opens no peek, yet it is still freed, which raises the count to
    // 2.
    script.peek_old_text_null = 1;
    tab->close_peek();
    open_peek(*tab, 0, true);
    QVERIFY(!tab->peek_open());
    QCOMPARE(scripted_.count(script.peek_frees), 2);
  }

  void missingEntriesAreNeverCalled() {
    auto tab = scripted_tab("one\n");
    QVERIFY(tab);
    QCOMPARE(tab->branch(), QStringLiteral("main"));
    EditorPluginInfo& record = *scripted_.record;
    // Entries are cleared while the tab is alive, so the record has to be consulted for each
    // request. Losing the branch entry empties the branch but leaves the peek working.
    record.vcs_current_branch = nullptr;
    tab->recompute_vcs();
    QVERIFY(settle_vcs(*tab));
    QVERIFY(tab->branch().isEmpty());
    open_peek(*tab, 0, true);
    QVERIFY(tab->peek_open());

    QSignalSpy branch(tab.get(), &EditorWidget::branchChanged);
    record.vcs_line_hunks = nullptr;
    record.vcs_peek_hunk = nullptr;
    record.vcs_side_by_side = nullptr;
    const int peeks = scripted_.count(scripted_.script->peek_calls);
    tab->recompute_vcs();
    // With neither a line nor a branch entry left there is nothing to ask, so no job starts.
    QVERIFY(!tab->vcs_job_running());
    tab->close_peek();
    open_peek(*tab, 0, true);
    QVERIFY(!tab->peek_open());
    QCOMPARE(scripted_.count(scripted_.script->peek_calls), peeks);
  }

  // In the first row 123 is the row's last pixel, 100 + 20 - 1 = 119, plus a gap of 4, and x lies
  // 60 right of the row's left edge.
  void thePeekOpensBelowTheRowAndStaysOnTheScreen_data() {
    QTest::addColumn<QRect>("row");
    QTest::addColumn<QPoint>("top_left");
    // A 400 x 200 peek on a 1000 x 800 screen.
    QTest::newRow("below") << QRect(10, 100, 900, 20) << QPoint(70, 123);
    // Below the row the peek would end at 723 + 200 = 923, past 800, so it goes above, at 496.
    QTest::newRow("above near the bottom") << QRect(10, 700, 900, 20) << QPoint(70, 700 - 200 - 4);
    // 700 + 60 + 400 = 1160 would cross the right edge, so x is drawn back to 596, keeping a
    // margin of 4.
    QTest::newRow("inside the right edge") << QRect(700, 100, 200, 20) << QPoint(1000 - 4 - 400, 123);
    // -200 + 60 = -140 lies off the screen, so x becomes the margin, 4.
    QTest::newRow("inside the left edge") << QRect(-200, 100, 200, 20) << QPoint(4, 123);
  }
  void thePeekOpensBelowTheRowAndStaysOnTheScreen() {
    QFETCH(QRect, row);
    QFETCH(QPoint, top_left);
    QCOMPARE(EditorWidget::peek_position(row, QSize(400, 200), QRect(0, 0, 1000, 800)), top_left);
  }

  void changeNavigationWrapsAroundTheMarkers_data() {
    QTest::addColumn<bool>("forward");
    QTest::addColumn<unsigned>("caret_line");
    QTest::addColumn<bool>("with_markers");
    QTest::addColumn<ChangeNavResult>("expected");
    QTest::newRow("next") << true << 3u << true << ChangeNavResult{true, 5, 2, 3};
    QTest::newRow("next from the last wraps") << true << 9u << true << ChangeNavResult{true, 2, 1, 3};
    QTest::newRow("previous") << false << 5u << true << ChangeNavResult{true, 2, 1, 3};
    QTest::newRow("previous from the first wraps") << false << 2u << true << ChangeNavResult{true, 9, 3, 3};
    QTest::newRow("no markers") << true << 3u << false << ChangeNavResult{};
  }
  void changeNavigationWrapsAroundTheMarkers() {
    QFETCH(bool, forward);
    QFETCH(unsigned, caret_line);
    QFETCH(bool, with_markers);
    QFETCH(ChangeNavResult, expected);
    // Without plug-ins no diff job can replace the markers set by hand.
    auto tab = shown_tab(editor_tab_test::no_plugins());
    tab->document()->replace_all(editor_tab_test::numbered_lines(200).toStdString());
    // Given out of line order, so navigation cannot rely on the order of the list.
    if (with_markers) tab->view()->set_diff_markers({{Marker::kModified, 9, 1}, {Marker::kAdded, 2, 2}, {Marker::kDeleted, 5, 0}});
    tab->jump_to_line(caret_line);
    // Filled with wrong values, so the comparison fails if navigation leaves a field unwritten,
    // also when there are no markers.
    ChangeNavResult result{true, 7, 7, 7};
    if (forward) {
      tab->goto_next_change(result);
    } else {
      tab->goto_prev_change(result);
    }
    QCOMPARE(result, expected);
    // The reported caret line is 1-based. When nothing moved, the caret must still be where the
    // jump put it.
    QCOMPARE(tab->cursor_line_col().line, (expected.moved ? expected.line : caret_line) + 1);
  }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not a header.
KIV_APP_TEST_MAIN(EditorWidgetVcsTest)
#include "EditorWidgetVcsTest.moc"
