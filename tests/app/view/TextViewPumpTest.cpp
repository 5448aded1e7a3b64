// The text view's viewport pump and row-count sweep: what a tick queues and
// how it re-keys, prefetching, the sweep's chunks and restarts, reveals,
// and what the view takes from the workers' results.
#include "AppTest.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TextViewTestSupport.h"
#include "ViewPumpTestSupport.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"

using kiv_app::BackgroundScheduler;
using kiv_app::LayoutWorker;
using kiv_app::PriorityBand;
using kiv_app::PriorityKey;
using kiv_app::RowCountWorker;
using kiv_app::TaskClass;
using kiv_app::TextView;
using kiv_app::ViewportSnapshot;
using pump_test::HeldScheduler;
using pump_test::Queued;

namespace {

constexpr int kWaitMs = 30000;
// Small enough for the expected ranges to be worked out by hand: two screens are 20 lines, the
// size of a prefetch and of each layout margin in the tests below.
constexpr int kRows = 10;

// A line range [first, first + count) a worker was asked for.
struct Range {
  std::uint32_t first = 0;
  std::size_t count = 0;
  // QCOMPARE on vectors of ranges needs this. It compares both the start and the length, so a
  // range cut short at the document's end is told from a full one.
  friend bool operator==(const Range&, const Range&) = default;
};

// A shown view of 10 rows over `text` on a held scheduler. The scheduler's
// tick is not connected: the tests run the pump by hand.
struct Fixture {
  explicit Fixture(const std::string& text, bool wrap, int threads = 1) : held(threads) {
    document.replace_all(text);
    bind(wrap);
  }
  Fixture(const std::filesystem::path& path, bool wrap) : held(1) {
    loaded = document.load(path);
    bind(wrap);
  }
  // Shared by both constructors. The document must already hold its text here, since binding and
  // showing the view are what start the first sweep.
  void bind(bool wrap) {
    view.set_scheduler(&held.scheduler());
    // Has to come after set_scheduler, as there would be no connection to cut before it. With the
    // tick cut off, the queue changes only through calls the test makes, so exact task counts can
    // be compared.
    QObject::disconnect(&held.scheduler(), &BackgroundScheduler::tick, &view, nullptr);
    view.set_word_wrap(wrap);
    view.setDocument(&document);
    shown = view_test::show_with_rows(view, kRows);
  }

  std::vector<Queued> queued(TaskClass task_class) { return held.queued(task_class); }

  // Reads what the layout manager holds at this moment. The order follows the LayoutStamps fields,
  // with the measurer generation before the width, which differs from the order the manager's
  // ingest functions take.
  kiv_app::LayoutStamps stamps() const {
    const auto& layout = *view.layout_manager();
    return {layout.text_version(), layout.measurer().generation(), layout.effective_wrap_width(),
            layout.indent_stamp()};
  }
  // A result as the row-count worker would deliver it now.
  RowCountWorker::Result counted(std::uint32_t first, std::vector<int> counts, bool viewport) const {
    return {view.sweep_generation(), stamps(), first, viewport, std::move(counts)};
  }

  // Members are destroyed in reverse order: the view goes first, then the document it shows, and
  // last the scheduler it submits to. Moving the view up would leave it pointing at destroyed
  // objects.
  HeldScheduler held;
  editor::Document document;
  TextView view;
  // The outcome is stored for the test to check, because a failing QVERIFY inside a constructor
  // would return only from that constructor and the test would run on. The text constructor loads
  // no file and leaves this true.
  bool loaded = true;
  bool shown = false;
};

// Turns delivered results into the line ranges they cover, in order of delivery. The viewport flag
// picks between viewport counts and sweep chunks for row-count results; layout results carry no
// such choice here, so for them the argument has no effect.
template <class Result>
std::vector<Range> ranges_of(const std::vector<Result>& results, bool viewport) {
  std::vector<Range> ranges;
  for (const Result& result : results) {
    if constexpr (std::is_same_v<Result, RowCountWorker::Result>) {
      if (result.viewport != viewport) continue;
      ranges.push_back({result.first_line, result.row_counts.size()});
    } else {
      ranges.push_back({result.first_line, result.layouts.size()});
    }
  }
  return ranges;
}

std::vector<std::int64_t> anchors_of(const std::vector<Queued>& tasks) {
  std::vector<std::int64_t> anchors;
  for (const Queued& task : tasks) anchors.push_back(task.anchor);
  return anchors;
}

PriorityKey key(std::int32_t band, std::int32_t distance) { return {band, distance, 0}; }

// Leaves out the third member, which key() sets to zero, so that a queued task can be matched by
// band and distance alone.
bool same_key(const PriorityKey& a, const PriorityKey& b) { return a.band == b.band && a.distance == b.distance; }

}  // namespace

// QTest runs each private slot as a test of its own, and feeds a slot the rows of the slot with
// the same name plus _data.
class TextViewPumpTest : public QObject {
  Q_OBJECT

 private slots:
  void viewportTaskKeyByDistanceFromTheVisibleLines_data() {
    QTest::addColumn<int>("task_class");
    QTest::addColumn<qint64>("anchor");
    QTest::addColumn<int>("visible");
    QTest::addColumn<qint64>("reveal");  // -1: no reveal
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("distance");
    const int layout = static_cast<int>(TaskClass::Layout);
    const int rows = static_cast<int>(TaskClass::RowCount);
    const int syntax = static_cast<int>(TaskClass::Syntax);
    // The viewport shows lines 100 to 109.
    QTest::newRow("first visible line") << layout << qint64{100} << 10 << qint64{-1} << 0 << 0;
    // The last visible line is 100 + 10 - 1 = 109, and distances below the viewport are measured
    // from it.
    QTest::newRow("last visible line") << rows << qint64{109} << 10 << qint64{-1} << 0 << 0;
    QTest::newRow("just below") << layout << qint64{110} << 10 << qint64{-1} << 1000 << 1;
    // 509 - 109 = 400 is the last distance that still gets band 1000; the next row, one line
    // further, falls to band 3000.
    QTest::newRow("400 below") << rows << qint64{509} << 10 << qint64{-1} << 1000 << 400;
    QTest::newRow("401 below") << layout << qint64{510} << 10 << qint64{-1} << 3000 << 401;
    QTest::newRow("above, negative anchor") << layout << qint64{-50} << 10 << qint64{-1} << 1000 << 100;
    QTest::newRow("no whole row visible") << layout << qint64{101} << 0 << qint64{-1} << 1000 << 1;
    // 2^40 lines away does not fit the 32-bit distance, so it stops at the largest value,
    // 2147483647, where a plain narrowing could wrap round and make the task look near.
    QTest::newRow("distance capped") << rows << (qint64{1} << 40) << 10 << qint64{-1} << 3000 << 2147483647;
    // With a reveal pending, row counts are measured from the target: 4500 - 4000 = 500. They get
    // band 1000 whatever the distance, so the 400-line limit does not apply, as the next row shows
    // with 4500 - 105 = 4395.
    QTest::newRow("reveal: row counts by the target") << rows << qint64{4000} << 10 << qint64{4500} << 1000 << 500;
    QTest::newRow("reveal: even inside the viewport") << rows << qint64{105} << 10 << qint64{4500} << 1000 << 4395;
    // Layouts ignore the reveal target and are still measured from the viewport: 4000 - 109 =
    // 3891, past the limit and so in band 3000.
    QTest::newRow("reveal: layouts as usual") << layout << qint64{4000} << 10 << qint64{4500} << 3000 << 3891;
    QTest::newRow("other classes keep their key") << syntax << qint64{105} << 10 << qint64{4500} << 3000 << 77;
  }
  void viewportTaskKeyByDistanceFromTheVisibleLines() {
    QFETCH(int, task_class);
    QFETCH(qint64, anchor);
    QFETCH(int, visible);
    QFETCH(qint64, reveal);
    QFETCH(int, band);
    QFETCH(int, distance);
    // The key 3000, 77 is one that no rule would work out for these anchors, so the syntax row can
    // show that it comes back untouched.
    BackgroundScheduler::TaskSpec spec{static_cast<TaskClass>(task_class), key(3000, 77), 0, false, anchor, {}};
    const std::optional<std::int64_t> target = reveal < 0 ? std::nullopt : std::optional<std::int64_t>(reveal);
    const PriorityKey got = TextView::viewport_task_key(spec, ViewportSnapshot{100, visible, 10'000}, target);
    QCOMPARE(got.band, band);
    QCOMPARE(got.distance, distance);
  }

  void wrapOffQueuesNoLayoutWorkAndTicksOnlyReKey() {
    Fixture fixture(view_test::numbered_lines(5000), false);
    QVERIFY(fixture.shown);
    BackgroundScheduler& scheduler = fixture.held.scheduler();
    // Submitted by hand with the most urgent key, so that a tick which fails to re-key it shows
    // up. The syntax task beside it must keep its own key.
    scheduler.submit({TaskClass::Layout, key(0, 0), 0, false, 3000, {}});
    scheduler.submit({TaskClass::Syntax, key(3000, 77), 0, false, 10, {}});
    // With wrap off each line is one row, so the scroll value is also the first visible line. The
    // final value is neither the first nor the largest, so the expected key can come only from the
    // last tick.
    for (const int value : {0, 2000, 1000}) {
      fixture.view.verticalScrollBar()->setValue(value);
      fixture.view.on_viewport_tick();
    }
    QVERIFY(fixture.queued(TaskClass::RowCount).empty());
    const std::vector<Queued> layouts = fixture.queued(TaskClass::Layout);
    QCOMPARE(layouts.size(), 1u);
    QVERIFY(same_key(layouts[0].key, key(3000, 3000 - 1009)));  // re-keyed from the last tick's lines 1000-1009
    const std::vector<Queued> syntax = fixture.queued(TaskClass::Syntax);
    QCOMPARE(syntax.size(), 1u);
    QVERIFY(same_key(syntax[0].key, key(3000, 77)));
  }

  void hugeSliceQueuesOnlyTheLayoutsAroundTheViewport() {
    // Declared before the fixture so that the directory, and the file in it, outlives the document
    // that has it open.
    QTemporaryDir temp;
    const std::string path = temp.filePath(QStringLiteral("huge.log")).toStdString();
    QVERIFY(pump_test::write_sparse_file(path, editor::kEncodingPrefixBytes, editor::kHugeSliceBytes));
    // Wrap is on here, so the missing row counts below come from the document's mode and not from
    // the wrap setting.
    Fixture fixture(std::filesystem::path(path), true);
    QVERIFY(fixture.loaded);
    QVERIFY(fixture.shown);
    QCOMPARE(fixture.document.mode(), editor::DocumentMode::HugeSlice);
    QVERIFY(!fixture.view.rowcount_sweep_applicable());
    for (const int value : {0, 500}) {
      fixture.view.verticalScrollBar()->setValue(value);
      fixture.view.on_viewport_tick();
    }
    QVERIFY(fixture.queued(TaskClass::RowCount).empty());
    const std::vector<Queued> layouts = fixture.queued(TaskClass::Layout);
    QCOMPARE(layouts.size(), 2u);  // one per tick, no prefetch
    QVERIFY(same_key(layouts[0].key, key(PriorityBand::Visible, 0)));
    QCOMPARE(layouts[0].anchor, 500);
    // The ticks add no second index job to the one already queued.
    QCOMPARE(fixture.queued(TaskClass::LineIndex).size(), 1u);
  }

  void prefetchFollowsTheScrollDirection() {
    Fixture fixture(view_test::numbered_lines(20'000), true);
    QVERIFY(fixture.shown);
    pump_test::Delivered<RowCountWorker, RowCountWorker::Result> counted(fixture.view.rowcount_worker(),
                                                                         &RowCountWorker::ready);
    pump_test::Delivered<LayoutWorker, LayoutWorker::Result> laid_out(fixture.view.layout_worker(),
                                                                      &LayoutWorker::ready);
    // With 10 rows visible, a move down asks for 20 lines from first + 10 + 400 and a move up for
    // the 20 lines ending at first - 400. So 5000 gives 5410, the repeat gives nothing, 3000 gives
    // 2580, and 100 would lie above the top. Then 19,500 gives 19,910, 19,580 gives 19,990 cut to
    // the 10 lines left, and 19,990 would start past the end.
    for (const std::uint32_t first : {5000u, 5000u, 3000u, 100u, 19'500u, 19'580u, 19'990u}) {
      fixture.view.pump_prefetch({first, 10, 20'000});
    }
    // A snapshot without visible rows is remembered but must not queue a prefetch.
    fixture.view.pump_prefetch({0, 0, 20'000});
    QCOMPARE(fixture.view.last_snapshot(), (ViewportSnapshot{0, 0, 20'000}));
    const std::vector<Range> expected = {{5410, 20}, {2580, 20}, {19'910, 20}, {19'990, 10}};
    std::vector<std::int64_t> starts;
    for (const Range& range : expected) starts.push_back(range.first);
    std::vector<Queued> prefetched = fixture.queued(TaskClass::RowCount);
    // The sweep's own chunk is a row-count task too, and is queued in another band.
    std::erase_if(prefetched, [](const Queued& task) { return task.key.band != PriorityBand::Prefetch; });
    QCOMPARE(anchors_of(prefetched), starts);
    QCOMPARE(anchors_of(fixture.queued(TaskClass::Layout)), starts);

    fixture.held.release();
    QTRY_COMPARE_WITH_TIMEOUT(laid_out.results.size(), expected.size(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(ranges_of(counted.results, true).size(), expected.size(), kWaitMs);
    QCOMPARE(ranges_of(counted.results, true), expected);
    QCOMPARE(ranges_of(laid_out.results, false), expected);
  }

  void aTickQueuesTheSweepTheViewportRowsAndTheLayoutMargins() {
    Fixture fixture(view_test::numbered_lines(5000), true);
    QVERIFY(fixture.shown);
    TextView& view = fixture.view;
    pump_test::Delivered<RowCountWorker, RowCountWorker::Result> counted(view.rowcount_worker(),
                                                                         &RowCountWorker::ready);
    pump_test::Delivered<LayoutWorker, LayoutWorker::Result> laid_out(view.layout_worker(), &LayoutWorker::ready);
    view.on_viewport_tick();  // the resize's relayout restarts the sweep
    std::vector<Queued> rows = fixture.queued(TaskClass::RowCount);
    QCOMPARE(rows.size(), 1u);
    QVERIFY(same_key(rows[0].key, key(PriorityBand::Far, 0)));
    QCOMPARE(rows[0].generation, view.sweep_generation());

    view.verticalScrollBar()->setValue(3000);
    view.on_viewport_tick();
    rows = fixture.queued(TaskClass::RowCount);
    QCOMPARE(rows.size(), 3u);
    QVERIFY(same_key(rows[0].key, key(PriorityBand::Visible, 0)));  // the viewport's rows
    QCOMPARE(rows[0].anchor, 3000);
    QVERIFY(same_key(rows[1].key, key(PriorityBand::Prefetch, 0)));
    QVERIFY(same_key(rows[2].key, key(PriorityBand::Far, 3000)));  // the sweep at line 0, re-keyed

    // A viewport count is taken but never moves the sweep.
    const std::int64_t total = view.layout_manager()->total_rows();
    view.on_rowcount_ready(fixture.counted(0, {3}, true));
    QCOMPARE(view.layout_manager()->total_rows(), total + 2);
    QCOMPARE(view.sweep_cursor(), 0u);

    fixture.held.release();
    QTRY_COMPARE_WITH_TIMEOUT(view.sweep_cursor(), 5000u, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(laid_out.results.size(), 3u, kWaitMs);
    QCOMPARE(ranges_of(counted.results, true), (std::vector<Range>{{2800, 411}, {3410, 20}}));
    QCOMPARE(ranges_of(counted.results, false), (std::vector<Range>{{0, 2000}, {2000, 2000}, {4000, 1000}}));
    // Two screens either side of the visible lines 3000-3010, the prefetch,
    // and last the first tick's lines 0-10, re-keyed far by the second.
    QCOMPARE(ranges_of(laid_out.results, false), (std::vector<Range>{{2980, 51}, {3410, 20}, {0, 31}}));
  }

  void aRevealRunsTheSweepNearAndScrollsOnceCounted() {
    Fixture fixture(view_test::numbered_lines(5000), true);
    QVERIFY(fixture.shown);
    TextView& view = fixture.view;
    view.on_viewport_tick();
    view.carets().reset_to(fixture.document.table().offset_of_line(4500));
    view.reveal_when_counted(4500);
    QVERIFY(view.reveal_pending());
    // Replaces the far chunk the tick had queued: one sweep task is left, now in the near band, so
    // the lines up to the target are counted ahead of far work.
    view.kick_rowcount_sweep(false);
    std::vector<Queued> sweep = fixture.queued(TaskClass::RowCount);
    QCOMPARE(sweep.size(), 1u);
    QVERIFY(same_key(sweep[0].key, key(PriorityBand::Near, 0)));
    view.on_viewport_tick();
    sweep = fixture.queued(TaskClass::RowCount);
    QVERIFY(std::any_of(sweep.begin(), sweep.end(), [](const Queued& task) {
      return task.anchor == 0 && same_key(task.key, key(PriorityBand::Near, 4500));
    }));

    fixture.held.release();
    QTRY_VERIFY_WITH_TIMEOUT(!view.reveal_pending(), kWaitMs);
    QVERIFY(view.sweep_cursor() > 4500);
    const editor::LineNumber first = view.first_visible_line();
    QVERIFY2(first <= 4500 && 4500 < first + kRows, qPrintable(QString::number(first)));
  }

  // Four threads: at most four chunks in flight, two queued at a time, and
  // the cursor passes only chunks delivered without a gap before them.
  void theSweepKeepsAChunkPerThreadAndAdvancesOverWhatIsDelivered() {
    Fixture fixture(view_test::numbered_lines(20'000), true, 4);
    QVERIFY(fixture.shown);
    TextView& view = fixture.view;
    const auto sweep = [&] { return anchors_of(fixture.queued(TaskClass::RowCount)); };
    // Hands a chunk straight to the view while the scheduler is held. The task for that chunk
    // never runs and stays in the queue, which is why the lists below only grow.
    const auto deliver = [&](std::uint32_t first, int rows) {
      view.on_rowcount_ready(fixture.counted(first, std::vector<int>(2000, rows), false));
    };
    QCOMPARE(sweep(), (std::vector<std::int64_t>{0, 2000}));
    deliver(2000, 1);
    QCOMPARE(sweep(), (std::vector<std::int64_t>{0, 2000, 4000, 6000}));
    // After this delivery chunks 0 and 6000 are still out, so two more bring it to four. The next
    // delivery leaves 0, 8000 and 10,000 out, and there is room for just one, 12,000.
    deliver(4000, 1);
    QCOMPARE(sweep(), (std::vector<std::int64_t>{0, 2000, 4000, 6000, 8000, 10'000}));
    deliver(6000, 1);
    QCOMPARE(sweep(), (std::vector<std::int64_t>{0, 2000, 4000, 6000, 8000, 10'000, 12'000}));
    QCOMPARE(view.sweep_cursor(), 0u);
    // Fills the gap at the start. The chunks at 2000, 4000 and 6000 were kept while they waited,
    // so the cursor jumps over all four to 8000. Only this chunk has two rows a line, which adds
    // 2000 to the total.
    deliver(0, 2);
    QCOMPARE(view.sweep_cursor(), 8000u);
    QCOMPARE(view.layout_manager()->total_rows(), 20'000 + 2000);
  }

  void editsContinueOrRestartTheSweep() {
    Fixture fixture(view_test::numbered_lines(5000), true);
    QVERIFY(fixture.shown);
    TextView& view = fixture.view;
    view.on_rowcount_ready(fixture.counted(0, std::vector<int>(2000, 1), false));
    QCOMPARE(view.sweep_cursor(), 2000u);
    // Built before the edit, so it carries the old generation and text version. It starts right at
    // the cursor, and would move it to 4000 if it were accepted.
    const RowCountWorker::Result stale = fixture.counted(2000, std::vector<int>(2000, 1), false);
    const std::uint64_t generation = view.sweep_generation();

    // An edit inside a line leaves the line numbers as they are, so the sweep goes on from 2000
    // under a new generation. The line break inserted further down shifts every later line, and
    // the sweep has to start again from 0.
    fixture.document.insert(fixture.document.table().offset_of_line(10), "x", 0);
    QCOMPARE(view.sweep_generation(), generation + 1);
    std::vector<Queued> sweep = fixture.queued(TaskClass::RowCount);
    QCOMPARE(sweep.size(), 1u);  // the older chunks were dropped unrun
    QCOMPARE(sweep[0].anchor, 2000);
    QCOMPARE(sweep[0].generation, generation + 1);
    view.on_rowcount_ready(stale);
    QCOMPARE(view.sweep_cursor(), 2000u);

    fixture.document.insert(fixture.document.table().offset_of_line(10), "\n", 0);
    QCOMPARE(view.sweep_cursor(), 0u);
    sweep = fixture.queued(TaskClass::RowCount);
    QCOMPARE(sweep.size(), 1u);
    QCOMPARE(sweep[0].anchor, 0);
  }

  // Every display setting re-applies the wrap indent: only a new mode may
  // throw away what the sweep has counted.
  void onlyANewWrapIndentRestartsTheSweep() {
    Fixture fixture(view_test::numbered_lines(5000), true);
    QVERIFY(fixture.shown);
    TextView& view = fixture.view;
    view.on_rowcount_ready(fixture.counted(0, std::vector<int>(2000, 1), false));
    QCOMPARE(view.sweep_cursor(), 2000u);
    const std::uint64_t generation = view.sweep_generation();
    const editor::layout::WrapIndentMode mode = view.wrap_indent_mode();

    view.set_wrap_indent_mode(mode);
    QCOMPARE(view.sweep_generation(), generation);
    QCOMPARE(view.sweep_cursor(), 2000u);

    // Picks a mode that is sure to differ from the current one, whatever the default is.
    view.set_wrap_indent_mode(mode == editor::layout::WrapIndentMode::Deep ? editor::layout::WrapIndentMode::None
                                                                         : editor::layout::WrapIndentMode::Deep);
    QCOMPARE(view.sweep_generation(), generation + 1);
    QCOMPARE(view.sweep_cursor(), 0u);
  }

  // A rebuilt row index forgets what the sweep counted; the sweep counts
  // again, so the scroll range ends up exact (the layout manager's own
  // layout of every line is the yardstick).
  void theSweepCountsAgainWhenTheIndexIsRebuilt_data() {
    QTest::addColumn<bool>("progressive");
    QTest::newRow("a fold collapsed") << false;
    QTest::newRow("the line index completed") << true;
  }
  void theSweepCountsAgainWhenTheIndexIsRebuilt() {
    QFETCH(bool, progressive);
    // Headers of 50 letters, two rows each at this width, and indented
    // bodies of one row.
    std::string text;
    // Every tenth line is a header, 300 in all, and their second rows lift the total above one row
    // a line. An index that had forgotten its counts would therefore show a smaller total.
    for (int line = 0; line < 3000; ++line) text += (line % 10 == 0 ? std::string(50, 'h') : "    body") + "\n";
    HeldScheduler held(2);
    editor::Document document;
    document.replace_all(text);
    // Has to be done before the view gets the document, so that the view binds to an index that is
    // still incomplete and has to finish it later.
    if (progressive) document.mutable_table().seed_progressive(text, 4096);
    TextView view;
    // Unlike in Fixture, the scheduler's tick stays connected, so the view pumps itself and the
    // test waits on its state.
    view.set_scheduler(&held.scheduler());
    view.set_word_wrap(true);
    // Set up before the document is bound, so that the signal cannot be missed.
    QSignalSpy finalized(&view, &TextView::index_finalized);
    view.setDocument(&document);
    // A scroll bar appearing resizes the viewport, which restarts the sweep
    // by itself.
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QVERIFY(view_test::show_with_rows(view, kRows, 400));
    // The first tick restarts the sweep for the new size; only then does
    // the index job run.
    const std::uint64_t bound = view.sweep_generation();
    QTRY_VERIFY_WITH_TIMEOUT(view.sweep_generation() > bound, kWaitMs);
    held.release();
    // Both halves matter: a finished sweep leaves the cursor at the line count, so after a rebuild
    // the cursor alone could report the old sweep as the new one. The line count is read afresh on
    // each call.
    const auto swept = [&](std::uint64_t after) {
      return view.sweep_generation() > after && view.sweep_cursor() == document.table().line_count();
    };
    QTRY_VERIFY_WITH_TIMEOUT(swept(0), kWaitMs);
    if (progressive) {
      QTRY_COMPARE_WITH_TIMEOUT(finalized.count(), 1, kWaitMs);
      QTRY_VERIFY_WITH_TIMEOUT(swept(0), kWaitMs);
    } else {
      // Taken before the fold, because the fold itself may already restart the sweep.
      const std::uint64_t before = view.sweep_generation();
      view.toggle_fold_for_header(10, true);
      QTRY_VERIFY_WITH_TIMEOUT(swept(before), kWaitMs);
    }
    const std::int64_t counted = view.layout_manager()->total_rows();
    QVERIFY(counted > 3000);
    view.layout_manager()->lay_out_all();
    QCOMPARE(view.layout_manager()->total_rows(), counted);
  }

  // The core's ingest functions take (text version, width, measurer
  // generation, indent stamp); with distinct values a swap is refused.
  void stampsReachTheLayoutManagerInItsOrder() {
    Fixture fixture(view_test::numbered_lines(50), true);
    QVERIFY(fixture.shown);
    TextView& view = fixture.view;
    view.set_wrap_indent_mode(editor::layout::WrapIndentMode::Same);
    view.set_wrap_indent_mode(editor::layout::WrapIndentMode::Deep);
    // Together with the two mode changes above, these edits push the stamps apart; equal stamps
    // would let a swap go unnoticed. The check below makes sure that they differ.
    for (int i = 0; i < 3; ++i) fixture.document.insert(0, "x", 0);
    const kiv_app::LayoutStamps stamps = fixture.stamps();
    QVERIFY(stamps.measurer_generation != stamps.indent_stamp && stamps.indent_stamp != stamps.text_version);
    // Width and measurer generation trade places. If the view passed the two on in the wrong
    // order, this result would be accepted and the correct one refused.
    kiv_app::LayoutStamps swapped = stamps;
    swapped.wrap_width = static_cast<float>(stamps.measurer_generation);
    swapped.measurer_generation = static_cast<std::uint64_t>(stamps.wrap_width);
    const auto& index = view.layout_manager()->index();

    editor::layout::ParagraphLayout three_rows;
    three_rows.rows.resize(3);
    view.on_layout_ready({swapped, 7, {three_rows}});
    QCOMPARE(index.row_count(7), 1);
    view.on_layout_ready({stamps, 7, {three_rows}});
    QCOMPARE(index.row_count(7), 3);

    view.on_rowcount_ready({view.sweep_generation(), swapped, 8, true, {4}});
    QCOMPARE(index.row_count(8), 1);
    view.on_rowcount_ready({view.sweep_generation(), stamps, 8, true, {4}});
    QCOMPARE(index.row_count(8), 4);
  }
};

// The Q_OBJECT class is defined in this .cpp and not in a header, so the moc output has to be
// included after it, as the last line does.
KIV_APP_TEST_MAIN(TextViewPumpTest)
#include "TextViewPumpTest.moc"
