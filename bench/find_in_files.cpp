// Find in files: the memory of reading a huge file by parts, the throughput
// of searching one huge file (streamed, and split among workers), and whole
// searches over a source tree, each beside `rg -c` with the same pattern on
// the same input in the same run (counters rg_ms and ratio = ours / rg).
//
// The tree is KIV_BENCH_TREE when set (an unpacked kernel source tree, say),
// otherwise a small generated one. The huge file is KIV_BENCH_HUGE_LOG when
// set, otherwise generated (1 GiB, a few MiB in smoke mode) and removed at
// exit.
// Both are read once before the first timing, so that ours is not measured
// cold against a warm ripgrep.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "editor/files/FileTable.h"
#include "editor/files/ScanTree.h"
#include "editor/search/FileSearch.h"
#include "editor/search/TextParts.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kPartBytes = 4 * kMiB;

// Generated inputs of this process, removed at exit.
class Scratch {
 public:
  Scratch() : dir_(fs::temp_directory_path() / ("kiv-bench-fif-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

Scratch& scratch() {
  static Scratch instance;
  return instance;
}

// Source-like lines with the benchmark's needles now and then.
std::string sample_lines() {
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text += "static int device_op_" + std::to_string(i) + "(struct device *dev, unsigned long flags)";
    if (i % 97 == 0) text += " /* PM_RESUME */";
    if (i % 131 == 0) text += " return HIBERNATE_SUSPEND;";
    if (i % 173 == 0) text += " pm_resume();";
    text += "\n";
  }
  return text;
}

// One huge text file: KIV_BENCH_HUGE_LOG, or generated once.
const fs::path& huge_file() {
  static const fs::path path = [] {
    const std::string given = kiv_bench::env_or_empty("KIV_BENCH_HUGE_LOG");
    if (!given.empty()) {
      kiv_bench::warm_page_cache(given);
      return fs::path(given);
    }
    const fs::path p = scratch().dir() / "huge.txt";
    const std::uint64_t bytes = kiv_bench::input_size(1024 * kMiB, 6 * kMiB);
    const std::string block = sample_lines();
    {
      std::ofstream out(p, std::ios::binary);
      for (std::uint64_t written = 0; written < bytes; written += block.size()) out << block;
    }
    kiv_bench::warm_page_cache(p);
    return p;
  }();
  return path;
}

// KIV_BENCH_TREE, or a small generated tree.
const fs::path& bench_tree() {
  static const fs::path path = [] {
    const std::string given = kiv_bench::env_or_empty("KIV_BENCH_TREE");
    if (!given.empty()) return fs::path(given);
    const fs::path root = scratch().dir() / "tree";
    const std::string text = sample_lines();
    for (int d = 0; d < 20; ++d) {
      const fs::path dir = root / ("drivers" + std::to_string(d % 4)) / ("part" + std::to_string(d));
      fs::create_directories(dir);
      for (int f = 0; f < 20; ++f) std::ofstream(dir / ("file" + std::to_string(f) + ".c")) << text;
    }
    return root;
  }();
  return path;
}

// The tree's table, as the application hands it to find in files. Making it
// also reads every file once (one untimed search), and learns the verdicts.
const editor::FileTable& tree_table() {
  static const std::unique_ptr<editor::FileTable> table = [] {
    editor::ScanProgress progress;
    const std::atomic<bool> cancel{false};
    editor::ScanResult r = editor::scan_tree(bench_tree(), nullptr, 0, progress, cancel);
    if (!r.table) return std::unique_ptr<editor::FileTable>();
    auto made = std::make_unique<editor::FileTable>(std::move(*r.table));
    editor::file_search(*made, "PM_RESUME", {}, [](editor::FileSearchResult) {}, {}, nullptr);
    return made;
  }();
  return *table;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Wall seconds of `rg -c <args>` (best of two, output discarded); negative
// when rg is missing.
double time_rg(const std::string& args) { return kiv_bench::best_wall_seconds("rg", "rg -c --no-messages " + args); }

std::string quoted(const std::string& s) { return "'" + s + "'"; }

void set_rg_counters(benchmark::State& state, double ours_seconds, double rg_seconds) {
  if (rg_seconds <= 0) return;
  state.counters["rg_ms"] = rg_seconds * 1000;
  state.counters["ratio"] = ours_seconds / rg_seconds;
}

std::uint64_t peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
  return 0;
}

// Memory of read_text_parts on the huge file with 4 MiB parts: the peak
// resident size grows by about two parts, whatever the file's size.
void BM_ReadTextPartsMemory(benchmark::State& state) {
  const fs::path& path = huge_file();
  std::uint64_t bytes = 0, peak_growth = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
    const std::uint64_t before = peak_rss_kib();
    const auto code = editor::read_text_parts(path, kPartBytes, [&](const editor::TextPart& part) {
      bytes += part.text.size();
      return true;
    });
    if (code != editor::ReadTextCode::Done) state.SkipWithError("read failed");
    peak_growth = std::max(peak_growth, peak_rss_kib() - before);
  }
  state.counters["peak_growth_mib"] = static_cast<double>(peak_growth) / 1024;
  state.counters["bytes_per_second"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadTextPartsMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One huge file for a literal: a path list (size unknown, so streamed by
// one worker), or a table (split among the workers, or not when arg is 0).
void run_huge(benchmark::State& state, bool split, bool listed_as_table) {
  const fs::path& path = huge_file();
  editor::FileSearchOptions options;
  options.search.case_sensitive = true;
  options.split_part_bytes = split ? kPartBytes : 0;
  const auto table = std::make_shared<editor::FileTable>(path.parent_path(), [&] {
    editor::FileTableData data;
    data.dir_parent = {0};
    data.dir_name_offset = {0};
    data.dir_name_length = {0};
    data.file_dir = {0};
    data.file_name_offset = {0};
    data.file_name_length = {static_cast<std::uint16_t>(path.filename().string().size())};
    data.file_size = {static_cast<std::int64_t>(fs::file_size(path))};
    data.file_mtime = {0};
    data.file_verdict = {0};
    data.names = path.filename().string();
    return data;
  }());
  std::uint64_t matches = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const editor::FileResultCallback on_result = [&](editor::FileSearchResult r) { matches += r.matches.size(); };
    if (listed_as_table) {
      editor::file_search(*table, "PM_RESUME", options, on_result, {}, nullptr);
    } else {
      editor::file_search(std::vector<fs::path>{path}, "PM_RESUME", options, on_result, {}, nullptr);
    }
    seconds += seconds_since(start);
  }
  state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.counters["bytes_per_second"] = benchmark::Counter(
      static_cast<double>(fs::file_size(path)) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  set_rg_counters(state, seconds / static_cast<double>(state.iterations()), time_rg("PM_RESUME " + quoted(path.string())));
}
void BM_SearchHugeFileStreamed(benchmark::State& state) { run_huge(state, false, false); }
void BM_SearchHugeFileSplit(benchmark::State& state) { run_huge(state, state.range(0) != 0, true); }
BENCHMARK(BM_SearchHugeFileStreamed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchHugeFileSplit)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

struct TreeQuery {
  const char* pattern;
  editor::SearchOptions options;
  const char* rg_flags;
};
const TreeQuery kTreeQueries[] = {
    {"PM_RESUME", {.case_sensitive = true}, ""},
    {"PM_RESUME", {.case_sensitive = false}, "-i "},
    {"\\w+_SUSPEND", {.case_sensitive = true, .regex = true}, ""},
};

// The whole tree with the default threads, from its table (arg 1: walking
// the root instead), for each query.
void BM_FindInTree(benchmark::State& state) {
  const TreeQuery& query = kTreeQueries[state.range(0)];
  const bool walk = state.range(1) != 0;
  const fs::path& root = bench_tree();
  const editor::FileTable& table = tree_table();
  editor::FileSearchOptions options;
  options.search = query.options;
  // KIV_BENCH_THREADS overrides the default worker count, for scaling runs.
  const std::string threads = kiv_bench::env_or_empty("KIV_BENCH_THREADS");
  if (!threads.empty()) options.threads = static_cast<std::uint32_t>(std::stoul(threads));
  std::uint64_t files = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const editor::FileResultCallback on_result = [&](editor::FileSearchResult) { ++files; };
    const auto status = walk ? editor::file_search(root, query.pattern, options, on_result, {}, nullptr)
                             : editor::file_search(table, query.pattern, options, on_result, {}, nullptr);
    if (status != editor::FileSearchStatus::Done) state.SkipWithError("search failed");
    seconds += seconds_since(start);
  }
  state.counters["files_with_matches"] = static_cast<double>(files) / static_cast<double>(state.iterations());
  state.counters["table_files"] = static_cast<double>(table.file_count());
  set_rg_counters(state, seconds / static_cast<double>(state.iterations()),
                  time_rg(std::string(query.rg_flags) + quoted(query.pattern) + " " + quoted(root.string())));
}
BENCHMARK(BM_FindInTree)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"query", "walk"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
