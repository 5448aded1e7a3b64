// The find-in-files panel over one registered root of 500,000 table entries
// (2,000 in smoke mode) with a content index, searched for a literal that
// one file in a thousand holds.
//
// BM_StartSearch: the GUI thread's time from Return to the queued start of
// the worker, beside the reads of the services' state for that root that
// any start must make (x_service_reads; the goal is under 5 ms).
//
// BM_SearchThroughPanel: Return until the panel shows its summary, beside a
// bare FindInFilesWorker searching the same root with the same inputs on a
// thread of its own in the same iteration (x_bare_worker; the goal is
// within 1.05: the panel adds only its GUI work).
//
// The tree, its table and its index are made before the first timing; the
// files are empty but for the ones that hold the literal.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectFile.h"
#include "app/search/FindInFilesDock.h"
#include "app/search/FindInFilesWorker.h"
#include "app/services/ContentIndexService.h"
#include "app/services/FileTableService.h"
#include "editor/plugins/PluginManager.h"

namespace {

using Clock = std::chrono::steady_clock;
using kiv_app::ContentIndexService;
using kiv_app::FileTableService;
using kiv_app::FindInFilesDock;
using kiv_app::FindInFilesWorker;
namespace fs = std::filesystem;

const int kFiles = kiv_bench::smoke_mode() ? 2000 : 500000;
constexpr int kFilesPerFolder = 1000;
constexpr const char* kLiteral = "PANEL_NEEDLE";
// Building a table and an index of the full tree takes minutes at most.
constexpr auto kGiveUpAfter = std::chrono::minutes(20);

// Runs the event loop until `done` holds; false when it never does.
template <class Done>
bool wait_until(Done done) {
  return kiv_bench::wait_until(done, kGiveUpAfter);
}

// The registered root and the panel that searches it; made once, gone
// before the application object.
struct Setup {
  kiv_bench::BenchFolder folder{"find-panel"};
  QString root;
  QObject owner;
  editor::PluginManager plugins;
  std::unique_ptr<FindInFilesDock> panel;
  QLineEdit* query = nullptr;
  QToolButton* stop = nullptr;
  bool ready = false;

  Setup() {
    const fs::path src = folder.dir / "src";
    for (int f = 0; f < kFiles; ++f) {
      const fs::path dir = src / ("d" + std::to_string(f / kFilesPerFolder));
      if (f % kFilesPerFolder == 0) fs::create_directories(dir);
      std::ofstream out(dir / ("f" + std::to_string(f) + ".txt"), std::ios::binary);
      if (f % 1000 == 500) out << "the " << kLiteral << " is here\n";
    }
    root = kiv_app::to_qstring(src);
    const QString project_file = kiv_app::project::project_file_in(kiv_app::to_qstring(folder.dir));
    if (kiv_app::project::create(project_file, root).error != kiv_app::project::Error::None) return;
    ContentIndexService& indexes = ContentIndexService::instance();
    FileTableService& tables = FileTableService::instance();
    tables.set_roots(&owner, {{root, project_file, nullptr}});
    if (!wait_until([&] {
          return tables.snapshot(root).table && !tables.is_reconciling(root) && tables.is_watched(root) &&
                 indexes.search_index(root);
        }))
      return;
    panel = std::make_unique<FindInFilesDock>(plugins);
    panel->set_folders(root, {root}, {}, QString(), QString());
    query = panel->findChild<QLineEdit*>(QStringLiteral("searchEdit"));
    stop = panel->findChild<QToolButton*>(QStringLiteral("stopButton"));
    query->setText(QString::fromLatin1(kLiteral));
    ready = query && stop;
  }
  ~Setup() {
    panel.reset();
    FileTableService::instance().release(&owner);
  }
};

std::unique_ptr<Setup>& setup_slot() {
  static std::unique_ptr<Setup> slot;
  return slot;
}

Setup* setup() {
  if (!setup_slot()) setup_slot() = std::make_unique<Setup>();
  return setup_slot()->ready ? setup_slot().get() : nullptr;
}

// Return in the query field; the search it starts has ended once the stop
// button is gone again.
double press_return(Setup& s) {
  const auto start = Clock::now();
  emit s.query->returnPressed();
  return std::chrono::duration<double>(Clock::now() - start).count();
}
bool wait_for_panel(Setup& s) { return wait_until([&] { return s.stop->isHidden(); }); }

// What a start reads of the services for the root, done alone.
double service_reads(const QString& root) {
  const auto start = Clock::now();
  FileTableService& tables = FileTableService::instance();
  FindInFilesWorker::Root read{root,
                               tables.snapshot(root),
                               tables.rules(root),
                               nullptr,
                               ContentIndexService::instance().search_index(root),
                               tables.pending_changes(root)};
  benchmark::DoNotOptimize(read);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_StartSearch(benchmark::State& state) {
  Setup* s = setup();
  if (!s) {
    state.SkipWithError("the root's table and index were not ready");
    return;
  }
  double panel_seconds = 0;
  double reads_seconds = 0;
  for (auto _ : state) {
    const double seconds = press_return(*s);
    state.SetIterationTime(seconds);
    panel_seconds += seconds;
    if (!wait_for_panel(*s)) {
      state.SkipWithError("the search did not end");
      return;
    }
    reads_seconds += service_reads(s->root);
  }
  state.counters["entries"] = kFiles;
  state.counters["start_ms"] = panel_seconds * 1e3 / double(state.iterations());
  state.counters["x_service_reads"] = reads_seconds > 0 ? panel_seconds / reads_seconds : 0;
}
BENCHMARK(BM_StartSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kiv_bench::smoke_mode() ? 2 : 20);

// The bare worker's whole search of the root, on a thread of its own.
double bare_search(Setup& s, FindInFilesWorker& worker, quint64 epoch) {
  FileTableService& tables = FileTableService::instance();
  QList<FindInFilesWorker::Root> roots{{s.root, tables.snapshot(s.root), tables.rules(s.root), nullptr,
                                        ContentIndexService::instance().search_index(s.root),
                                        tables.pending_changes(s.root)}};
  bool finished = false;
  QObject context;
  QObject::connect(&worker, &FindInFilesWorker::scanFinished, &context, [&](quint64 e) { finished = e == epoch; });
  const QString query = QString::fromLatin1(kLiteral);
  const auto start = Clock::now();
  QMetaObject::invokeMethod(
      &worker, [&worker, roots, query, epoch] { worker.start(roots, query, false, false, false, epoch); },
      Qt::QueuedConnection);
  if (!wait_until([&] { return finished; })) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SearchThroughPanel(benchmark::State& state) {
  Setup* s = setup();
  if (!s) {
    state.SkipWithError("the root's table and index were not ready");
    return;
  }
  QThread thread;
  auto* worker = new FindInFilesWorker(s->plugins);
  worker->moveToThread(&thread);
  QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
  thread.start();
  double panel_seconds = 0;
  double bare_seconds = 0;
  quint64 epoch = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    press_return(*s);
    if (!wait_for_panel(*s)) {
      state.SkipWithError("the search did not end");
      break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    panel_seconds += seconds;
    const double bare = bare_search(*s, *worker, ++epoch);
    if (bare < 0) {
      state.SkipWithError("the bare search did not end");
      break;
    }
    bare_seconds += bare;
  }
  thread.quit();
  thread.wait();
  state.counters["entries"] = kFiles;
  state.counters["x_bare_worker"] = bare_seconds > 0 ? panel_seconds / bare_seconds : 0;
  state.counters["bare_ms"] = bare_seconds * 1e3 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_SearchThroughPanel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kiv_bench::smoke_mode() ? 2 : 20);

}  // namespace

KIV_APP_BENCH_MAIN_THEN(QApplication, [] { setup_slot().reset(); })
