// The directory watcher: how long a write takes to reach its batch, and how
// many inotify watches a tree costs.
//
//   BM_FirstEventAfterQuiet  a write after a quiet time until its batch
//                            arrives (delivered at once, not coalesced)
//   BM_EventDuringBurst      a write right after a delivery, which waits for
//                            the coalescing window
//   BM_WatchesForTree        watches held for KIV_BENCH_TREE (a generated
//                            tree when unset) under the default excludes
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "BenchSupport.h"
#include "editor/files/DirWatcher.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::shared_ptr<const editor::RootRules> default_rules() {
  editor::RulesConfig config;
  config.excludes.assign(editor::kDefaultExcludes.begin(), editor::kDefaultExcludes.end());
  return std::make_shared<const editor::RootRules>(std::move(config));
}

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag)
      : path_(fs::temp_directory_path() / ("kiv-bench-watch-" + tag + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Counts delivered batches so a benchmark can wait for the next one.
struct BatchCounter {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t count = 0;

  editor::DirWatcher::Callback callback() {
    return [this](editor::DirWatcher::Batch) {
      std::lock_guard lock(mutex);
      ++count;
      changed.notify_all();
    };
  }
  bool wait_past(std::uint64_t seen) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [&] { return count > seen; });
  }
  std::uint64_t current() {
    std::lock_guard lock(mutex);
    return count;
  }
};

void write_and_wait(benchmark::State& state, bool after_quiet) {
  ScratchFolder folder(after_quiet ? "quiet" : "burst");
  BatchCounter counter;
  auto watcher = editor::DirWatcher::start(folder.path().string(), default_rules(), counter.callback(), nullptr);
  if (!watcher) {
    state.SkipWithError("watcher did not start");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous write's later events (modify, close) go out one latency
    // after its first batch; quiet starts only a latency after that.
    if (after_quiet) std::this_thread::sleep_for(std::chrono::milliseconds(2 * editor::DirWatcher::kLatencyMs + 100));
    const std::uint64_t seen = counter.current();
    state.ResumeTiming();
    std::ofstream(folder.path() / ("f" + std::to_string(n++))) << "x";
    if (!counter.wait_past(seen)) state.SkipWithError("no batch within 5 s");
  }
}

void BM_FirstEventAfterQuiet(benchmark::State& state) { write_and_wait(state, true); }
BENCHMARK(BM_FirstEventAfterQuiet)->Unit(benchmark::kMillisecond)->Iterations(kiv_bench::smoke_mode() ? 1 : 10);

void BM_EventDuringBurst(benchmark::State& state) { write_and_wait(state, false); }
BENCHMARK(BM_EventDuringBurst)->Unit(benchmark::kMillisecond)->Iterations(kiv_bench::smoke_mode() ? 1 : 10);

int inotify_watch_count() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fdinfo");
  if (!dir) return -1;
  while (const dirent* entry = ::readdir(dir)) {
    std::ifstream info(std::string("/proc/self/fdinfo/") + entry->d_name);
    for (std::string line; std::getline(info, line);) count += line.rfind("inotify wd:", 0) == 0;
  }
  ::closedir(dir);
  return count;
}

void BM_WatchesForTree(benchmark::State& state) {
  std::unique_ptr<ScratchFolder> generated;
  std::string tree = kiv_bench::env_or_empty("KIV_BENCH_TREE");
  if (tree.empty()) {
    generated = std::make_unique<ScratchFolder>("tree");
    for (int a = 0; a < 20; ++a) {
      for (int b = 0; b < 10; ++b) fs::create_directories(generated->path() / ("d" + std::to_string(a)) / ("s" + std::to_string(b)));
    }
    fs::create_directories(generated->path() / "node_modules/pkg/lib");
    tree = generated->path().string();
  }
  const int before = inotify_watch_count();
  int watches = 0;
  for (auto _ : state) {
    auto watcher = editor::DirWatcher::start(tree, default_rules(), [](editor::DirWatcher::Batch) {}, nullptr);
    if (!watcher) {
      state.SkipWithError("watcher did not start");
      return;
    }
    state.PauseTiming();
    watches = inotify_watch_count() - before;
    state.ResumeTiming();
  }
  state.counters["watches"] = watches;
}
BENCHMARK(BM_WatchesForTree)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
