// The recovery keeper's pause on the GUI thread.
//
// Input: the file named by KIV_BENCH_LARGE_LOG (the 500 MB one), or
// generated log lines of about 70 bytes: 500 MB and 1 MB (5 MiB and 1 MB in smoke mode), opened in an
// editor tab whose fingerprint of the file on disk is done before timing.
//   BM_PauseAfterOneByte/big|small  the keeper's pause after a 1-byte edit:
//                             the capture (a snapshot diff against the
//                             saved text) and handing the record to the
//                             keeper's pool. The edit and the write on the
//                             pool are not timed. The small file is the
//                             yardstick: the cost should follow the size of
//                             the change, not of the file. Goal: under 2 ms
//                             for both.
// By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdint>
#include <memory>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/editor/EditorWidget.h"
#include "app/session/RecoveryKeeper.h"
#include "editor/plugins/PluginManager.h"

namespace {

constexpr std::uint64_t kBigSize = 500'000'000;
constexpr std::uint64_t kBigSmokeSize = 5ull << 20;
constexpr std::uint64_t kSmallSize = 1'000'000;
constexpr int kBaseWaitMs = 60'000;

editor::PluginManager& plugins() {
  static editor::PluginManager manager;
  return manager;
}

kiv_bench::LogLinesFile& big_file() {
  static kiv_bench::LogLinesFile file("recovery-big", kBigSize, kBigSmokeSize);
  return file;
}

kiv_bench::LogLinesFile& small_file() {
  static kiv_bench::LogLinesFile file("recovery-small", kSmallSize, kSmallSize);
  return file;
}

void BM_PauseAfterOneByte(benchmark::State& state, kiv_bench::LogLinesFile& (*file)()) {
  kiv_app::EditorWidget tab(plugins(), nullptr);
  if (!tab.load_file(file().path())) {
    state.SkipWithError("load_file failed");
    return;
  }
  QElapsedTimer waited;
  waited.start();
  while (!tab.base_fingerprint() && waited.elapsed() < kBaseWaitMs) QApplication::processEvents();
  if (!tab.base_fingerprint()) {
    state.SkipWithError("no fingerprint of the file");
    return;
  }
  kiv_app::RecoveryKeeper keeper([](const kiv_app::DocumentTab*) { return QString(); },
                                 [](const QString&) { return true; });
  keeper.watch(&tab);
  std::uint64_t offset = tab.document()->table().size() / 2;
  for (auto _ : state) {
    tab.document()->insert(offset++, "x", 0);
    const auto start = std::chrono::steady_clock::now();
    // The keeper's pause runs at once on a tab's dirtyChanged(false), the
    // same step its timer runs after 1.5 s without edits.
    emit tab.dirtyChanged(false);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    keeper.wait_for_writes();
  }
  if (keeper.file_of(&tab).isEmpty()) state.SkipWithError("no record written");
  keeper.release(&tab, kiv_app::RecoveryKeeper::DeleteFile);
  keeper.wait_for_writes();
  state.counters["MB"] = static_cast<double>(file().size()) / 1e6;
}
BENCHMARK_CAPTURE(BM_PauseAfterOneByte, big, &big_file)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PauseAfterOneByte, small, &small_file)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN(QApplication)
