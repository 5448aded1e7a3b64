// Directory scan throughput in files per second, beside `rg --files` on the
// same tree, and the load time of a large KIVFTAB file.
//
// The tree is KIV_BENCH_TREE when set (for example an unpacked kernel source
// tree), otherwise a small generated one that is removed afterwards. Set
// KIV_BENCH_COLD=1 (as root) to drop the page cache before each cold scan.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "editor/files/FileTable.h"
#include "editor/files/ScanTree.h"

namespace {

namespace fs = std::filesystem;

const kiv_bench::BenchTree& tree() {
  static const kiv_bench::BenchTree instance("scan", kiv_bench::smoke_mode() ? 20 : 400,
                                             kiv_bench::smoke_mode() ? 15 : 50);
  return instance;
}

void drop_caches_if_asked() {
  if (kiv_bench::env_or_empty("KIV_BENCH_COLD") != "1") return;
  ::sync();
  std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
}

void run_scan(benchmark::State& state, unsigned threads, bool cold) {
  const fs::path& root = tree().path();  // generated before the timing starts
  std::uint64_t files = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      drop_caches_if_asked();
      state.ResumeTiming();
    }
    editor::ScanProgress progress;
    std::atomic<bool> cancel{false};
    const editor::ScanResult r =
        editor::scan_tree(root, nullptr, threads, progress, cancel);
    if (r.status != editor::kScanDone) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    files += r.table->file_count();
  }
  state.counters["files_per_second"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

void BM_ScanCold(benchmark::State& state) { run_scan(state, 0, true); }
void BM_ScanWarm(benchmark::State& state) { run_scan(state, 0, false); }
void BM_ScanWarmOneThread(benchmark::State& state) { run_scan(state, 1, false); }
BENCHMARK(BM_ScanCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanWarm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanWarmOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same tree through ripgrep's file lister, for comparison.
void BM_RgFiles(benchmark::State& state) {
  if (std::system("command -v rg >/dev/null 2>&1") != 0) {
    state.SkipWithError("rg is not installed");
    return;
  }
  // Single-quoted for the shell; a quote in the path closes, escapes and reopens.
  std::string quoted = "'";
  for (const char c : tree().path().string()) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  const std::string command = "rg --files " + quoted;
  std::uint64_t files = 0;
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("cannot start rg");
      return;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) ++files;
    ::pclose(pipe);
  }
  state.counters["files_per_second"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RgFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading a table of many files: one read per array.
void BM_LoadTable(benchmark::State& state) {
  const std::size_t files = kiv_bench::smoke_mode() ? 10'000 : 1'000'000;
  const std::size_t dirs = files / 1000;
  editor::FileTableData data;
  data.dir_parent.push_back(0);
  data.dir_name_offset.push_back(0);
  data.dir_name_length.push_back(0);
  for (std::size_t d = 1; d <= dirs; ++d) {
    const std::string name = "dir" + std::to_string(100000 + d);
    data.dir_parent.push_back(0);
    data.dir_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
    data.dir_name_length.push_back(static_cast<std::uint16_t>(name.size()));
    data.names += name;
  }
  for (std::size_t j = 0; j < files; ++j) {
    const std::string name = "file" + std::to_string(1000000 + j % 1000) + ".cpp";
    data.file_dir.push_back(static_cast<std::uint32_t>(1 + j / 1000));
    data.file_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
    data.file_name_length.push_back(static_cast<std::uint16_t>(name.size()));
    data.names += name;
    data.file_size.push_back(static_cast<std::int64_t>(j));
    data.file_mtime.push_back(1'700'000'000'000'000'000 + static_cast<std::int64_t>(j));
    data.file_verdict.push_back(static_cast<std::uint8_t>(j % 3));
  }
  const fs::path file =
      fs::temp_directory_path() / ("kiv-bench-" + std::to_string(::getpid()) + ".kivftab");
  if (!editor::save_file_table(editor::FileTable("/bench", std::move(data)), "bench", 1, file)) {
    state.SkipWithError("cannot save the table");
    return;
  }
  for (auto _ : state) {
    auto table = editor::load_file_table(file, "bench", 1, "/bench");
    if (!table) {
      state.SkipWithError("the table did not load");
      break;
    }
    benchmark::DoNotOptimize(table->file_count());
  }
  state.counters["files"] = static_cast<double>(files);
  std::error_code ignored;
  fs::remove(file, ignored);
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
