// The text view's background workers on their own: what the layout and
// row-count task bodies shape with, and the line-index job's scan order,
// results and cancelling.
#include "AppTest.h"
#include "Gate.h"
#include "LayoutTestFonts.h"

#include <QSemaphore>
#include <QThread>

#include <mutex>
#include <string>
#include <vector>

#include "app/layout/BackgroundScheduler.h"
#include "app/layout/FontTraits.h"
#include "app/layout/LayoutWorker.h"
#include "app/layout/LineIndexWorker.h"
#include "app/layout/QtParagraphShaper.h"
#include "app/layout/QtWidthMeasurer.h"
#include "app/layout/RowCountWorker.h"
#include "editor/layout/Columns.h"
#include "editor/layout/Wrap.h"

using editor::layout::ParagraphLayout;
using editor::layout::WrapIndentMode;
using kiv_app::BackgroundScheduler;
using kiv_app::LayoutWorker;
using kiv_app::LineIndexWorker;
using kiv_app::RowCountWorker;

namespace {

// Upper bound for each semaphore wait: a job that never delivers fails the test instead of hanging
// it.
constexpr int kWaitMs = 20000;
constexpr float kWidth = 300.f;

// Each row's byte range and boundary x positions.
struct Rows {
  std::vector<std::uint64_t> starts;
  std::vector<std::vector<float>> xs;
  // Compares the floats exactly. Expected and actual rows should come from the same computation,
  // and even a kerning shift of a fraction of a pixel has to count as a difference.
  friend bool operator==(const Rows&, const Rows&) = default;
};

Rows rows_of(const ParagraphLayout& layout) {
  Rows rows;
  for (const auto& row : layout.rows) {
    rows.starts.push_back(row.start);
    rows.xs.push_back(row.xs);
  }
  return rows;
}

// Returns exactly `bytes` bytes, cutting the last piece short if needed, because the fixtures at
// the shaping limit depend on the exact length. `piece` must not be empty, or the loop would not
// end.
std::string repeated(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  text.resize(bytes);
  return text;
}

// The rows and row count of `line` through Qt's shaper, or in the cells the
// layout manager lays long lines out in (no rows: it takes no layout for
// them), with the font a task builds for `ligatures`.
struct Expected {
  Rows rows;
  int row_count;
};

enum class Path { Qt, Cells };

Expected expected_by(Path path, const std::string& line, QFont font, bool ligatures, WrapIndentMode mode) {
  // The font came in by value, so expected_by() can be called again with the same font and the
  // other setting.
  if (!ligatures) kiv_app::disable_ligatures(font);
  if (path == Path::Cells) {
    const kiv_app::QtWidthMeasurer measurer(font);
    // The tab width of 4, here and in the shaper below, repeats the 4 in the test's
    // ShapingSettings. Changing one without the others makes the expected rows wrong.
    const std::uint64_t cells = editor::layout::tally_bytes(line, 0, line.size()).cells_with_tabs(4);
    const float indent = editor::layout::wrap_indent_px(line, kWidth, measurer.space_advance(), 4, mode);
    const editor::layout::CellRows rows =
        editor::layout::cell_rows(kWidth, editor::layout::long_paragraph_cell_width(measurer), indent);
    // One row starting at byte 0 with no boundaries is what lay_out() must hand back for a line
    // too long to shape. The real row count is found separately from the cells.
    return {Rows{{0}, {{}}}, static_cast<int>(rows.rows_for(cells))};
  }
  kiv_app::QtParagraphShaper shaper(font, 4, false);
  return {rows_of(shaper.layout(line, kWidth, mode)), shaper.line_count(line, kWidth, mode)};
}

// Everything a worker emitted, recorded on the emitting thread.
template <class Result>
class Recorder {
 public:
  // Runs on whichever thread emits, while the test thread reads through results(), hence the lock
  // on both sides.
  void add(const Result& result) {
    std::lock_guard lock(mutex_);
    results_.push_back(result);
  }
  // Returns a copy, so the caller can walk the results without holding the lock.
  std::vector<Result> results() const {
    std::lock_guard lock(mutex_);
    return results_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Result> results_;
};

}  // namespace

class LayoutWorkersTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const QString missing = layout_test::missing_families();
    if (!missing.isEmpty()) QSKIP(qPrintable(QStringLiteral("fonts missing: ") + missing));
  }

  // Kerning ("AV") is applied by Qt's shaper and not in cells, and
  // ligatures ("fi") change Qt's boundaries, so each choice shows in the xs.
  void tasksShapeShortLinesWithQtAndCountLongOnesInCells_data() {
    QTest::addColumn<std::string>("line");
    QTest::addColumn<bool>("ligatures");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("cells");
    QTest::newRow("empty") << std::string() << true << 0 << false;
    QTest::newRow("kerned words") << repeated("AVA To Wa ", 200) << true << 0 << false;
    QTest::newRow("ligatures off") << repeated("office fifty ", 120) << false << 0 << false;
    // A line of exactly kMaxShapedParagraphBytes still goes to Qt's shaper, and one more byte
    // switches it to cells. The two rows hold both sides of that limit.
    QTest::newRow("at the shaping limit") << repeated("AV ", kiv_app::kMaxShapedParagraphBytes) << true << 1 << false;
    QTest::newRow("one byte beyond") << repeated("AV ", kiv_app::kMaxShapedParagraphBytes + 1) << true << 1 << true;
  }
  void tasksShapeShortLinesWithQtAndCountLongOnesInCells() {
    QFETCH(std::string, line);
    QFETCH(bool, ligatures);
    QFETCH(int, mode);
    QFETCH(bool, cells);
    const QFont font = layout_test::font_of(layout_test::kSansFamily);
    const auto indent = static_cast<WrapIndentMode>(mode);
    // The values differ from one another, so a task that mixed up two stamps would fail the checks
    // below.
    const kiv_app::LayoutStamps stamps{7, 3, kWidth, 2};
    // The font string is taken before ligatures are touched, so the task has to apply the
    // `ligatures` flag itself, as expected_by() does.
    const kiv_app::ShapingSettings shaping{font.toString(), 4, ligatures, false, indent};
    // The cancel flag: false lets both tasks run to their end.
    const std::atomic<bool> running{false};
    const Path path = cells ? Path::Cells : Path::Qt;
    const Expected expected = expected_by(path, line, font, ligatures, indent);
    // An empty line has no glyphs to kern, so it is not asked to tell the two paths apart.
    if (!line.empty()) {
      const Expected other = expected_by(cells ? Path::Qt : Path::Cells, line, font, ligatures, indent);
      // In the cells case the expected rows are just a placeholder, so the row count has to differ
      // too, or counting with Qt by mistake would go unnoticed.
      QVERIFY2(!(other.rows == expected.rows) && (!cells || other.row_count != expected.row_count),
               "the fixture does not tell Qt's shaper from cells");
    }
    if (!ligatures) {
      QVERIFY2(!(expected_by(path, line, font, true, indent).rows == expected.rows),
               "the fixture does not show ligatures");
    }

    const std::optional<LayoutWorker::Result> laid_out =
        LayoutWorker::lay_out({stamps, shaping, 40, {}, 40, {line, "x"}}, running);
    QVERIFY(laid_out);
    QCOMPARE(laid_out->first_line, 40u);
    QCOMPARE(laid_out->stamps.text_version, 7u);
    QCOMPARE(laid_out->stamps.measurer_generation, 3u);
    QCOMPARE(laid_out->stamps.wrap_width, kWidth);
    QCOMPARE(laid_out->stamps.indent_stamp, 2u);
    QCOMPARE(laid_out->layouts.size(), 2u);
    QVERIFY(rows_of(laid_out->layouts[0]) == expected.rows);

    const std::optional<RowCountWorker::Result> counted =
        RowCountWorker::count({9, stamps, shaping, 40, {}, 40, true, {line, "x"}}, running);
    QVERIFY(counted);
    QCOMPARE(counted->sweep_generation, 9u);
    QCOMPARE(counted->first_line, 40u);
    QVERIFY(counted->viewport);
    // The short "x" takes one row, which shows that the counts come back per line and in the order
    // of the lines.
    QCOMPARE(counted->row_counts, (std::vector<int>{expected.row_count, 1}));
  }

  void aCancelledTaskGivesNothing() {
    // Set before the call, so both tasks must return an empty optional and not a partial result.
    const std::atomic<bool> cancelled{true};
    const kiv_app::ShapingSettings shaping{layout_test::font_of(layout_test::kMonoFamily).toString(), 4, true,
                                           false, WrapIndentMode::None};
    QVERIFY(!LayoutWorker::lay_out({{}, shaping, 0, {}, 0, {"a"}}, cancelled));
    QVERIFY(!RowCountWorker::count({0, {}, shaping, 0, {}, 0, false, {"a"}}, cancelled));
  }

  void scanOrderSpreadsOutFromTheHint_data() {
    using Order = std::vector<std::uint64_t>;
    QTest::addColumn<std::uint64_t>("blocks");
    QTest::addColumn<std::uint64_t>("hint");
    QTest::addColumn<Order>("order");
    // From 7 the order alternates above and below: 8, 6, 9, 5. Block 9 is the last one above, so
    // the rest runs straight down from 4 to 0.
    QTest::newRow("hint 7 of 10") << std::uint64_t{10} << std::uint64_t{7} << Order{7, 8, 6, 9, 5, 4, 3, 2, 1, 0};
    // A hint past the end is clamped to the last block, here 9, which leaves just the way down.
    QTest::newRow("hint 20 is the last block") << std::uint64_t{10} << std::uint64_t{20}
                                               << Order{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    QTest::newRow("hint 0") << std::uint64_t{4} << std::uint64_t{0} << Order{0, 1, 2, 3};
    QTest::newRow("one block") << std::uint64_t{1} << std::uint64_t{5} << Order{0};
    QTest::newRow("no blocks") << std::uint64_t{0} << std::uint64_t{0} << Order{};
  }
  void scanOrderSpreadsOutFromTheHint() {
    QFETCH(std::uint64_t, blocks);
    QFETCH(std::uint64_t, hint);
    QFETCH(std::vector<std::uint64_t>, order);
    QCOMPARE(LineIndexWorker::scan_order(blocks, hint), order);
  }

  void indexJobDeliversEveryBlockInScanOrderOnAPoolThread() {
    // Ten blocks of 64 bytes, the last one short, with newlines at known places.
    std::string bytes;
    // Line lengths cycle through 0 to 6 bytes plus a newline, 28 bytes a cycle. As 28 does not
    // divide 64, neighbouring blocks have their newlines at different offsets, and a result filed
    // under the neighbour's number shows.
    for (int i = 0; bytes.size() < 9 * 64 + 10; ++i) bytes += std::string(static_cast<std::size_t>(i % 7), 'x') + '\n';
    bytes.resize(9 * 64 + 10);
    BackgroundScheduler scheduler(2, nullptr);
    LineIndexWorker worker;
    worker.set_scheduler(&scheduler);
    Recorder<LineIndexWorker::Result> recorder;
    std::atomic<bool> on_gui_thread{false};
    QSemaphore last;
    // A direct connection runs the lambda on the emitting thread, which is what on_gui_thread
    // examines. A queued one would wait for this thread's event loop, which does not turn while
    // tryAcquire() blocks.
    connect(
        &worker, &LineIndexWorker::block_ready, this,
        [&](const LineIndexWorker::Result& result) {
          if (QThread::currentThread() == qApp->thread()) on_gui_thread = true;
          recorder.add(result);
          if (result.last) last.release();
        },
        Qt::DirectConnection);
    // The job gets a bare pointer and a size, so `bytes` has to stay alive and unchanged until the
    // job is over.
    worker.start({42, bytes.data(), bytes.size(), 64, 7});
    QVERIFY(last.tryAcquire(1, kWaitMs));
    // Comes before the results are read and before the locals that the lambda captures by
    // reference go out of scope.
    worker.cancel_and_drain();

    const std::vector<LineIndexWorker::Result> results = recorder.results();
    std::vector<std::uint64_t> order;
    for (const LineIndexWorker::Result& result : results) {
      order.push_back(result.block);
      QCOMPARE(result.epoch, 42u);
      // With hint 7 the scan ends at block 0, so that block alone may carry the `last` mark.
      QCOMPARE(result.last, result.block == 0);
      // substr() stops at the end of the text: block 9 starts at byte 576 and gets the remaining
      // 10 bytes. The offsets compared next count from the start of the block.
      const std::string_view block = std::string_view(bytes).substr(result.block * 64, 64);
      QCOMPARE(result.newlines.offsets, editor::scan_block(block).offsets);
    }
    QCOMPARE(order, (std::vector<std::uint64_t>{7, 8, 6, 9, 5, 4, 3, 2, 1, 0}));
    QVERIFY(!on_gui_thread);
  }

  void aNewJobStopsTheRunningOneBetweenBlocks() {
    const std::string bytes(64 * 100, '\n');
    BackgroundScheduler scheduler(2, nullptr);
    LineIndexWorker worker;
    worker.set_scheduler(&scheduler);
    kiv_app_test::Gate gate;
    QSemaphore first_block, second_job_done;
    Recorder<LineIndexWorker::Result> recorder;
    connect(
        &worker, &LineIndexWorker::block_ready, this,
        [&](const LineIndexWorker::Result& result) {
          recorder.add(result);
          // Hint 0 makes block 0 the first one scanned. The lambda runs inside the emission, so
          // waiting at the gate holds the first job between blocks 0 and 1.
          if (result.epoch == 1 && result.block == 0) {
            first_block.release();
            gate.wait();
          }
          if (result.epoch == 2 && result.last) second_job_done.release();
        },
        Qt::DirectConnection);
    worker.start({1, bytes.data(), bytes.size(), 64, 0});
    QVERIFY(first_block.tryAcquire(1, kWaitMs));
    // Has to return while the first job is still held, since the gate opens only afterwards. The
    // first job must also be marked as cancelled by then, or it would go on to block 1.
    worker.start({2, bytes.data(), bytes.size(), 64, 0});
    gate.open();
    QVERIFY(second_job_done.tryAcquire(1, kWaitMs));
    worker.cancel_and_drain();

    int first_job_blocks = 0;
    int second_job_blocks = 0;
    for (const LineIndexWorker::Result& result : recorder.results()) (result.epoch == 1 ? first_job_blocks : second_job_blocks)++;
    // Block 0 was delivered before the second start(), and nothing of the first job may follow it.
    // The second job still covers all 100 blocks.
    QCOMPARE(first_job_blocks, 1);
    QCOMPARE(second_job_blocks, 100);
  }
};

KIV_APP_TEST_MAIN(LayoutWorkersTest)
#include "LayoutWorkersTest.moc"
