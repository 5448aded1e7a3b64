// The file-table service's first check of a new root: set_roots until
// reconcileFinished on a generated tree of 100,000 files, beside a bare
// editor::scan_tree of the same tree in the same run. The counters give the
// ratio to the bare scan and the longest GUI-thread calls while the scan
// runs: set_roots itself and progress(), polled every millisecond.
//
// The tree is KIV_BENCH_TREE when set, otherwise a generated one that is
// removed afterwards (a few hundred files in smoke mode).
#include <benchmark/benchmark.h>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "BenchTree.h"
#include "app/services/FileTableService.h"
#include "editor/files/ScanTree.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

// 500 folders of 200 files: 100,000 files.
const kiv_bench::BenchTree& tree() {
  static const kiv_bench::BenchTree instance("file-tables", kiv_bench::smoke_mode() ? 10 : 500,
                                             kiv_bench::smoke_mode() ? 30 : 200);
  return instance;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double bare_scan_seconds(std::uint64_t* files) {
  editor::ScanProgress progress;
  std::atomic<bool> cancel{false};
  const auto start = Clock::now();
  const editor::ScanResult scanned =
      editor::scan_tree(tree().path(), editor::default_root_rules(), nullptr, 0, progress, cancel);
  const double seconds = seconds_since(start);
  if (scanned.status != editor::kScanDone || !scanned.table)
    return -1;
  *files = scanned.table->file_count();
  return seconds;
}

void BM_BareScanTree(benchmark::State& state) {
  tree();  // made before the timing starts
  std::uint64_t files = 0;
  for (auto _ : state) {
    const double seconds = bare_scan_seconds(&files);
    if (seconds < 0) {
      state.SkipWithError("scan failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["files"] = double(files);
}
BENCHMARK(BM_BareScanTree)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SetRootsToReconcileFinished(benchmark::State& state) {
  tree();
  const QString root = QString::fromStdString(tree().path().string());
  double service_seconds = 0;
  double bare_seconds = 0;
  double longest_set_roots = 0;
  double longest_progress = 0;
  std::uint64_t files = 0;
  for (auto _ : state) {
    kiv_app::FileTableService service;
    QObject window;
    QEventLoop loop;
    QObject::connect(&service, &kiv_app::FileTableService::reconcileFinished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      const auto start = Clock::now();
      benchmark::DoNotOptimize(service.progress());
      longest_progress = std::max(longest_progress, seconds_since(start));
    });

    const auto start = Clock::now();
    service.set_roots(&window, {{root, {}, {}}});
    longest_set_roots = std::max(longest_set_roots, seconds_since(start));
    poll.start();
    loop.exec();
    const double seconds = seconds_since(start);
    poll.stop();

    const auto table = service.snapshot(root).table;
    if (!table) {
      state.SkipWithError("no table");
      return;
    }
    files = table->file_count();
    state.SetIterationTime(seconds);
    service_seconds += seconds;
    const double bare = bare_scan_seconds(&files);
    if (bare < 0) {
      state.SkipWithError("bare scan failed");
      return;
    }
    bare_seconds += bare;
  }
  state.counters["files"] = double(files);
  state.counters["x_bare_scan"] = bare_seconds > 0 ? service_seconds / bare_seconds : 0;
  state.counters["set_roots_max_ms"] = longest_set_roots * 1e3;
  state.counters["progress_max_ms"] = longest_progress * 1e3;
}
BENCHMARK(BM_SetRootsToReconcileFinished)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN(QCoreApplication)
