// The content-index service at a restart: 20 project folders whose indexes
// are current are offered (as the file-table service's reconcileFinished
// does) to a new service, timed until it is idle, beside a bare
// editor::cidx::OpenIndex::open of the same 20 folders in the same iteration
// (x_bare_open). Nothing may be built (builds counts the build calls).
//
// Then search_index on a root whose index the service already handed out:
// the call every search makes, which must come from the cached index.
//
// Each folder holds 200 text files of about 4 KB (20 in smoke mode). The
// tables and indexes are built once, before the first iteration.
#include <benchmark/benchmark.h>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectFile.h"
#include "app/services/ContentIndexService.h"
#include "editor/cidx/OpenIndex.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using Tables = kiv_app::FileTableService;
using Indexes = kiv_app::ContentIndexService;
namespace fs = std::filesystem;

constexpr int kProjects = 20;
const int kFilesPerFolder = kiv_bench::smoke_mode() ? 20 : 200;
const int kIterations = kiv_bench::smoke_mode() ? 2 : 20;
// A service that never settles is a failure, not a hang.
constexpr auto kGiveUpAfter = std::chrono::seconds(120);

double seconds_between(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

// Spins the event loop until `done` holds; false when it never does.
template <class Done>
bool wait_until(Done done) {
  return kiv_bench::wait_until(done, kGiveUpAfter);
}

void write_text(const fs::path& file, int seed) {
  std::ofstream out(file, std::ios::binary);
  for (int line = 0; line < 64; ++line)
    out << "line " << line << " of file " << seed << ": value_" << (seed * 7919 + line * 104729) % 100003
        << " alpha beta gamma delta\n";
}

// The 20 projects, each listing one folder "src".
struct Projects {
  kiv_bench::BenchFolder folder{"content-index-service"};
  QList<Tables::Root> roots;

  Projects() {
    for (int p = 0; p < kProjects; ++p) {
      const fs::path base = folder.dir / ("p" + std::to_string(p));
      const fs::path src = base / "src";
      fs::create_directories(src);
      for (int f = 0; f < kFilesPerFolder; ++f)
        write_text(src / ("f" + std::to_string(f) + ".txt"), p * 1000 + f);
      const QString project_file = kiv_app::project::project_file_in(kiv_app::to_qstring(base));
      kiv_app::project::create(project_file, kiv_app::to_qstring(src));
      roots.append({kiv_app::to_qstring(src), project_file, nullptr});
    }
  }
};

const Projects& projects() {
  static const Projects instance;
  return instance;
}

// Registers every root with `tables` and waits for each first check.
bool register_all(Tables& tables, const QObject& window) {
  int finished = 0;
  const auto connection =
      QObject::connect(&tables, &Tables::reconcileFinished, [&](const QString&) { ++finished; });
  tables.set_roots(&window, projects().roots);
  const bool done = wait_until([&] { return finished >= kProjects; });
  QObject::disconnect(connection);
  return done;
}

// Builds every table and index once, with services of their own.
bool prepare() {
  static const bool ready = [] {
    Tables tables;
    Indexes indexes(tables);
    QObject window;
    return register_all(tables, window) && wait_until([&] { return indexes.idle(); });
  }();
  return ready;
}

editor::cidx::IndexBinding binding_of(const Tables::Root& root) {
  return {Tables::table_key_for(root).toStdString(), Tables::rules_of(root)->fingerprint,
          editor::cidx::kDefaultPartSize};
}

double bare_open_seconds() {
  const auto start = Clock::now();
  std::size_t opened = 0;
  for (const Tables::Root& root : projects().roots) {
    const auto index = editor::cidx::OpenIndex::open(Tables::fs_path(Tables::index_dir_for(root)), binding_of(root));
    opened += index.ok && index.missing == 0 ? 1 : 0;
  }
  const double seconds = seconds_between(start, Clock::now());
  return opened == std::size_t(projects().roots.size()) ? seconds : -1;
}

void BM_RestartWithCurrentIndexes(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("the indexes were not built");
    return;
  }
  double service_seconds = 0;
  double bare_seconds = 0;
  std::atomic<int> builds{0};
  for (auto _ : state) {
    Tables tables;
    QObject window;
    if (!register_all(tables, window)) {
      state.SkipWithError("the tables were not checked");
      return;
    }
    // Made after the checks, so the offers below are the only ones.
    Indexes indexes(tables);
    indexes.set_seam({[&](const editor::FileTableSnapshot& snapshot, const editor::cidx::BuildOptions& options) {
                        ++builds;
                        return editor::cidx::build_content_index(snapshot, options);
                      },
                      {}});
    const auto start = Clock::now();
    for (const Tables::Root& root : projects().roots)
      indexes.on_reconciled(root.path);
    while (!indexes.idle()) {
      if (Clock::now() - start > kGiveUpAfter) {
        state.SkipWithError("the service did not settle");
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    const double seconds = seconds_between(start, Clock::now());
    state.SetIterationTime(seconds);
    service_seconds += seconds;
    const double bare = bare_open_seconds();
    if (bare < 0) {
      state.SkipWithError("a bare open failed");
      return;
    }
    bare_seconds += bare;
  }
  state.counters["roots"] = kProjects;
  state.counters["builds"] = builds.load();
  state.counters["x_bare_open"] = bare_seconds > 0 ? service_seconds / bare_seconds : 0;
  state.counters["bare_open_ms"] = bare_seconds * 1e3 / double(state.iterations());
}
BENCHMARK(BM_RestartWithCurrentIndexes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_CachedSearchIndex(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("the indexes were not built");
    return;
  }
  Tables tables;
  Indexes indexes(tables);
  QObject window;
  if (!register_all(tables, window) || !wait_until([&] { return indexes.idle(); })) {
    state.SkipWithError("the services did not settle");
    return;
  }
  const QString root = projects().roots.front().path;
  const auto first = indexes.search_index(root);
  if (!first) {
    state.SkipWithError("no index for the root");
    return;
  }
  bool cached = true;
  for (auto _ : state) {
    const auto index = indexes.search_index(root);
    cached = cached && index == first;
    benchmark::DoNotOptimize(index.get());
  }
  state.counters["cached"] = cached ? 1 : 0;
}
BENCHMARK(BM_CachedSearchIndex)->Unit(benchmark::kMicrosecond);

}  // namespace

KIV_APP_BENCH_MAIN(QCoreApplication)
