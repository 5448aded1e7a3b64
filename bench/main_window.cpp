// Opening the main window on a very large file.
//
// Input: the file named by KIV_BENCH_HUGE_LOG, or generated log lines of about
// 70 bytes (2 GiB; 6 MiB in smoke mode), in the page cache before timing.
//   BM_WindowWithLargeFileToFirstFrame  constructing the window, loading the
//                                       file into an editor tab (mapped, its
//                                       line index built in the background),
//                                       showing the window, until the tab's
//                                       text view has painted its first frame.
//   BM_EmptyWindowToFirstFrame          the same window without a tab, until
//                                       its first frame: the shell's share.
//   BM_OpenPathInShownWindowToFirstFrame
//                                       open_path of the file in a window
//                                       already on screen, until the new
//                                       tab's text view has painted its first
//                                       frame.
//   BM_DocumentLoadOnly                 the core's load of the same file, the
//                                       yardstick of the tab's share.
// The goals are under 300 ms for the window with the file and under 150 ms
// for open_path, and nothing that grows with the file. By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdint>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "FirstPaint.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/settings/FontManager.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/theme/ThemeManager.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"

namespace {

constexpr std::uint64_t kFullSize = 2ull << 30;
constexpr std::uint64_t kSmokeSize = 6ull << 20;
// A frame that has not come by then counts as a failure.
constexpr int kFrameTimeoutMs = 10'000;

kiv_bench::LogLinesFile& input() {
  static kiv_bench::LogLinesFile file("main-window", kFullSize, kSmokeSize);
  return file;
}

// Start-up's own set-up of the looks, once.
void prepare_application() {
  static const bool prepared = [] {
    kiv_app::ThemeManager::instance().initFromSettings();
    kiv_app::FontManager::registerUserFonts();
    kiv_app::FontManager::instance().applyGlobal();
    return true;
  }();
  (void)prepared;
}

using kiv_bench::FirstPaint;

// Runs the event loop until `paint` saw its widget painted; false when no
// frame came in time.
bool wait_for_paint(const FirstPaint& paint) {
  QElapsedTimer clock;
  clock.start();
  while (!paint.painted && clock.elapsed() < kFrameTimeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return paint.painted;
}

// Shows `window` and runs the event loop until `paint` saw its widget
// painted; records the time since `start` as the iteration's, or fails the
// run when no frame came.
bool record_first_frame(benchmark::State& state, QWidget& window, const FirstPaint& paint,
                        std::chrono::steady_clock::time_point start) {
  window.show();
  const bool painted = wait_for_paint(paint);
  const auto end = std::chrono::steady_clock::now();
  if (!painted) {
    state.SkipWithError("no frame came");
    return false;
  }
  state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  return true;
}

void BM_WindowWithLargeFileToFirstFrame(benchmark::State& state) {
  prepare_application();
  const std::filesystem::path path = input().path();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    kiv_app::MainWindow window;
    auto* tab = new kiv_app::EditorWidget(kiv_app::MainWindow::plugin_manager(), nullptr);
    if (!tab->load_file(path)) {
      delete tab;
      state.SkipWithError("cannot load the input file");
      return;
    }
    window.findChild<kiv_app::EditorTabWidget*>()->addTab(tab, kiv_app::MainWindow::display_name(tab));
    const FirstPaint paint(tab->view()->viewport());
    if (!record_first_frame(state, window, paint, start)) return;
  }
  state.counters["file_bytes"] = static_cast<double>(input().size());
}

void BM_EmptyWindowToFirstFrame(benchmark::State& state) {
  prepare_application();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    kiv_app::MainWindow window;
    const FirstPaint paint(&window);
    if (!record_first_frame(state, window, paint, start)) return;
  }
}

void BM_OpenPathInShownWindowToFirstFrame(benchmark::State& state) {
  prepare_application();
  const QString path = kiv_app::to_qstring(input().path());
  kiv_app::MainWindow window;
  window.show();
  if (!wait_for_paint(FirstPaint(&window))) {
    state.SkipWithError("the window showed no frame");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!window.open_path(path)) {
      state.SkipWithError("cannot open the input file");
      return;
    }
    // The tab is made inside open_path and first painted by the event loop.
    kiv_app::EditorWidget* tab = window.current_editor();
    const FirstPaint paint(tab->view()->viewport());
    if (!record_first_frame(state, window, paint, start)) return;
    delete tab;
  }
  state.counters["file_bytes"] = static_cast<double>(input().size());
}

void BM_DocumentLoadOnly(benchmark::State& state) {
  const std::filesystem::path path = input().path();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    editor::Document document;
    const bool loaded = document.load(path);
    const auto end = std::chrono::steady_clock::now();
    if (!loaded) {
      state.SkipWithError("cannot load the input file");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["file_bytes"] = static_cast<double>(input().size());
}

BENCHMARK(BM_WindowWithLargeFileToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EmptyWindowToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenPathInShownWindowToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DocumentLoadOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

KIV_APP_BENCH_MAIN(QApplication)
