// Listing one very large folder in the folders tree.
//
// Input: a generated folder of 100,000 entries, 5,000 folders and 95,000
// empty files (1,000 entries in smoke mode), in the page cache before timing.
//   BM_BareWalk                  std::filesystem::directory_iterator over the
//                                folder with is_directory per entry: the
//                                yardstick, what reading the folder costs.
//   BM_ModelFetchMore            the model's first listing of the folder as a
//                                root row (reading, sorting, making the rows).
//   BM_ModelRefreshOneFileAdded  refresh_directory of the listed folder after
//                                one file was added to it.
//   BM_PanelClickUntilPainted    a click on the folder's root row in a shown
//                                folders panel (it becomes active, is listed
//                                and expands) until the tree has painted.
// Goals: the listing within 2x of the bare walk, the refresh within 1.5x of
// the listing, the click within 1.5x of the listing. By hand, run it with
// QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTreeView>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "FirstPaint.h"
#include "app/folders/MultiRootFileModel.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/io/FsPath.h"

namespace {

namespace fs = std::filesystem;

// One folder in twenty.
constexpr std::uint64_t kFolderShare = 20;

std::uint64_t entry_count() { return kiv_bench::input_size(100'000, 1'000); }

// The generated folder, made once.
const fs::path& large_folder() {
  static kiv_bench::BenchFolder folder("folders-model");
  static const fs::path path = [] {
    const fs::path root = folder.dir / "large";
    fs::create_directories(root);
    for (std::uint64_t index = 0; index < entry_count(); ++index) {
      const std::string name = "entry_" + std::to_string(index * 7919 % entry_count());
      if (index % kFolderShare == 0)
        fs::create_directory(root / name);
      else
        std::ofstream(root / (name + ".txt"));
    }
    return root;
  }();
  return path;
}

void BM_BareWalk(benchmark::State& state) {
  const fs::path& folder = large_folder();
  for (auto _ : state) {
    std::size_t folders = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
      std::error_code type_error;
      folders += it->is_directory(type_error) ? 1 : 0;
    }
    benchmark::DoNotOptimize(folders);
  }
  state.counters["entries"] = double(entry_count());
}

void BM_ModelFetchMore(benchmark::State& state) {
  const QString folder = kiv_app::to_qstring(large_folder());
  for (auto _ : state) {
    kiv_app::MultiRootFileModel model;
    model.add_root(folder);
    const QModelIndex root = model.index(0, 0);
    const auto start = std::chrono::steady_clock::now();
    model.fetchMore(root);
    const auto end = std::chrono::steady_clock::now();
    if (model.rowCount(root) != int(entry_count())) {
      state.SkipWithError("the listing misses entries");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["entries"] = double(entry_count());
}

void BM_ModelRefreshOneFileAdded(benchmark::State& state) {
  const fs::path& folder = large_folder();
  kiv_app::MultiRootFileModel model;
  model.add_root(kiv_app::to_qstring(folder));
  const QModelIndex root = model.index(0, 0);
  model.fetchMore(root);
  const fs::path added = folder / "added_entry.txt";
  for (auto _ : state) {
    std::ofstream(added).put('\n');
    const auto start = std::chrono::steady_clock::now();
    model.refresh_directory(kiv_app::to_qstring(folder));
    const auto end = std::chrono::steady_clock::now();
    if (model.rowCount(root) != int(entry_count()) + 1) {
      state.SkipWithError("the refresh missed the new file");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    fs::remove(added);
    model.refresh_directory(kiv_app::to_qstring(folder));
  }
  state.counters["entries"] = double(entry_count());
}

// A frame that has not come by then counts as a failure.
constexpr int kFrameTimeoutMs = 10'000;

bool run_until(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < kFrameTimeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

void send_click(QWidget* widget, const QPoint& at) {
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
  }
}

void BM_PanelClickUntilPainted(benchmark::State& state) {
  const QString folder = kiv_app::to_qstring(large_folder());
  kiv_app::ProjectTreePanel panel;
  panel.resize(300, 800);
  panel.show();
  auto* tree = panel.findChild<QTreeView*>();
  for (auto _ : state) {
    panel.add_root(folder);
    const QModelIndex root = tree->model()->index(0, 0);
    // The row laid out and on screen before the click.
    if (!run_until([&] { return tree->visualRect(root).isValid() && tree->viewport()->isVisible(); })) {
      state.SkipWithError("the panel showed no row");
      return;
    }
    QCoreApplication::processEvents();
    const kiv_bench::FirstPaint paint(tree->viewport());
    const auto start = std::chrono::steady_clock::now();
    send_click(tree->viewport(), tree->visualRect(root).center());
    const bool painted = run_until([&] { return paint.painted; });
    const auto end = std::chrono::steady_clock::now();
    if (!painted || tree->model()->rowCount(root) != int(entry_count())) {
      state.SkipWithError("the click did not list and paint the folder");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    panel.remove_root(folder);
    QCoreApplication::processEvents();
  }
  state.counters["entries"] = double(entry_count());
}

BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ModelFetchMore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ModelRefreshOneFileAdded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PanelClickUntilPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

KIV_APP_BENCH_MAIN(QApplication)
