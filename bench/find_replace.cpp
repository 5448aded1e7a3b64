// Find and replace in an editor tab, on the GUI thread.
//
// Input: generated files in the temporary folder, read once first so every
// run finds them in the page cache (smoke mode: small ones).
//   BM_SearchNormal           perform_search of a 3.9 MB Normal document
//                             with 243,750 hits (capped at 100,000). Goal:
//                             under 50 ms.
//   BM_ScanYardstick/normal   memmem counting the same needle in a copy of
//                             the same bytes: the floor of any scan.
//   BM_ViewRefresh            the view-scoped refresh of a 500 MB document
//                             (about 430 hits around the view) after a
//                             scroll to a different place each time (the
//                             scroll is not timed). Goal: under 10 ms.
//   BM_ScanYardstick/window   memmem counting the hits in a copy of one
//                             refresh's window.
//   BM_FindNearNoMatch        find_near from the start of a 16 MiB document
//                             without a match: the 8 MiB budget and the
//                             window that crosses it. Goal: under 10 ms.
//   BM_ScanYardstick/budget   memmem over a copy of the bytes it scans.
//   BM_ReplaceAll             Replace All of 1,000,000 matches in a 100 MB
//                             document, the event loop run until the walk
//                             over the large document is done and the text
//                             replaced (undone after each run, not timed),
//                             with the replacements made and the undo steps
//                             it took. Goal: under 2 s, one step.
//   BM_SedYardstick           sed replacing the same needle in the same file
//                             in the same run.
// By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/editor/EditorWidget.h"
#include "app/find/FindBar.h"
#include "app/view/TextView.h"
#include "editor/plugins/PluginManager.h"

namespace {

constexpr char kNeedle[] = "needle";
// Once on every generated log line.
constexpr char kLogNeedle[] = "INFO";

editor::PluginManager& plugins() {
  static editor::PluginManager manager;
  return manager;
}

kiv_bench::BenchFolder& folder() {
  static kiv_bench::BenchFolder dir("find-replace");
  return dir;
}

// A file of `size` bytes made of `line` repeated (cut at the end); empty
// when it could not be written whole (a full disk).
std::string repeated_line_file(const std::string& name, const std::string& line, std::uint64_t size) {
  const std::string path = (folder().dir / name).string();
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += line;
  for (std::uint64_t written = 0; written < size;) {
    const std::uint64_t take = std::min<std::uint64_t>(chunk.size(), size - written);
    out.write(chunk.data(), static_cast<std::streamsize>(take));
    written += take;
  }
  out.close();
  std::error_code error;
  if (!out || std::filesystem::file_size(path, error) != size || error) return {};
  kiv_bench::warm_page_cache(path);
  return path;
}

// 32-byte lines with two hits each: 243,750 hits in 3.9 MB.
const std::string& normal_file() {
  static const std::string path = repeated_line_file(
      "normal.txt", "the needle and the other needle\n", kiv_bench::input_size(3'900'000, 200'000));
  return path;
}

// 100-byte lines with one hit each: 1,000,000 in 100 MB.
const std::string& replace_file() {
  static const std::string path = [] {
    std::string line = "2026-12-21 17:00:00 INFO a needle in a line of a hundred bytes ";
    line.resize(99, 'x');
    return repeated_line_file("replace.txt", line + '\n', kiv_bench::input_size(100'000'000, 1'000'000));
  }();
  return path;
}

kiv_bench::LogLinesFile& big_file() {
  static kiv_bench::LogLinesFile file("find-replace-big", 500'000'000, 6ull << 20);
  return file;
}

kiv_bench::LogLinesFile& no_match_file() {
  // Its text must not hold the needle: never a file of the user's.
  static kiv_bench::LogLinesFile file("find-replace-nomatch", 16ull << 20, 10ull << 20, true);
  return file;
}

// A shown tab with `path` loaded and the find bar open on `needle`; null
// without the file.
std::unique_ptr<kiv_app::EditorWidget> open_tab(const std::string& path, const char* needle) {
  if (path.empty()) return nullptr;
  auto tab = std::make_unique<kiv_app::EditorWidget>(plugins(), nullptr);
  tab->resize(1000, 700);
  tab->show();
  QApplication::processEvents();
  if (!tab->load_file(path)) return nullptr;
  tab->find_and_highlight(needle);
  QApplication::processEvents();
  return tab;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::uint64_t memmem_count(const std::string& bytes, const char* needle) {
  std::uint64_t count = 0;
  const char* at = bytes.data();
  const char* end = bytes.data() + bytes.size();
  const std::size_t length = std::strlen(needle);
  while (const void* hit = ::memmem(at, static_cast<std::size_t>(end - at), needle, length)) {
    ++count;
    at = static_cast<const char*>(hit) + length;
  }
  return count;
}

void BM_SearchNormal(benchmark::State& state) {
  const auto tab = open_tab(normal_file(), kNeedle);
  if (!tab) return state.SkipWithError("the input could not be written or loaded");
  for (auto _ : state) tab->perform_search(true);
  state.counters["hits"] = static_cast<double>(tab->matches().size());
  state.counters["capped"] = tab->matches_capped() ? 1 : 0;
}
BENCHMARK(BM_SearchNormal)->Unit(benchmark::kMillisecond);

void scan_yardstick(benchmark::State& state, const std::string& bytes, const char* needle) {
  std::uint64_t hits = 0;
  for (auto _ : state) benchmark::DoNotOptimize(hits = memmem_count(bytes, needle));
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_ScanYardstickNormal(benchmark::State& state) {
  if (normal_file().empty()) return state.SkipWithError("the input could not be written");
  std::ifstream in(normal_file(), std::ios::binary);
  scan_yardstick(state, std::string(std::istreambuf_iterator<char>(in), {}), kNeedle);
}
BENCHMARK(BM_ScanYardstickNormal)->Name("BM_ScanYardstick/normal")->Unit(benchmark::kMillisecond);

void BM_ViewRefresh(benchmark::State& state) {
  const auto tab = open_tab(big_file().path(), kLogNeedle);
  if (!tab) return state.SkipWithError("the input could not be written or loaded");
  const editor::PieceTable& table = tab->document()->table();
  std::uint64_t step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto line = static_cast<editor::LineNumber>((++step * 1'000'003) % std::max(table.line_count(), 1u));
    tab->view()->scroll_line_to_top_offset(line, 0);
    state.ResumeTiming();
    tab->perform_search(false);
  }
  state.counters["hits"] = static_cast<double>(tab->matches().size());
  state.counters["MB"] = static_cast<double>(big_file().size()) / 1e6;
}
BENCHMARK(BM_ViewRefresh)->Unit(benchmark::kMillisecond);

void BM_ScanYardstickWindow(benchmark::State& state) {
  const auto tab = open_tab(big_file().path(), kLogNeedle);
  if (!tab) return state.SkipWithError("the input could not be written or loaded");
  tab->view()->scroll_line_to_top_offset(tab->document()->table().line_count() / 2, 0);
  const auto [from, to] = tab->viewport_scan_range();
  scan_yardstick(state, tab->document()->table().substr(from, to - from), kLogNeedle);
}
BENCHMARK(BM_ScanYardstickWindow)->Name("BM_ScanYardstick/window")->Unit(benchmark::kMillisecond);

void BM_FindNearNoMatch(benchmark::State& state) {
  const auto tab = open_tab(no_match_file().path(), kNeedle);
  if (!tab) return state.SkipWithError("the input could not be written or loaded");
  bool found = false;
  for (auto _ : state) found = tab->find_near(kNeedle, {}, 0, true).has_value();
  if (found) state.SkipWithError("the document holds the needle");
}
BENCHMARK(BM_FindNearNoMatch)->Unit(benchmark::kMillisecond);

void BM_ScanYardstickBudget(benchmark::State& state) {
  const auto tab = open_tab(no_match_file().path(), kNeedle);
  if (!tab) return state.SkipWithError("the input could not be written or loaded");
  // The windows find_near scans: from 64 KiB doubling up to 1 MiB, then
  // whole MiBs until the budget is reached.
  std::uint64_t scanned = 0;
  for (std::uint64_t window = kiv_app::EditorWidget::kNearFirstWindowBytes;
       scanned < kiv_app::EditorWidget::kNearBudgetBytes;
       window = std::min(window * 2, kiv_app::EditorWidget::kNearMaxWindowBytes)) {
    scanned += window;
  }
  scan_yardstick(state, tab->document()->table().substr(0, scanned), kNeedle);
}
BENCHMARK(BM_ScanYardstickBudget)->Name("BM_ScanYardstick/budget")->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State& state) {
  const auto tab = open_tab(replace_file(), kNeedle);
  if (!tab) return state.SkipWithError("the input could not be written or loaded");
  editor::Document& document = *tab->document();
  // The first edit completes the line index: not part of the replacement.
  document.insert(0, "x", 0);
  document.undo();
  const std::uint64_t expected = document.table().size() / 100;  // one in each line
  const std::uint64_t shrink = std::strlen(kNeedle) - std::strlen("pin");
  int steps = 0;
  std::uint64_t replaced = 0;
  for (auto _ : state) {
    const std::uint64_t size_before = document.table().size();
    const auto start = std::chrono::steady_clock::now();
    tab->handle_replace_all(kNeedle, "pin", false, false);
    // A large document is searched a slice per turn of the event loop.
    while (tab->replace_all_pending()) QApplication::processEvents(QEventLoop::AllEvents);
    state.SetIterationTime(seconds_since(start));
    replaced = (size_before - document.table().size()) / shrink;
    steps = 0;
    while (document.undo()) ++steps;
    if (replaced != expected) {
      state.SkipWithError(("replaced " + std::to_string(replaced) + " of " + std::to_string(expected)).c_str());
      break;
    }
  }
  state.counters["replaced"] = static_cast<double>(replaced);
  state.counters["undo_steps"] = steps;
  state.counters["MB"] = static_cast<double>(document.table().size()) / 1e6;
}
BENCHMARK(BM_ReplaceAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SedYardstick(benchmark::State& state) {
  if (replace_file().empty()) return state.SkipWithError("the input could not be written");
  const std::string command = "sed 's/needle/pin/g' '" + replace_file() + "'";
  for (auto _ : state) {
    const double seconds = kiv_bench::best_wall_seconds("sed", command, 1);
    if (seconds < 0) return state.SkipWithError("sed did not run");
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_SedYardstick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

KIV_APP_BENCH_MAIN(QApplication)
