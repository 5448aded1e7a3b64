// The diff tab's body on a diff the size of a 16 MiB file: 300,000 rows in
// 5,000 hunks (far fewer in smoke mode). The layout (each row's hunk and
// the bands, then the scroll range) beside the model's own copy of the
// same provider records (from_abi); and the paint of a 1400 x 900 viewport
// in the middle of the diff, again (its texts laid out already) and a page
// further each time (every row new).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/vcs/DiffBody.h"
#include "app/vcs/DiffView.h"

namespace {

// Each hunk: 3 context rows, 27 removed, 27 added (one span each), 3 context.
constexpr int kRowsPerHunk = 60;
constexpr int kChangedPerHunk = 27;

struct Records {
  std::vector<std::string> texts;
  std::vector<EditorVcsDiffRow> rows;
  std::vector<EditorVcsHunk> hunks;
  std::vector<std::string> headers;
  EditorVcsSpan span{4, 6};
  EditorSideBySideDiff diff{};
  EditorVcsHunkList hunk_list{};

  explicit Records(int hunk_count) {
    const int total = hunk_count * kRowsPerHunk;
    texts.reserve(total);
    rows.reserve(total);
    headers.reserve(hunk_count);
    std::int64_t old_line = 1;
    std::int64_t new_line = 1;
    for (int h = 0; h < hunk_count; ++h) {
      const std::int64_t old_start = old_line;
      const std::int64_t new_start = new_line;
      auto add = [&](std::int32_t kind) {
        texts.push_back("    value_" + std::to_string(texts.size()) + " = compute(" + std::to_string(h) + ");");
        const bool changed = kind != 0;
        rows.push_back({kind, kind == 1 ? 0 : old_line, kind == 2 ? 0 : new_line, texts.back().c_str(),
                        changed ? &span : nullptr, changed ? 1u : 0u});
        if (kind != 1) ++old_line;
        if (kind != 2) ++new_line;
      };
      for (int i = 0; i < 3; ++i) add(0);
      for (int i = 0; i < kChangedPerHunk; ++i) add(2);
      for (int i = 0; i < kChangedPerHunk; ++i) add(1);
      for (int i = 0; i < 3; ++i) add(0);
      const auto old_count = static_cast<std::int32_t>(old_line - old_start);
      const auto new_count = static_cast<std::int32_t>(new_line - new_start);
      headers.push_back("@@ -" + std::to_string(old_start) + "," + std::to_string(old_count) + " +" +
                        std::to_string(new_start) + "," + std::to_string(new_count) + " @@ void f" + std::to_string(h) + "()");
      hunks.push_back({static_cast<std::int32_t>(old_start), old_count, static_cast<std::int32_t>(new_start), new_count,
                       headers.back().c_str()});
      // Unchanged lines between hunks.
      old_line += 10;
      new_line += 10;
    }
    diff.rows = rows.data();
    diff.row_count = rows.size();
    diff.additions = diff.deletions = hunk_count * kChangedPerHunk;
    hunk_list = {hunks.data(), hunks.size()};
  }
};

struct Shared {
  Records records{kiv_bench::smoke_mode() ? 50 : 5000};
  kiv_app::DiffModel model =
      kiv_app::DiffView::from_abi(&records.diff, &records.hunk_list, QStringLiteral("/repo/src/big.cpp"), 0);
  std::unique_ptr<kiv_app::DiffBody> body = std::make_unique<kiv_app::DiffBody>(&model, nullptr);

  Shared() {
    body->resize(1400, 900);
    body->rebuild_layout();
    body->update_scrollbars();
    // The first paint loads the fonts; the benchmark measures the others.
    QImage warm(body->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    body->viewport()->render(&warm);
  }
};

Shared* shared = nullptr;

Shared& state_of() {
  if (shared == nullptr) shared = new Shared;
  return *shared;
}

void BM_FromAbi(benchmark::State& state) {
  const Records& records = state_of().records;
  for (auto _ : state) {
    kiv_app::DiffModel model = kiv_app::DiffView::from_abi(&records.diff, &records.hunk_list, QStringLiteral("/r/a"), 0);
    benchmark::DoNotOptimize(model.rows.size());
  }
  state.counters["rows"] = static_cast<double>(records.rows.size());
}
BENCHMARK(BM_FromAbi)->Unit(benchmark::kMillisecond);

void BM_LayoutAndScrollRange(benchmark::State& state) {
  kiv_app::DiffBody& body = *state_of().body;
  for (auto _ : state) {
    body.rebuild_layout();
    body.update_scrollbars();
    benchmark::DoNotOptimize(body.items().size());
  }
  state.counters["items"] = static_cast<double>(body.items().size());
}
BENCHMARK(BM_LayoutAndScrollRange)->Unit(benchmark::kMillisecond);

void BM_PaintMiddleViewport(benchmark::State& state) {
  kiv_app::DiffBody& body = *state_of().body;
  body.verticalScrollBar()->setValue(body.verticalScrollBar()->maximum() / 2);
  QImage image(body.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) body.viewport()->render(&image);
  state.counters["bands_painted"] = static_cast<double>(body.hits().size());
}
BENCHMARK(BM_PaintMiddleViewport)->Unit(benchmark::kMillisecond);

// Page Down from the middle: every paint lays out rows it has not shown.
void BM_PaintNextPage(benchmark::State& state) {
  kiv_app::DiffBody& body = *state_of().body;
  QScrollBar& bar = *body.verticalScrollBar();
  bar.setValue(bar.maximum() / 2);
  QImage image(body.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    bar.setValue(bar.value() + bar.pageStep() < bar.maximum() ? bar.value() + bar.pageStep() : 0);
    body.viewport()->render(&image);
  }
}
BENCHMARK(BM_PaintNextPage)->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN_THEN(QApplication, [] {
  delete shared;
  shared = nullptr;
})
