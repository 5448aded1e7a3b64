// The text view's background work on large files.
//
// Input: the files named by KIV_BENCH_HUGE_LOG and KIV_BENCH_LARGE_LOG
// (BenchSupport.h), or generated log lines of about
// 70 bytes: 2 GiB for the line index, 100 MB for the row counts (6 MiB and
// 5 MiB in smoke mode, still memory-mapped and progressively indexed).
//   BM_LineIndexThroughWorker  load, then index the whole file through a
//                              LineIndexWorker on a scheduler, every block
//                              delivered to a bound text view on this (the
//                              GUI) thread; reports bytes per second and
//                              the longest time the view spent on one block
//                              (gui_block_ms) and on the final block, which
//                              rebuilds the row index (gui_final_ms), and
//                              all blocks together (gui_total_ms)
//   BM_FullIndexOneThreadCore  the core's index on one thread: load, then
//                              scan and ingest every block here, the
//                              yardstick
//   BM_RowCountSweep/N         with soft wrap on, the view's row-count sweep
//                              over the whole (fully indexed) 100 MB file on
//                              a scheduler of N threads, until every line's
//                              rows are counted; index_ms: the core's line
//                              index of the same file on one thread, in the
//                              same run (goal: the sweep on 8 threads under
//                              1 s and within 2x of index_ms)
//   BM_ScrollTick              one viewport tick after a scroll step, while
//                              the sweep runs; the steps walk the document
//                              top to bottom in 200 jumps, the results of
//                              the previous step delivered in between
//                              (max_tick_ms: the longest tick;
//                              max_tick_cpu_ms: the most CPU time one took)
// Goals: the core's throughput and under 2 ms per block on the GUI thread;
// a sweep that scales with the threads; ticks under 4 ms.
// By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "BlockIndex.h"
#include "app/layout/BackgroundScheduler.h"
#include "app/layout/LineIndexWorker.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"
#include "editor/text/BufferLineIndex.h"

namespace {

constexpr std::uint64_t kIndexSize = 2ull << 30;
constexpr std::uint64_t kIndexSmokeSize = 6ull << 20;
constexpr std::uint64_t kSweepSize = 100'000'000;
constexpr std::uint64_t kSweepSmokeSize = 5ull << 20;
constexpr int kScrollSteps = 200;
constexpr int kStepPauseMs = 20;
constexpr int kViewWidth = 600;  // most lines wrap once
constexpr int kViewHeight = 800;

const kiv_bench::LogLinesFile& index_input() {
  static const kiv_bench::LogLinesFile file("background-layout-index", kIndexSize, kIndexSmokeSize);
  return file;
}

const kiv_bench::LogLinesFile& sweep_input() {
  static const kiv_bench::LogLinesFile file("background-layout-sweep", kSweepSize, kSweepSmokeSize);
  return file;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs the event loop until `done` holds.
template <class Done>
void run_events_until(Done&& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_LineIndexThroughWorker(benchmark::State& state) {
  const kiv_bench::LogLinesFile& file = index_input();
  double longest_block = 0;
  double final_block = 0;
  double gui_total = 0;
  for (auto _ : state) {
    editor::Document document;
    if (!document.load(file.path()) || !document.table().progressive()) {
      state.SkipWithError("cannot load the input file progressively");
      return;
    }
    // The view has no scheduler, so it starts no job of its own.
    kiv_app::TextView view;
    view.resize(kViewWidth, kViewHeight);
    view.setDocument(&document);
    kiv_app::BackgroundScheduler scheduler;
    kiv_app::LineIndexWorker worker;
    worker.set_scheduler(&scheduler);
    bool finalized = false;
    QObject::connect(&view, &kiv_app::TextView::index_finalized, [&finalized] { finalized = true; });
    QObject::connect(
        &worker, &kiv_app::LineIndexWorker::block_ready, &view,
        [&](const kiv_app::LineIndexWorker::Result& result) {
          const auto start = std::chrono::steady_clock::now();
          view.on_index_block(result);
          const double spent = milliseconds_since(start);
          gui_total += spent;
          if (finalized) {
            final_block = std::max(final_block, spent);
          } else {
            longest_block = std::max(longest_block, spent);
          }
        },
        Qt::QueuedConnection);
    const editor::PieceTable& table = document.table();
    const auto start = std::chrono::steady_clock::now();
    worker.start({table.version(), table.original_data(), table.progressive_size(), table.index_block_size(), 0});
    run_events_until([&] { return finalized; });
    state.SetIterationTime(milliseconds_since(start) / 1000.0);
    worker.cancel_and_drain();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["gui_block_ms"] = longest_block;
  state.counters["gui_final_ms"] = final_block;
  state.counters["gui_total_ms"] = gui_total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LineIndexThroughWorker)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FullIndexOneThreadCore(benchmark::State& state) {
  const kiv_bench::LogLinesFile& file = index_input();
  for (auto _ : state) {
    editor::PieceTable table;
    if (!table.load_from_file(file.path(), editor::kMapThreshold)) {
      state.SkipWithError("cannot load the input file");
      return;
    }
    kiv_bench::ingest_every_block(table, [&table](std::uint64_t block, const editor::BlockNewlines& newlines,
                                                  std::uint64_t version) {
      table.ingest_block_from_worker(block, newlines, version);
    });
    benchmark::DoNotOptimize(table.line_count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_FullIndexOneThreadCore)->Unit(benchmark::kMillisecond);

// A fully indexed document of the sweep input.
struct SweepDocument {
  SweepDocument() {
    loaded = document.load(sweep_input().path());
    if (loaded) kiv_bench::index_completely(document);
  }
  editor::Document document;
  bool loaded = false;
};

SweepDocument& sweep_document() {
  static SweepDocument loaded;
  return loaded;
}

// A shown view with soft wrap on, bound to the sweep document.
std::unique_ptr<kiv_app::TextView> wrapped_view(kiv_app::BackgroundScheduler& scheduler) {
  auto view = std::make_unique<kiv_app::TextView>();
  view->set_scheduler(&scheduler);
  view->set_word_wrap(true);
  view->resize(kViewWidth, kViewHeight);
  view->show();
  view->setDocument(&sweep_document().document);
  return view;
}

void BM_RowCountSweep(benchmark::State& state) {
  SweepDocument& input = sweep_document();
  if (!input.loaded || input.document.table().progressive() ||
      input.document.mode() != editor::DocumentMode::LargeText) {
    state.SkipWithError("cannot load and index the input file as a large text");
    return;
  }
  const std::uint32_t lines = input.document.table().line_count();
  std::int64_t rows = 0;
  const auto index_start = std::chrono::steady_clock::now();
  {
    editor::PieceTable table;
    if (table.load_from_file(sweep_input().path(), editor::kMapThreshold)) {
      kiv_bench::ingest_every_block(table, [&table](std::uint64_t block, const editor::BlockNewlines& newlines,
                                                    std::uint64_t version) {
        table.ingest_block_from_worker(block, newlines, version);
      });
    }
  }
  state.counters["index_ms"] = milliseconds_since(index_start);
  for (auto _ : state) {
    kiv_app::BackgroundScheduler scheduler(static_cast<int>(state.range(0)), nullptr);
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<kiv_app::TextView> view = wrapped_view(scheduler);
    run_events_until([&] { return view->sweep_cursor() >= lines; });
    state.SetIterationTime(milliseconds_since(start) / 1000.0);
    rows = view->layout_manager()->total_rows();
  }
  state.counters["lines"] = lines;
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.document.table().size()));
}
BENCHMARK(BM_RowCountSweep)->Arg(1)->Arg(2)->Arg(8)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScrollTick(benchmark::State& state) {
  SweepDocument& input = sweep_document();
  if (!input.loaded || input.document.table().progressive()) {
    state.SkipWithError("cannot load and index the input file");
    return;
  }
  kiv_app::BackgroundScheduler scheduler;
  const std::unique_ptr<kiv_app::TextView> view = wrapped_view(scheduler);
  QScrollBar* bar = view->verticalScrollBar();
  double longest = 0;
  double longest_cpu = 0;
  int step = 0;
  for (auto _ : state) {
    bar->setValue(static_cast<int>(std::int64_t{bar->maximum()} * (step++ % kScrollSteps) / kScrollSteps));
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = kiv_bench::thread_cpu_ms();
    view->on_viewport_tick();
    const double spent = milliseconds_since(start);
    longest_cpu = std::max(longest_cpu, kiv_bench::thread_cpu_ms() - cpu_start);
    state.SetIterationTime(spent / 1000.0);
    longest = std::max(longest, spent);
    // The results of this step arrive before the next one.
    QEventLoop pause;
    QTimer::singleShot(kStepPauseMs, &pause, &QEventLoop::quit);
    pause.exec();
  }
  state.counters["max_tick_ms"] = longest;
  state.counters["max_tick_cpu_ms"] = longest_cpu;
}
BENCHMARK(BM_ScrollTick)->UseManualTime()->Iterations(kScrollSteps)->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN(QApplication)
