// The Source Control panel's refresh of a large repository through the git
// provider: from the request (the debounce timer's slot; the 120 ms
// debounce before it is a deliberate wait) until the panel shows the
// answer, beside `git status --porcelain=v1 -uall` on the same tree in the
// same run, and beside the provider's two calls alone. Each refresh also
// reports the longest pause of the GUI thread's event loop while it ran,
// in wall time (max_stall_ms) and in that thread's CPU time
// (max_gui_work_ms): the listing runs on the worker thread, so only
// filling the panel may hold the GUI thread.
//
// The repository is generated: 50,000 files in folders of 100, 5,000 of
// them changed (a third modified, a third modified and staged, a third
// untracked beside them); far fewer in smoke mode. git runs with an empty
// home and no system configuration.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "AppBenchMain.h"
#include "BenchGit.h"
#include "BenchSupport.h"
#include "app/io/FsPath.h"
#include "app/shell/ActivityBar.h"
#include "app/shell/MainWindow.h"
#include "app/vcs/ChangeListModel.h"
#include "app/vcs/SourceControlPanel.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginPaths.h"

namespace {

namespace fs = std::filesystem;

using kiv_bench::must_git;
using kiv_bench::numbered;

struct Workspace {
  kiv_bench::BenchFolder folder{"source-control"};
  fs::path repo = folder.dir / "repo";
  fs::path opened;  // the file whose tab gives the window its folder
  std::unique_ptr<kiv_app::MainWindow> window;
  int changed = 0;

  Workspace() {
    git_provider_test::isolate_git_config(folder.dir / "home");
    fs::create_directories(folder.dir / "home");
    generate();
    editor::PluginManager& plugins = kiv_app::MainWindow::plugin_manager();
    if (plugins.load_one(editor::plugin_directory() / "git_provider.so") == nullptr)
      throw std::runtime_error("no git_provider.so");
    window = std::make_unique<kiv_app::MainWindow>(nullptr, kiv_app::MainWindow::Folders::Empty);
    window->show();
    if (!window->open_file_in_tab(kiv_app::to_qstring(opened))) throw std::runtime_error("cannot open a file");
    // Showing the panel schedules the first refresh; its answer sets the
    // request up that every iteration sends again.
    window->show_panel(QString(kiv_app::ActivityBar::kGit));
    QEventLoop loop;
    QObject::connect(window->source_control()->model(), &QAbstractItemModel::modelReset, &loop, &QEventLoop::quit);
    loop.exec();
  }

  void generate() {
    const int files = kiv_bench::smoke_mode() ? 600 : 50'000;
    constexpr int kPerFolder = 100;
    constexpr int kEvery = 10;  // one file in ten changes
    fs::create_directories(repo);
    must_git(repo, {"init", "-q", "-b", "main"});
    auto file = [&](int i) { return repo / numbered("d", i / kPerFolder) / (numbered("f", i) + ".txt"); };
    for (int i = 0; i < files; ++i) {
      if (i % kPerFolder == 0) fs::create_directories(file(i).parent_path());
      std::ofstream(file(i)) << "file " << i << "\n";
    }
    must_git(repo, {"add", "-A"});
    must_git(repo, {"-c", "user.name=Bench", "-c", "user.email=bench@example.com", "-c", "gc.auto=0", "commit", "-q", "-m", "base"});
    std::vector<std::string> staged = {"add", "--"};
    for (int i = 0; i < files; i += kEvery) {
      switch ((i / kEvery) % 3) {
        case 0:
          std::ofstream(file(i), std::ios::app) << "changed\n";
          break;
        case 1:
          std::ofstream(file(i), std::ios::app) << "staged\n";
          staged.push_back(fs::relative(file(i), repo).string());
          break;
        default:
          std::ofstream(file(i).parent_path() / (numbered("new", i) + ".txt")) << "new\n";
          break;
      }
      ++changed;
    }
    must_git(repo, staged);
    must_git(repo, {"status", "--porcelain=v1", "-uall"});
    opened = file(1);
  }
};

Workspace* shared = nullptr;

Workspace& workspace() {
  if (shared == nullptr) shared = new Workspace;
  return *shared;
}

void BM_RefreshToPanelFilled(benchmark::State& state) {
  Workspace& space = workspace();
  kiv_app::MainWindow& window = *space.window;
  QAbstractItemModel* model = window.source_control()->model();
  qint64 worst_stall_ms = 0;
  double worst_work_ms = 0;
  for (auto _ : state) {
    QEventLoop loop;
    const QMetaObject::Connection filled = QObject::connect(model, &QAbstractItemModel::modelReset, &loop,
                                                            [&] { QTimer::singleShot(0, &loop, &QEventLoop::quit); });
    // The event loop's pauses: the gaps between ticks of a 1 ms timer, in
    // wall time and in the GUI thread's own CPU time (a busy machine
    // stretches the first without any work of ours).
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QElapsedTimer since_tick;
    qint64 stall = 0;
    double last_cpu = kiv_bench::thread_cpu_ms();
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      stall = std::max(stall, since_tick.restart());
      const double cpu = kiv_bench::thread_cpu_ms();
      worst_work_ms = std::max(worst_work_ms, cpu - last_cpu);
      last_cpu = cpu;
    });
    since_tick.start();
    ticks.start();
    window.dispatch_source_control_refresh();
    loop.exec();
    QObject::disconnect(filled);
    worst_stall_ms = std::max(worst_stall_ms, stall);
  }
  state.counters["rows"] = model->rowCount();
  state.counters["max_stall_ms"] = static_cast<double>(worst_stall_ms);
  state.counters["max_gui_work_ms"] = worst_work_ms;
}
BENCHMARK(BM_RefreshToPanelFilled)->Unit(benchmark::kMillisecond)->UseRealTime();

// The provider's two calls alone, on this thread: what the worker waits for.
void BM_ProviderCallsAlone(benchmark::State& state) {
  const Workspace& space = workspace();
  const EditorPluginInfo& vcs = *kiv_app::MainWindow::plugin_manager().find_vcs_provider()->info;
  const std::string folder = space.opened.parent_path().string();
  for (auto _ : state) {
    EditorVcsChangeList* list = nullptr;
    if (vcs.vcs_list_changes(folder.c_str(), &list) != EDITOR_OK) {
      state.SkipWithError("vcs_list_changes failed");
      break;
    }
    vcs.vcs_free_changes(list);
    EditorBuffer branch{};
    vcs.vcs_current_branch(folder.c_str(), &branch);
    if (branch.free != nullptr) branch.free(&branch);
  }
}
BENCHMARK(BM_ProviderCallsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GitStatusYardstick(benchmark::State& state) {
  kiv_bench::time_git_status(state, workspace().repo);
  state.counters["changed_files"] = workspace().changed;
}
BENCHMARK(BM_GitStatusYardstick)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KIV_APP_BENCH_MAIN_THEN(QApplication, [] {
  delete shared;
  shared = nullptr;
})
