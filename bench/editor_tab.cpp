// Opening and saving large files in an editor tab.
//
// Input: the files named by KIV_BENCH_HUGE_LOG and KIV_BENCH_LARGE_LOG
// (BenchSupport.h), or generated log lines of about
// 70 bytes: 2 GiB and 100 MB (6 MiB and 5 MiB in smoke mode). Both are read
// once first, so every run finds them in the page cache.
//   BM_LoadUntilPaint/big|medium  a fresh shown tab's load_file of the file, then
//                             one synchronous repaint of the tab: what the
//                             GUI thread does before the user sees the text.
//                             The line index goes on in the background and
//                             is not waited for. Goal: under 100 ms for both.
//   BM_SaveAfterOneEdit       save_as of the big document to a new file after
//                             one inserted character (the edit, which
//                             completes the line index, is not timed), until
//                             the file is written, synced and renamed into
//                             place, with the bytes per second, the growth
//                             of the peak resident memory during the save
//                             and the longest stall of the event loop
//                             meanwhile (longest_stall_ms; goal: under
//                             16 ms, as the save runs on a worker).
//   BM_CpYardstick            cp of the same file to a new file in the same
//                             run, the throughput to compare with (goal:
//                             the save within 1.2x of it).
//   BM_CpSyncYardstick        cp and then sync of the copy: the same bytes
//                             on disk as durably as a save puts them.
// By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "LoopStalls.h"
#include "app/editor/EditorWidget.h"
#include "editor/plugins/PluginManager.h"

namespace {

constexpr std::uint64_t kBigSize = 2ull << 30;
constexpr std::uint64_t kBigSmokeSize = 6ull << 20;
constexpr std::uint64_t kMediumSize = 100'000'000;
constexpr std::uint64_t kMediumSmokeSize = 5ull << 20;

editor::PluginManager& plugins() {
  static editor::PluginManager manager;
  return manager;
}

kiv_bench::LogLinesFile& big_file() {
  static kiv_bench::LogLinesFile file("editor-tab-big", kBigSize, kBigSmokeSize);
  return file;
}

kiv_bench::LogLinesFile& medium_file() {
  static kiv_bench::LogLinesFile file("editor-tab-medium", kMediumSize, kMediumSmokeSize);
  return file;
}

kiv_bench::BenchFolder& out_folder() {
  static kiv_bench::BenchFolder folder("editor-tab");
  return folder;
}

void load_until_paint(benchmark::State& state, kiv_bench::LogLinesFile& file) {
  for (auto _ : state) {
    auto tab = std::make_unique<kiv_app::EditorWidget>(plugins(), nullptr);
    tab->resize(1000, 700);
    tab->show();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = tab->load_file(file.path());
    tab->repaint();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!loaded) state.SkipWithError("load_file failed");
    // Destroying the tab drains its background indexing: not timed.
  }
  state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
}

void BM_LoadUntilPaint(benchmark::State& state, kiv_bench::LogLinesFile& (*file)()) { load_until_paint(state, file()); }
BENCHMARK_CAPTURE(BM_LoadUntilPaint, big, &big_file)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadUntilPaint, medium, &medium_file)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveAfterOneEdit(benchmark::State& state) {
  kiv_app::EditorWidget tab(plugins(), nullptr);
  if (!tab.load_file(big_file().path())) {
    state.SkipWithError("load_file failed");
    return;
  }
  tab.document()->insert(tab.document()->table().size() / 2, "x", 1);
  // The line index's blocks still queued for the tab are dropped now, not
  // in the first save's stall.
  QApplication::processEvents();
  const std::filesystem::path target = out_folder().dir / "saved.txt";
  double peak_growth = 0;
  double longest_stall = 0;
  for (auto _ : state) {
    const std::uint64_t peak_before = kiv_bench::peak_rss_bytes();
    kiv_bench::LoopStalls loop;
    loop.start();
    const auto start = std::chrono::steady_clock::now();
    // Waits for the worker with the event loop running.
    const bool saved = tab.save_as(target);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    longest_stall = std::max(longest_stall, loop.longest_ms());
    if (!saved) state.SkipWithError("save_as failed");
    peak_growth = std::max(peak_growth, static_cast<double>(kiv_bench::peak_rss_bytes() - peak_before));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tab.document()->table().size()));
  state.counters["peak_rss_growth_MB"] = peak_growth / 1e6;
  state.counters["longest_stall_ms"] = longest_stall;
}
BENCHMARK(BM_SaveAfterOneEdit)->UseManualTime()->Unit(benchmark::kMillisecond);

// `cp` of the big file to a new file, and `then` (a command on the copy, or
// nothing) in the same timing.
void copy_yardstick(benchmark::State& state, const std::string& then) {
  const std::string target = (out_folder().dir / "copied.txt").string();
  std::string command = "cp '" + big_file().path() + "' '" + target + "'";
  if (!then.empty()) command += " && " + then + " '" + target + "'";
  for (auto _ : state) {
    const double seconds = kiv_bench::best_wall_seconds("cp", command, 1);
    if (seconds < 0) {
      state.SkipWithError("cp is not available");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * big_file().size()));
}

void BM_CpYardstick(benchmark::State& state) { copy_yardstick(state, {}); }
BENCHMARK(BM_CpYardstick)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CpSyncYardstick(benchmark::State& state) { copy_yardstick(state, "sync"); }
BENCHMARK(BM_CpSyncYardstick)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN(QApplication)
