// Opening a large CSV in the table tab, and painting its grid.
//
//   BM_OpenTable       load_file of a 1 GiB CSV (KIV_BENCH_CSV_FILE, or
//                      generated; 6 MiB in smoke mode) in a shown tab until
//                      the first paint with rows (first_paint_ms) and until
//                      every row is indexed (the time), beside `wc -l` of
//                      the same file in the same run (wc_ms, ratio = ours /
//                      wc's; goal within 3x); peak_rss_mib beside the goal
//                      budget_mib = the file's size + 8 bytes a row + 64 MiB
//   BM_PaintViewport   one paint of a 40-row viewport of that table into an
//                      image (goal under 5 ms)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <chrono>
#include <memory>

#include "AppBenchMain.h"
#include "BenchCsv.h"
#include "BenchSupport.h"
#include "app/viewers/CsvModel.h"
#include "app/viewers/CsvTableView.h"
#include "app/viewers/CsvTableWidget.h"
#include "editor/plugins/PluginManager.h"

namespace {

constexpr int kViewportRows = 40;

const kiv_bench::CsvFile& input() {
  static const kiv_bench::CsvFile file("csv-table", 1ull << 30, 6ull << 20);
  return file;
}

editor::PluginManager& plugins() {
  static editor::PluginManager manager;
  return manager;
}

void BM_OpenTable(benchmark::State& state) {
  const kiv_bench::CsvFile& file = input();
  double first_paint = 0;
  double indexed = 0;
  int rows = 0;
  for (auto _ : state) {
    auto tab = std::make_unique<kiv_app::CsvTableWidget>(plugins());
    tab->resize(1200, 900);
    tab->show();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    if (!tab->load_file(file.path())) {
      state.SkipWithError("cannot open the input file");
      return;
    }
    while (tab->model()->row_count() <= kViewportRows && tab->indexing()) QApplication::processEvents();
    tab->view()->viewport()->repaint();
    first_paint += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    while (tab->indexing()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    indexed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rows = tab->model()->row_count();
    state.PauseTiming();
    tab.reset();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["rows"] = rows;
  state.counters["first_paint_ms"] = first_paint / n * 1000;
  state.counters["indexed_ms"] = indexed / n * 1000;
  state.counters["peak_rss_mib"] = static_cast<double>(kiv_bench::peak_rss_bytes()) / (1 << 20);
  state.counters["budget_mib"] = (static_cast<double>(file.size()) + 8.0 * rows) / (1 << 20) + 64;
  const double wc = kiv_bench::best_wall_seconds("wc", "wc -l '" + file.path() + "'");
  if (wc > 0) {
    state.counters["wc_ms"] = wc * 1000;
    state.counters["ratio"] = indexed / n / wc;
  }
}
BENCHMARK(BM_OpenTable)->Unit(benchmark::kMillisecond)->Iterations(kiv_bench::smoke_mode() ? 1 : 3);

void BM_PaintViewport(benchmark::State& state) {
  auto tab = std::make_unique<kiv_app::CsvTableWidget>(plugins());
  tab->show();
  if (!tab->load_file(input().path())) {
    state.SkipWithError("cannot open the input file");
    return;
  }
  while (tab->indexing()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  kiv_app::CsvTableView* view = tab->view();
  view->resize(1200, view->header_h() + kViewportRows * view->row_h() + view->horizontalScrollBar()->height());
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
  QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    view->viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["rows_shown"] = view->visible_row_count();
}
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMicrosecond);

}  // namespace

KIV_APP_BENCH_MAIN_THEN(QApplication, [] {})
