/*
 * Drives the tab's syntax worker, breakpoints and language-server messages through a test plug-in
 * that records what it was asked and returns what a test prepares. A usual test prepares an
 * answer, shows a tab, loads a file and waits on the plug-in's counters, then checks the requested
 * range and what reached the view. Tokenizing ends off the GUI thread, so waiting for a call to
 * return says nothing yet about the view, which needs a wait of its own. Some tests emit a worker
 * result by hand, to choose the generation or version it carries. The plug-in is shared by the
 * tests and is reset before each one.
 */
#include "AppTest.h"
#include "FacetTestSupport.h"

#include "app/editor/EditorWidget.h"
#include "app/view/TextView.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using editor_tab_test::fs;
using facet_test::shown_tab;
using editor_tab_test::numbered_lines;
using editor_tab_test::write_file;
using kiv_app::EditorWidget;
using Refresh = kiv_app::EditorWidget::SyntaxRefresh;

namespace {

// Lines count from zero here. The table is fetched on each call, so the answer fits the text after
// the latest edit or load.
std::uint64_t offset_of_line(const EditorWidget& tab, std::uint32_t line) {
  return tab.document()->table().offset_of_line(line);
}

// Joins the lines into one string, such as "3,10", so a failed compare prints the whole list; no
// lines give an empty string.
QString describe(const std::vector<unsigned>& lines) {
  QStringList parts;
  for (unsigned line : lines) parts << QString::number(line);
  return parts.join(QLatin1Char(','));
}

// Picks the timer by its interval, among the tab's own children and not those of the view inside
// it. A second direct child with the same interval would make the choice ambiguous. Callers
// dereference the result, so the timer has to exist by then.
QTimer* lsp_timer(const EditorWidget& tab) {
  for (QTimer* timer : tab.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
    if (timer->interval() == EditorWidget::kLspSyncDelayMs) return timer;
  }
  return nullptr;
}

}  // namespace

class EditorWidgetSyntaxTest : public QObject {
  Q_OBJECT

 private:
  // Outlives the tabs, which are locals of the tests and use its manager.
  facet_test::SyntaxPlugin syntax_;
  QTemporaryDir dir_;

 private slots:
  // The controls' copies go before the library does.
  void cleanupTestCase() { syntax_.reset(); }

  // The counters are compared with absolute values such as 1 or 2, so each test and each data row
  // has to start from a fresh state. The one prepared span at the start of the text makes
  // non-empty span buckets the sign that a result has reached the view.
  void init() {
    QVERIFY(syntax_.loaded());
    syntax_.reset();
    const EditorTokenSpan keyword{0, 4, 1};
    syntax_.set_spans(&keyword, 1, EDITOR_OK, 1);
  }

  // The limit itself, 1 MiB, still counts as whole; twice that size is tokenized in a window.
  void aFileUpToTheLimitIsTokenizedWholeWithFoldsALargerOneInAWindow_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("whole");
    QTest::newRow("exactly the limit") << qint64{1'048'576} << true;
    QTest::newRow("2 MiB") << qint64{2'097'152} << false;
  }
  void aFileUpToTheLimitIsTokenizedWholeWithFoldsALargerOneInAWindow() {
    QFETCH(qint64, size);
    QFETCH(bool, whole);
    // Cuts to one byte less than wanted and adds a line break, which gives exactly `size` bytes
    // ending in a complete line. Truncating does not lengthen, so the generator has to supply at
    // least size - 1 bytes.
    QByteArray text = numbered_lines(static_cast<std::uint64_t>(size));
    text.truncate(size - 1);
    text += '\n';
    // Prepared in both rows: the whole file must turn it into structural folds, while the windowed
    // one must not ask for structure at all.
    const EditorStructureNode node{0, 10, 0, 3, -1, 0, "block"};
    syntax_.set_nodes(&node, 1, EDITOR_OK, 1);
    auto tab = shown_tab(syntax_.manager, {800, 600});
    QVERIFY(tab->load_file(fs(write_file(dir_, QStringLiteral("window.test"), text))));
    QVERIFY(tab->highlighter() != nullptr);
    // Counts finished calls, so the copy of the counters taken next describes a completed request.
    QTRY_COMPARE(syntax_.counts().tokenize_returns, 1);
    const TpSyntaxCounts counts = syntax_.counts();
    QCOMPARE(counts.last_base_offset, 0u);
    if (whole) {
      QCOMPARE(counts.last_length, static_cast<std::uint64_t>(size));
      QVERIFY(!tab->syntax_window());
      QTRY_VERIFY(tab->view()->fold_source().structural());
    } else {
      QVERIFY(tab->syntax_window().has_value());
      // The window's second line is inclusive. With the base at 0, the length therefore runs to
      // the start of the line after it.
      QCOMPARE(counts.last_length, offset_of_line(*tab, tab->syntax_window()->second + 1));
      QCOMPARE(counts.structure_calls, 0);
    }
    QTRY_VERIFY(!tab->view()->span_buckets().empty());
  }

  // Three places are tried: far from the first window, slightly further down, and just close
  // enough to the window's end to need a new one. The scroll bar's value is a line number here.
  void theWindowStaysWhileTheViewKeepsInsideItAndMovesNearItsEnd() {
    auto tab = shown_tab(syntax_.manager, {800, 600});
    QVERIFY(tab->load_file(fs(write_file(dir_, QStringLiteral("scroll.test"), numbered_lines(2'097'152)))));
    QTRY_COMPARE(syntax_.counts().tokenize_returns, 1);
    QScrollBar* scroll = tab->view()->verticalScrollBar();
    // The scroll's own tick asks for the window around the new place.
    scroll->setValue(5000);
    QTRY_COMPARE(syntax_.counts().tokenize_returns, 2);
    const auto window = *tab->syntax_window();
    QCOMPARE(window.first, 5000 - EditorWidget::kSyntaxWindowMarginLines);
    // A new request would raise the generation, so an equal value later proves that nothing was
    // asked.
    const std::uint64_t generation = tab->syntax_generation();

    scroll->setValue(5050);
    tab->recompute_syntax_spans(Refresh::IfChanged);
    QCOMPARE(tab->syntax_generation(), generation);
    QCOMPARE(*tab->syntax_window(), window);

    const int rows = tab->view()->visible_anchor().row_count;
    QVERIFY(rows > 0);
    const auto first = window.second - EditorWidget::kSyntaxWindowSlackLines - static_cast<std::uint32_t>(rows) + 1;
    scroll->setValue(static_cast<int>(first));
    QTRY_COMPARE(syntax_.counts().tokenize_returns, 3);
    QCOMPARE(tab->syntax_window()->first, first - EditorWidget::kSyntaxWindowMarginLines);
    // Away from the top the plug-in gets text that starts at the window's first line, so the base
    // offset must say where that is.
    QCOMPARE(syntax_.counts().last_base_offset, offset_of_line(*tab, tab->syntax_window()->first));
  }

  // Loads the same path twice, so the path cannot tell the two results apart; the generation has
  // to.
  void aResultForAnEarlierLoadIsDropped() {
    auto tab = shown_tab(syntax_.manager, {800, 600});
    const QString path = write_file(dir_, QStringLiteral("reload.test"), "alpha\nbeta\n");
    QVERIFY(tab->load_file(fs(path)));
    QTRY_COMPARE(syntax_.counts().tokenize_returns, 1);
    const std::uint64_t before_reload = tab->syntax_generation();
    // The second load yields no spans. Once the view is empty, any span showing up later must come
    // from the stale result.
    syntax_.set_spans(nullptr, 0, EDITOR_OK, 1);
    QVERIFY(tab->load_file(fs(path)));
    QTRY_COMPARE(syntax_.counts().tokenize_returns, 2);
    QTRY_VERIFY(tab->view()->span_buckets().empty());

    kiv_app::SyntaxWorker::Result stale;
    stale.generation = before_reload;
    stale.spans = {EditorTokenSpan{0, 5, 7}};
    // Goes through the worker's real signal, and the event loop then runs once in case the
    // delivery is queued. Checking without that could pass before the result was looked at.
    emit tab->syntax_worker().ready(stale);
    QCoreApplication::processEvents();
    QVERIFY(tab->view()->span_buckets().empty());
  }

  // The first request and its forced retry both time out, and the chain has to end there instead
  // of asking forever.
  void aTimedOutResultIsRetriedOnceForced() {
    auto tab = shown_tab(syntax_.manager, {800, 600});
    // The worker emits on a pool thread, where a QSignalSpy would append
    // while this thread reads it: the results come here queued instead.
    QList<kiv_app::SyntaxWorker::Result> ready;
    // Lives on the test's thread, which is where the queued lambda then runs. Being declared after
    // `ready`, it is destroyed first and takes the connection with it before the list goes.
    QObject receiver;
    QObject::connect(
        &tab->syntax_worker(), &kiv_app::SyntaxWorker::ready, &receiver,
        [&ready](const kiv_app::SyntaxWorker::Result& result) { ready << result; }, Qt::QueuedConnection);
    QVERIFY(tab->load_file(fs(write_file(dir_, QStringLiteral("slow.test"), "until-asked\n"))));
    const std::uint64_t first_request = tab->syntax_generation();
    // Two time-outs have to pass one after the other, hence a limit above the usual one.
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 10000);
    // Gives the tab a chance to react to the second result, so that a wrong third request would
    // show in the generation.
    QCoreApplication::processEvents();
    QVERIFY(ready.at(0).timed_out);
    QVERIFY(ready.at(1).timed_out);
    // The retry's own time-out asks for nothing more.
    QCOMPARE(tab->syntax_generation(), first_request + 1);
    QCOMPARE(syntax_.counts().tokenize_calls, 2);
  }

  void aHugeFileAsksForAtMost64KiB() {
    auto tab = shown_tab(syntax_.manager, {800, 600});
    // One GiB in length with real lines at its start, enough to put the document in huge-slice
    // mode.
    const QString path = editor_tab_test::sparse_file(dir_, QStringLiteral("huge.test"), std::uint64_t{1} << 30,
                                                      numbered_lines(200'000));
    QVERIFY(tab->load_file(fs(path)));
    QCOMPARE(tab->document()->mode(), editor::DocumentMode::HugeSlice);
    QTRY_COMPARE(syntax_.counts().tokenize_returns, 1);
    // A length of zero would also meet the upper limit, so it is ruled out first.
    QVERIFY(syntax_.counts().last_length > 0);
    QVERIFY(syntax_.counts().last_length <= 65'536);
  }

  void semanticChainsComeFromThePluginForTheCurrentText_data() {
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<bool>("current_text");
    QTest::addColumn<bool>("expanded");
    QTest::newRow("plug-in chains") << true << true << true;
    QTest::newRow("chains for an older text") << true << false << false;
    QTest::newRow("no highlighter answers at once") << false << true << false;
  }
  // Holds a request open and answers it by hand, with the text version either matching or one too
  // high. An outdated answer must still end the pending step, but leave the selection alone.
  void semanticChainsComeFromThePluginForTheCurrentText() {
    QFETCH(bool, highlighted);
    QFETCH(bool, current_text);
    QFETCH(bool, expanded);
    syntax_.set_chains(2, EDITOR_OK);
    auto tab = shown_tab(syntax_.manager, {800, 600});
    // The plug-in's highlighter takes .test files; with .txt the tab has none, and the step must
    // be settled by the time the call returns.
    const QString name = highlighted ? QStringLiteral("chains.test") : QStringLiteral("chains.txt");
    QVERIFY(tab->load_file(fs(write_file(dir_, name, "fn main() { call(); }\n"))));
    tab->reveal_offset(5);
    QSignalSpy asked(tab->view(), &kiv_app::TextView::selectionChainsRequested);
    // Taken before the request, so work on the tab's scheduler cannot run between the question and
    // the answer made below.
    editor_tab_test::SchedulerHold hold(tab->scheduler());
    tab->expand_selection_semantic();
    QCOMPARE(asked.count(), 1);
    if (!highlighted) {
      QCOMPARE(tab->view()->pending_steps(), 0);
      return;
    }
    QCOMPARE(tab->view()->pending_steps(), 1);
    kiv_app::SyntaxWorker::ChainResult result;
    // The view matches an answer to its question by this id, so it is read back from the signal.
    result.request_id = asked.at(0).at(0).toULongLong();
    result.table_version = tab->view()->text_generation() + (current_text ? 0 : 1);
    result.offsets = {5};
    // From the caret at byte 5, inside "main", the first step takes bytes 3 to 9, which is
    // "main()". The wider range is a further step and must not be applied yet.
    result.chains = {{EditorByteRange{3, 9}, EditorByteRange{0, 400}}};
    emit tab->syntax_worker().chains_ready(result);
    QCoreApplication::processEvents();
    QCOMPARE(tab->view()->pending_steps(), 0);
    const kiv_app::Caret& caret = tab->view()->carets().primary();
    QCOMPARE(caret.has_selection(), expanded);
    // Ordered by size, because the test does not care at which end the caret lands.
    if (expanded) QCOMPARE(std::minmax(caret.anchor, caret.position), std::minmax<std::uint64_t>(3, 9));
  }

  void breakpointsFollowEditsUndoAndRedo() {
    auto tab = shown_tab(syntax_.manager, {800, 600});
    QVERIFY(tab->load_file(fs(write_file(dir_, QStringLiteral("points.txt"), numbered_lines(60)))));
    editor::Document& document = *tab->document();
    const auto shown = [&] { return describe(tab->view()->breakpoint_lines()); };
    tab->on_breakpoint_toggle(3);
    tab->on_breakpoint_toggle(10);
    QCOMPARE(shown(), QStringLiteral("3,10"));

    document.insert(offset_of_line(*tab, 1), "\n", 0);
    QCOMPARE(shown(), QStringLiteral("4,11"));
    QVERIFY(document.undo());
    QCOMPARE(shown(), QStringLiteral("3,10"));
    QVERIFY(document.redo());
    QCOMPARE(shown(), QStringLiteral("4,11"));

    // Lines 3 and 4, the second holding a breakpoint.
    document.erase(offset_of_line(*tab, 3), offset_of_line(*tab, 5) - offset_of_line(*tab, 3), 0);
    QCOMPARE(shown(), QStringLiteral("9"));
    // Undo shifts 9 back to 11, but the breakpoint lost with the erased text does not return.
    QVERIFY(document.undo());
    QCOMPARE(shown(), QStringLiteral("11"));
    // Replace All's one-step replacement keeps the table's version: a remap too.
    const std::uint64_t at = offset_of_line(*tab, 2);
    document.replace_ranges({{at, at, "x\ny\n"}}, 0);
    QCOMPARE(shown(), QStringLiteral("13"));

    document.replace_all("one\ntwo\nthree\n");
    QCOMPARE(shown(), QString());

    tab->on_breakpoint_toggle(1);
    tab->set_diagnostics({EditorDiagnostic{0, 0, 1, 0, 0}});
    QVERIFY(tab->load_file(fs(write_file(dir_, QStringLiteral("points.txt"), "a\nb\n"))));
    QCOMPARE(shown(), QString());
    QVERIFY(tab->view()->diagnostics().empty());
  }

  void theServerHearsOfDocumentsTheFilterAccepts_data() {
    QTest::addColumn<bool>("with_path");
    QTest::addColumn<int>("filter");  // 0 none, 1 accepting, 2 refusing
    QTest::addColumn<QList<int>>("kinds");
    const int opened = EditorWidget::kLspOpened;
    const int changed = EditorWidget::kLspChanged;
    const int closed = EditorWidget::kLspClosed;
    // In order: the load, the explicit resync, the typing after its pause, and the destruction of
    // the tab.
    QTest::newRow("no filter") << true << 0 << QList<int>{opened, opened, changed, closed};
    QTest::newRow("accepting filter") << true << 1 << QList<int>{opened, opened, changed, closed};
    // A close is sent even for a document the filter refuses.
    QTest::newRow("refusing filter") << true << 2 << QList<int>{closed};
    QTest::newRow("no path") << false << 0 << QList<int>{};
  }
  void theServerHearsOfDocumentsTheFilterAccepts() {
    QFETCH(bool, with_path);
    QFETCH(int, filter);
    QFETCH(QList<int>, kinds);
    auto tab = std::make_unique<EditorWidget>(editor_tab_test::no_plugins(), nullptr);
    QSignalSpy sync(tab.get(), &EditorWidget::lspSync);
    QStringList asked;
    if (filter != 0) {
      tab->set_lsp_filter([&asked, filter](const QString& path) {
        asked << path;
        return filter == 1;
      });
    }
    const QString path = write_file(dir_, QStringLiteral("server.txt"), "int x;\n");
    if (with_path) QVERIFY(tab->load_file(fs(path)));
    tab->resync_lsp();
    // Each typed character restarts the pause.
    QTest::keyClicks(tab->view(), QStringLiteral("abc"));
    // Three keystrokes must end in a single change message, so the test waits until the restarted
    // pause has run out.
    QTRY_VERIFY(!lsp_timer(*tab)->isActive());
    // Destroying the tab sends the close. The spy is a separate object and keeps the recorded
    // calls readable afterwards.
    tab.reset();

    QList<int> seen;
    for (const QList<QVariant>& call : sync) {
      seen << call.at(0).toInt();
      QCOMPARE(call.at(1).toString(), path);
      const int kind = call.at(0).toInt();
      // An open carries the text as loaded, a change the whole new text with the typing at the
      // caret's initial place, and a close no text.
      const QString text = kind == EditorWidget::kLspOpened ? QStringLiteral("int x;\n")
                           : kind == EditorWidget::kLspChanged ? QStringLiteral("abcint x;\n")
                                                               : QString();
      QCOMPARE(call.at(2).toString(), text);
    }
    QCOMPARE(seen, kinds);
    if (filter != 0) QVERIFY(!asked.isEmpty() && asked.front() == path);
  }
};

KIV_APP_TEST_MAIN(EditorWidgetSyntaxTest)
#include "EditorWidgetSyntaxTest.moc"
