// The text view's progressive line index and how every worker's result
// reaches the view: on the GUI thread, through its event loop.
#include "AppTest.h"

#include <QSemaphore>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <filesystem>
#include <string>

#include "PaintedText.h"
#include "TextViewTestSupport.h"
#include "ViewPumpTestSupport.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"

using kiv_app::BackgroundScheduler;
using kiv_app::LayoutWorker;
using kiv_app::LineIndexWorker;
using kiv_app::RowCountWorker;
using kiv_app::TextView;

namespace {

constexpr int kWaitMs = 60000;
constexpr std::uint64_t kMiB = 1 << 20;

}  // namespace

class TextViewLineIndexTest : public QObject {
  Q_OBJECT

 private slots:
  void aCompleteIndexReleasesMappingsBelow64MiB_data() {
    QTest::addColumn<std::uint64_t>("size");
    QTest::addColumn<bool>("mapped");
    QTest::newRow("63 MiB: owned memory") << 63 * kMiB << false;
    QTest::newRow("65 MiB: still mapped") << 65 * kMiB << true;
  }
  void aCompleteIndexReleasesMappingsBelow64MiB() {
    QFETCH(std::uint64_t, size);
    QFETCH(bool, mapped);
    QTemporaryDir temp;
    const std::string path = temp.filePath(QStringLiteral("big.log")).toStdString();
    QVERIFY(pump_test::write_sparse_file(path, editor::kEncodingPrefixBytes, size));
    editor::Document document;
    QVERIFY(document.load(std::filesystem::path(path)));
    QVERIFY(document.table().progressive());
    QVERIFY(document.table().has_mapping());

    BackgroundScheduler scheduler;
    TextView view;
    view.set_scheduler(&scheduler);
    QSignalSpy finalized(&view, &TextView::index_finalized);
    view.setDocument(&document);
    QTRY_COMPARE_WITH_TIMEOUT(finalized.count(), 1, kWaitMs);
    QVERIFY(!document.table().progressive());
    QCOMPARE(document.table().has_mapping(), mapped);
    // 1024 lines of text and the zeros after them as the last line.
    QCOMPARE(document.table().line_count(), 1025u);
    QCOMPARE(view.layout_manager()->total_rows(), 1025);
    QCOMPARE(view.number_digits(), 4);
    QCOMPARE(document.table().substr(size - 1, 1), std::string(1, '\0'));
    QCoreApplication::processEvents();
    QCOMPARE(finalized.count(), 1);
  }

  // A probe connected after the view's own connections sees each result on
  // the pool thread: had the view taken it there, the view's slot would
  // have run first. Nothing may have reached the view before its event loop
  // runs.
  void resultsReachTheViewOnlyThroughItsEventLoop() {
    std::string text = view_test::numbered_lines(20) + "\n";
    text.insert(text.find("line 11") + 7, std::string(300, 'x'));
    editor::Document wrapped;
    wrapped.replace_all(text);
    editor::Document indexed;
    indexed.replace_all(text);
    indexed.mutable_table().seed_progressive(text, 64);

    // What the probes touch outlives the views and the scheduler.
    std::atomic<int> layouts{0};
    std::atomic<int> counts{0};
    std::atomic<int> blocks{0};
    QSemaphore emitted;
    pump_test::HeldScheduler held(2);
    TextView wrapped_view;
    TextView indexed_view;
    for (TextView* view : {&wrapped_view, &indexed_view}) {
      view->set_scheduler(&held.scheduler());
      QObject::disconnect(&held.scheduler(), &BackgroundScheduler::tick, view, nullptr);
    }
    wrapped_view.set_word_wrap(true);
    wrapped_view.setDocument(&wrapped);
    QVERIFY(view_test::show_with_rows(wrapped_view, 5));
    indexed_view.setDocument(&indexed);
    QVERIFY(indexed.table().progressive());
    wrapped_view.enqueue_layout_for_range(11, 12, kiv_app::PriorityBand::Visible, 11);
    wrapped_view.enqueue_rowcount_range(11, 12, kiv_app::PriorityBand::Visible, true, 11);

    connect(
        &wrapped_view.layout_worker(), &LayoutWorker::ready, this,
        [&](const LayoutWorker::Result&) {
          ++layouts;
          emitted.release();
        },
        Qt::DirectConnection);
    connect(
        &wrapped_view.rowcount_worker(), &RowCountWorker::ready, this,
        [&](const RowCountWorker::Result& result) {
          if (result.viewport) ++counts;
          emitted.release();
        },
        Qt::DirectConnection);
    connect(
        &indexed_view.line_index_worker(), &LineIndexWorker::block_ready, this,
        [&](const LineIndexWorker::Result&) {
          ++blocks;
          emitted.release();
        },
        Qt::DirectConnection);
    const std::uint64_t block_count = indexed.table().index_block_count();
    held.release();
    // The layout, the viewport count, the sweep chunk and every block.
    QVERIFY(emitted.tryAcquire(3 + static_cast<int>(block_count), kWaitMs));
    QCOMPARE(layouts.load(), 1);
    QCOMPARE(counts.load(), 1);
    QCOMPARE(blocks.load(), static_cast<int>(block_count));
    const auto& index = wrapped_view.layout_manager()->index();
    QCOMPARE(index.row_count(11), 1);
    QVERIFY(indexed.table().progressive());

    QTRY_VERIFY_WITH_TIMEOUT(index.row_count(11) > 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!indexed.table().progressive(), kWaitMs);
  }

  // Ctrl+End while most blocks are missing lands among estimated line
  // starts; once the index is complete the view shows the real last lines
  // and the caret's line is the last one, with no further key.
  void theEndKeyWhileIndexingEndsOnTheRealEnd() {
    constexpr std::uint32_t kLines = 20'000'000;
    constexpr std::uint64_t kBlock = 1 << 20;
    // Long lines first: the blocks in at the time of the key make the
    // estimate fall short of the end.
    std::string text;
    text.reserve(std::size_t{kLines / 2} * 2 + std::size_t{kLines / 2} * 8);
    for (std::uint32_t i = 0; i < kLines / 2; ++i) text += "bbbbbbb\n";
    for (std::uint32_t i = kLines / 2; i + 1 < kLines; ++i) text += "a\n";
    text += "the last line";
    editor::Document document;
    document.replace_all(text);
    document.mutable_table().seed_progressive(text, kBlock);
    const std::uint64_t epoch = document.table().version();
    const std::uint64_t blocks = document.table().index_block_count();
    // No scheduler: the test hands the blocks in, slowly, through the
    // view's own slot.
    TextView view;
    const auto feed = [&](std::uint64_t block) {
      const std::uint64_t start = block * kBlock;
      const std::string_view bytes(text.data() + start, std::min<std::uint64_t>(kBlock, text.size() - start));
      view.on_index_block(LineIndexWorker::Result{epoch, block, editor::scan_block(bytes), block + 1 == blocks});
    };
    // The first block is in before the file shows, as a load leaves it.
    document.ingest_index_block(0, editor::scan_block(std::string_view(text).substr(0, kBlock)), epoch);
    view.setDocument(&document);
    constexpr int kRows = 10;
    QVERIFY(view_test::show_with_rows(view, kRows));
    for (std::uint64_t block = 1; block < blocks / 2; ++block) feed(block);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view.carets().primary().position, document.table().size());
    QVERIFY(document.table().line_at(document.table().size()) + 1 != kLines);  // an estimate

    std::vector<std::uint32_t> reported;  // the caret's line at each caretMoved
    connect(&view, &TextView::caretMoved, this,
            [&] { reported.push_back(document.table().line_at(view.carets().primary().position) + 1); });
    for (std::uint64_t block = blocks / 2; block < blocks; ++block) {
      feed(block);
      QCoreApplication::processEvents();
    }
    QVERIFY(!document.table().progressive());
    QVERIFY(!reported.empty());
    QCOMPARE(reported.back(), kLines);
    const int top = view.verticalScrollBar()->value();
    const std::int64_t last_row = view.layout_manager()->total_rows() - 1;
    QVERIFY2(top <= last_row && last_row < top + kRows, qPrintable(QString::number(top)));
    const std::vector<painted_text::Run> runs = painted_text::of(*view.viewport());
    const int baseline = static_cast<int>(last_row - top) * view.line_height() + view.ascent();
    QCOMPARE(painted_text::row(runs, baseline, view.gutter_width()), QStringLiteral("the last line"));
    QCOMPARE(painted_text::row(runs, baseline, 0).left(8), QString::number(kLines));
  }
};

KIV_APP_TEST_MAIN(TextViewLineIndexTest)
#include "TextViewLineIndexTest.moc"
