// The table format's two passes over a whole file's worth of bytes.
//
//   BM_TokenizeWindows  csv_tokenize over the 64 KiB windows of a generated
//                       CSV of 64 MiB (4 MiB in smoke mode), as the text
//                       view's highlighter asks for them (MB/s)
//   BM_IndexRows        CsvModel's row index over a mapped 1 GiB CSV
//                       (KIV_BENCH_CSV_FILE, or generated; 6 MiB in smoke mode)
//                       beside `wc -l` of the same file in the same run
//                       (wc_ms, ratio = ours / wc's; goal within 3x) and the
//                       heap the index takes per row (goal 8 bytes)
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>

#include "BenchCsv.h"
#include "BenchSupport.h"
#include "app/viewers/CsvModel.h"
#include "editor/document/Document.h"
#include "plugins/gridtext_codec/CsvTokenize.h"

namespace {

constexpr std::uint64_t kWindow = 64 * 1024;

void BM_TokenizeWindows(benchmark::State& state) {
  static const std::string text = kiv_bench::csv_text(kiv_bench::input_size(64 << 20, 4 << 20));
  std::uint64_t spans_total = 0;
  for (auto _ : state) {
    for (std::uint64_t at = 0; at < text.size(); at += kWindow) {
      EditorTokenSpan* spans = nullptr;
      std::size_t count = 0;
      const std::size_t length = std::min<std::uint64_t>(kWindow, text.size() - at);
      if (csv_tokenize(nullptr, text.data() + at, length, at, nullptr, nullptr, &spans, &count) != EDITOR_OK) {
        state.SkipWithError("csv_tokenize failed");
        return;
      }
      spans_total += count;
      csv_syntax_free_spans(spans);
    }
  }
  benchmark::DoNotOptimize(spans_total);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TokenizeWindows)->Unit(benchmark::kMillisecond);

void BM_IndexRows(benchmark::State& state) {
  static const kiv_bench::CsvFile file("gridtext-codec", 1ull << 30, 6ull << 20);
  editor::Document document;
  if (!document.load(file.path())) {
    state.SkipWithError("cannot load the input file");
    return;
  }
  int rows = 0;
  double seconds = 0;
  double heap_per_row = 0;
  for (auto _ : state) {
    const std::size_t heap_before = mallinfo2().uordblks;
    const auto start = std::chrono::steady_clock::now();
    auto model = std::make_unique<kiv_app::CsvModel>(document.table(), "csv");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rows = model->row_count();
    heap_per_row = static_cast<double>(mallinfo2().uordblks - heap_before) / std::max(rows, 1);
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["rows"] = rows;
  state.counters["heap_bytes_per_row"] = heap_per_row;
  const double wc = kiv_bench::best_wall_seconds("wc", "wc -l '" + file.path() + "'");
  if (wc > 0) {
    state.counters["wc_ms"] = wc * 1000;
    state.counters["ratio"] = seconds / static_cast<double>(state.iterations()) / wc;
  }
}
BENCHMARK(BM_IndexRows)->Unit(benchmark::kMillisecond);

}  // namespace
