// Wrapping cost on long paragraphs and the cost of visual-line queries on
// documents of many paragraphs.
//
// BM_CountRowsOfLongParagraph counts the rows of one 100 MB paragraph (1 MB in
// smoke mode): "peak_working_bytes" is the most heap the call held at once
// (one segmentation chunk plus one row's clusters, whatever the length), and
// "allocs_per_row" shows that counting allocates nothing per row.
// BM_WrapLongParagraph builds the rows, reported as rows per second.
// BM_VisualLineIndex* report ns per query at 10^5, 10^6 and 10^7 paragraphs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LayoutBenchFakes.h"
#include "editor/layout/VisualLineIndex.h"
#include "editor/layout/Wrap.h"

namespace {

// Heap accounting for the whole program: live bytes, the peak since the last
// reset, and the number of allocations.
std::atomic<std::int64_t> g_live_bytes{0};
std::atomic<std::int64_t> g_peak_bytes{0};
std::atomic<std::uint64_t> g_allocations{0};

void note_allocation(std::size_t size) {
  const std::int64_t live = g_live_bytes.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
  std::int64_t peak = g_peak_bytes.load();
  while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live)) {
  }
  g_allocations.fetch_add(1);
}

}  // namespace

// Each block carries its size in a 16-byte header so that delete can count it.
void* operator new(std::size_t size) {
  void* block = std::malloc(size + 16);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  note_allocation(size);
  return static_cast<char*>(block) + 16;
}

void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - 16;
  g_live_bytes.fetch_sub(static_cast<std::int64_t>(*static_cast<std::size_t*>(block)));
  std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace {

using editor::layout::WrapIndentMode;

using kiv_bench::ByteSegmenter;
using kiv_bench::MonoMeasurer;

std::string words_paragraph(std::uint64_t bytes) {
  static const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"};
  std::string text;
  text.reserve(bytes + 16);
  std::mt19937 random(7);
  while (text.size() < bytes) {
    text += kWords[random() % 8];
    text += ' ';
  }
  text.resize(bytes);
  return text;
}

constexpr float kWidth = 800.f;  // 100 clusters per row

void BM_CountRowsOfLongParagraph(benchmark::State& state) {
  const std::string text = words_paragraph(kiv_bench::input_size(100'000'000, 1'000'000));
  MonoMeasurer measurer;
  ByteSegmenter segmenter;
  int rows = 0;
  std::int64_t peak_working = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::int64_t base = g_live_bytes.load();
    g_peak_bytes.store(base);
    const std::uint64_t allocations_before = g_allocations.load();
    rows = editor::layout::wrap_row_count(text, kWidth, measurer, segmenter, 4, WrapIndentMode::None, false);
    peak_working = std::max(peak_working, g_peak_bytes.load() - base);
    allocations = g_allocations.load() - allocations_before;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["rows"] = rows;
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  state.counters["peak_working_bytes"] = static_cast<double>(peak_working);
  state.counters["chunk_bytes"] = static_cast<double>(editor::layout::kWrapChunkBytes);
  state.counters["allocs_per_row"] = static_cast<double>(allocations) / std::max(rows, 1);
}
BENCHMARK(BM_CountRowsOfLongParagraph)->Unit(benchmark::kMillisecond);

void BM_WrapLongParagraph(benchmark::State& state) {
  const std::string text = words_paragraph(kiv_bench::input_size(8'000'000, 256'000));
  MonoMeasurer measurer;
  ByteSegmenter segmenter;
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto layout = editor::layout::wrap_paragraph(text, kWidth, measurer, segmenter, 4, WrapIndentMode::Same, false);
    rows = layout.rows.size();
    benchmark::DoNotOptimize(layout.rows.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WrapLongParagraph)->Unit(benchmark::kMillisecond);

void paragraph_counts(benchmark::internal::Benchmark* bench) {
  bench->Arg(100'000);
  if (kiv_bench::smoke_mode()) return;
  bench->Arg(1'000'000)->Arg(10'000'000);
}

editor::layout::VisualLineIndex make_index(std::size_t paragraphs) {
  std::vector<int> counts(paragraphs);
  std::mt19937 random(11);
  for (int& c : counts) c = static_cast<int>(random() % 4);  // some hidden, some wrapped
  editor::layout::VisualLineIndex index;
  index.reset(std::move(counts));
  return index;
}

void BM_VisualLineIndexRowsBefore(benchmark::State& state) {
  const auto paragraphs = static_cast<std::uint32_t>(state.range(0));
  const auto index = make_index(paragraphs);
  std::mt19937 random(3);
  for (auto _ : state) benchmark::DoNotOptimize(index.visual_lines_before(random() % paragraphs));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VisualLineIndexRowsBefore)->Apply(paragraph_counts);

void BM_VisualLineIndexParagraphAtRow(benchmark::State& state) {
  const auto index = make_index(static_cast<std::size_t>(state.range(0)));
  std::mt19937_64 random(5);
  const auto total = static_cast<std::uint64_t>(index.total());
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.paragraph_at_visual_line(static_cast<std::int64_t>(random() % total)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VisualLineIndexParagraphAtRow)->Apply(paragraph_counts);

void BM_VisualLineIndexUpdate(benchmark::State& state) {
  const auto paragraphs = static_cast<std::uint32_t>(state.range(0));
  auto index = make_index(paragraphs);
  std::mt19937 random(9);
  for (auto _ : state) index.update(random() % paragraphs, static_cast<int>(random() % 5));
  benchmark::DoNotOptimize(index.total());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VisualLineIndexUpdate)->Apply(paragraph_counts);

}  // namespace
