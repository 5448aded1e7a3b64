// The file-table service over stored tables and watched changes.
//
// Warm start: set_roots until the snapshot holds the stored table of a
// 100,000-file tree, beside a bare editor::load_file_table of the same file
// in the same iteration. The Load job starts the root's watcher before it
// reads the file, so the iteration also times a bare editor::DirWatcher
// start on the tree: x_bare_load compares with the load alone,
// x_bare_watch_and_load with both.
//
// Apply: 10,000 files of a 1,000,000-file tree touched on disk; the watcher's
// batches are collected while the worker is held, then the Apply job runs
// from its start until the new overlay is published, beside a bare
// editor::apply_changes on the same snapshot with the same paths. The GUI
// thread polls snapshot() meanwhile and records its longest call; the
// counters also say whether the overlay was folded (it must not be: 10,000
// is not more than the larger of 10,000 and 1 % of the table).
//
// The 100,000-file tree is KIV_BENCH_TREE when set, otherwise generated; the
// 1,000,000-file tree (empty files, 5,000 folders of 200) is always
// generated, because its layout names the touched files. Smoke mode uses a
// few hundred files.
#include <benchmark/benchmark.h>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "BenchTree.h"
#include "app/services/FileTableService.h"
#include "editor/files/ApplyChanges.h"
#include "editor/files/DirWatcher.h"
#include "editor/files/FileTable.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using Service = kiv_app::FileTableService;

// Each iteration starts a service or waits out the watcher's batches, so a
// fixed small count keeps the run short.
const int kIterations = kiv_bench::smoke_mode() ? 2 : 10;
// A published result that never comes is a failure, not a hang.
constexpr auto kGiveUpAfter = std::chrono::seconds(120);

double seconds_between(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

QString qpath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Registers `root` with a throw-away service and waits for its first check,
// which stores the table.
bool store_table(const QString& root) {
  Service service;
  QObject window;
  QEventLoop loop;
  QObject::connect(&service, &Service::reconcileFinished, &loop, &QEventLoop::quit);
  service.set_roots(&window, {{root, {}, {}}});
  loop.exec();
  return QFileInfo::exists(Service::table_file_for({root, {}, {}}));
}

// ---- Warm start ----

const kiv_bench::BenchTree& warm_tree() {
  static const kiv_bench::BenchTree instance("file-tables-warm", kiv_bench::smoke_mode() ? 10 : 500,
                                             kiv_bench::smoke_mode() ? 30 : 200);
  return instance;
}

double bare_load_seconds(const QString& root, std::uint64_t* files) {
  const Service::Root registered{root, {}, {}};
  const QByteArray key = Service::table_key_for(registered).toUtf8();
  const auto start = Clock::now();
  const auto table = editor::load_file_table(Service::table_file_for(registered).toStdString(), key.toStdString(),
                                             Service::rules_of(registered)->fingerprint, root.toStdString());
  const double seconds = seconds_between(start, Clock::now());
  if (!table)
    return -1;
  *files = table->file_count();
  return seconds;
}

double bare_watch_seconds(const QString& root) {
  const auto start = Clock::now();
  auto watcher =
      editor::DirWatcher::start(root.toStdString(), Service::rules_of({}), [](editor::DirWatcher::Batch) {}, nullptr);
  const double seconds = seconds_between(start, Clock::now());
  return watcher ? seconds : -1;
}

void BM_WarmStartToStoredTable(benchmark::State& state) {
  const QString root = qpath(warm_tree().path());
  if (!store_table(root)) {
    state.SkipWithError("no table stored");
    return;
  }
  double service_seconds = 0;
  double bare_seconds = 0;
  double watch_seconds = 0;
  double longest_snapshot = 0;
  std::uint64_t files = 0;
  for (auto _ : state) {
    Service service;
    QObject window;
    const auto start = Clock::now();
    service.set_roots(&window, {{root, {}, {}}});
    Clock::time_point end;
    for (;;) {
      const auto asked = Clock::now();
      const bool loaded = service.snapshot(root).table != nullptr;
      end = Clock::now();
      longest_snapshot = std::max(longest_snapshot, seconds_between(asked, end));
      if (loaded)
        break;
      if (end - start > kGiveUpAfter) {
        state.SkipWithError("the stored table was not adopted");
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    const double seconds = seconds_between(start, end);
    state.SetIterationTime(seconds);
    service_seconds += seconds;
    const double bare = bare_load_seconds(root, &files);
    const double watch = bare_watch_seconds(root);
    if (bare < 0 || watch < 0) {
      state.SkipWithError("bare load or watcher start failed");
      return;
    }
    bare_seconds += bare;
    watch_seconds += watch;
  }
  const double iterations = double(state.iterations());
  state.counters["files"] = double(files);
  state.counters["x_bare_load"] = bare_seconds > 0 ? service_seconds / bare_seconds : 0;
  state.counters["x_bare_watch_and_load"] = service_seconds / (bare_seconds + watch_seconds);
  state.counters["bare_load_ms"] = bare_seconds * 1e3 / iterations;
  state.counters["bare_watch_ms"] = watch_seconds * 1e3 / iterations;
  state.counters["snapshot_max_ms"] = longest_snapshot * 1e3;
}
BENCHMARK(BM_WarmStartToStoredTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

// ---- Apply ----

constexpr int kFilesPerDir = 200;

struct ApplyTree {
  kiv_bench::BenchFolder folder{"file-tables-apply"};
  int dirs = kiv_bench::smoke_mode() ? 50 : 5000;
  // All files of the first folders: 10,000 paths.
  int touched_dirs = kiv_bench::smoke_mode() ? 5 : 50;

  std::filesystem::path root() const { return folder.dir / "root"; }
  // Folder `dir` is "d<dir % 50>/s<dir>", its files "f0" to "f199".
  static std::string named(char prefix, int number) {
    std::string name(1, prefix);
    name += std::to_string(number);
    return name;
  }
  static std::filesystem::path dir_rel(int dir) { return std::filesystem::path(named('d', dir % 50)) / named('s', dir); }
  std::filesystem::path file(int dir, int file) const { return root() / dir_rel(dir) / named('f', file); }
  ApplyTree() {
    for (int d = 0; d < dirs; ++d) {
      std::filesystem::create_directories(root() / dir_rel(d));
      for (int f = 0; f < kFilesPerDir; ++f)
        std::ofstream(file(d, f)).flush();
    }
  }
  // Gives every touched file the modification time `second` after 1970.
  void touch(std::int64_t second) const {
    const timespec times[2] = {{second, 0}, {second, 0}};
    for (int d = 0; d < touched_dirs; ++d) {
      for (int f = 0; f < kFilesPerDir; ++f)
        ::utimensat(AT_FDCWD, file(d, f).c_str(), times, 0);
    }
  }
};

const ApplyTree& apply_tree() {
  static const ApplyTree instance;
  return instance;
}

bool apply_queued(const Service& service) {
  const auto jobs = service.queued_jobs();
  return std::any_of(jobs.begin(), jobs.end(), [](const Service::Job& job) { return job.kind == Service::JobKind::Apply; });
}

void BM_ApplyTenThousandChanges(benchmark::State& state) {
  const ApplyTree& tree = apply_tree();
  const QString root = qpath(tree.root());
  const std::size_t touched = std::size_t(tree.touched_dirs) * kFilesPerDir;

  Service service;
  std::atomic<Clock::rep> apply_started{0};
  service.set_seam({[&](const Service::Job& job, Service::SeamPoint point) {
                      if (job.kind == Service::JobKind::Apply && point == Service::SeamPoint::JobStarting)
                        apply_started = Clock::now().time_since_epoch().count();
                    },
                    {},
                    {}});
  QObject window;
  {
    QEventLoop loop;
    QObject::connect(&service, &Service::reconcileFinished, &loop, &QEventLoop::quit);
    service.set_roots(&window, {{root, {}, {}}});
    loop.exec();
  }
  const auto rules = service.rules(root);
  if (!service.snapshot(root).table || !service.is_watched(root)) {
    state.SkipWithError("the root has no table or no watcher");
    return;
  }

  double service_seconds = 0;
  double bare_seconds = 0;
  double longest_snapshot = 0;
  std::uint64_t overlay_files = 0;
  bool folded = false;
  std::int64_t second = 1000000000;
  for (auto _ : state) {
    service.hold_jobs(true);
    tree.touch(++second);
    const auto touched_at = Clock::now();
    while (!(apply_queued(service) && service.pending_changes(root).size() >= touched)) {
      if (service.has_lost_changes(root) || Clock::now() - touched_at > kGiveUpAfter) {
        state.SkipWithError("the watcher lost changes");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const editor::FileTableSnapshot before = service.snapshot(root);
    const std::vector<std::string> paths = service.pending_changes(root);

    apply_started = 0;
    service.hold_jobs(false);
    Clock::time_point end;
    editor::FileTableSnapshot after;
    for (;;) {
      const auto asked = Clock::now();
      after = service.snapshot(root);
      end = Clock::now();
      longest_snapshot = std::max(longest_snapshot, seconds_between(asked, end));
      if (after.overlay != before.overlay || after.table != before.table)
        break;
      if (end - touched_at > kGiveUpAfter) {
        state.SkipWithError("no overlay was published");
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    const Clock::time_point start{Clock::duration(apply_started.load())};
    const double seconds = seconds_between(start, end);
    state.SetIterationTime(seconds);
    service_seconds += seconds;
    folded = folded || after.table != before.table;
    overlay_files = after.overlay ? after.overlay->file_count() : 0;

    std::atomic<bool> cancel{false};
    const auto bare_start = Clock::now();
    const editor::ApplyResult bare = editor::apply_changes(before, *rules, paths, {}, cancel);
    bare_seconds += seconds_between(bare_start, Clock::now());
    if (bare.status != editor::ApplyResult::Applied) {
      state.SkipWithError("bare apply failed");
      return;
    }
  }
  state.counters["table_files"] = double(service.snapshot(root).table->file_count());
  state.counters["changed_paths"] = double(touched);
  state.counters["overlay_files"] = double(overlay_files);
  state.counters["folded"] = folded ? 1 : 0;
  state.counters["x_bare_apply"] = bare_seconds > 0 ? service_seconds / bare_seconds : 0;
  state.counters["bare_apply_ms"] = bare_seconds * 1e3 / double(state.iterations());
  state.counters["snapshot_max_ms"] = longest_snapshot * 1e3;
}
BENCHMARK(BM_ApplyTenThousandChanges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace

KIV_APP_BENCH_MAIN(QCoreApplication)
