// The layout manager on very large documents.
//
// BM_RebuildIndexWrapOff rebuilds the visual line index of a document of
// 10^7 lines (10^5 in smoke mode) with wrap off: no layout, counts only.
// BM_KeystrokeWrapOn types one character into a middle paragraph of a 1 GiB
// document (10^7 lines of about 107 bytes; 4 MiB in smoke mode) with wrap on:
// the document edit, one synchronous paragraph layout and a logarithmic index
// update. The goal is a keystroke's core work under 1 ms at 10^7 lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "BenchSupport.h"
#include "LayoutBenchFakes.h"
#include "editor/document/Document.h"
#include "editor/layout/LayoutManager.h"

namespace {

using editor::Document;
using editor::layout::LayoutManager;

using kiv_bench::ByteSegmenter;
using kiv_bench::MonoMeasurer;

// `lines` lines of `line_bytes` bytes each (the line break included).
std::string make_text(std::uint64_t lines, std::uint64_t line_bytes) {
  static const std::string kWords = "the quick brown fox jumps over the lazy dog ";
  std::string line;
  while (line.size() + 1 < line_bytes) line += kWords;
  line.resize(line_bytes - 1);
  line += '\n';
  std::string text;
  text.reserve(lines * line_bytes);
  for (std::uint64_t i = 0; i < lines; ++i) text += line;
  text.pop_back();
  return text;
}

void BM_RebuildIndexWrapOff(benchmark::State& state) {
  const std::uint64_t lines = kiv_bench::input_size(10'000'000, 100'000);
  Document document;
  document.replace_all(make_text(lines, 2));
  MonoMeasurer measurer;
  ByteSegmenter segmenter;
  LayoutManager manager(document, measurer, segmenter, 4);
  for (auto _ : state) {
    manager.rebuild_index();
    benchmark::ClobberMemory();
  }
  state.counters["lines"] = static_cast<double>(document.table().line_count());
  state.counters["ns_per_line"] = benchmark::Counter(
      static_cast<double>(document.table().line_count()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["total_rows"] = static_cast<double>(manager.total_rows());
}
BENCHMARK(BM_RebuildIndexWrapOff)->Unit(benchmark::kMillisecond);

struct HugeWrappedDocument {
  static constexpr std::uint64_t kLineBytes = 107;

  HugeWrappedDocument()
      : lines(kiv_bench::input_size(1'073'741'824, 4'194'304) / kLineBytes),
        manager((document.replace_all(make_text(lines, kLineBytes)), document), measurer, segmenter, 4),
        subscription(document.add_listener([this](const Document::Change& change) { manager.on_text_changed(change); })) {
    manager.set_wrap_enabled(true);
    manager.on_width_changed(400.f);  // about 2 rows per line
  }

  std::uint64_t lines;
  Document document;
  MonoMeasurer measurer;
  ByteSegmenter segmenter;
  LayoutManager manager;
  Document::Subscription subscription;
};

// Typing a character and deleting it again, so the paragraph keeps its size:
// each edit is the piece-table change, its undo step and the manager's work.
void BM_KeystrokeWrapOn(benchmark::State& state) {
  HugeWrappedDocument huge;
  const auto paragraph = static_cast<std::uint32_t>(huge.lines / 2);
  const std::uint64_t offset = huge.document.table().offset_of_line(paragraph) + 10;
  std::uint64_t group = 1;
  for (auto _ : state) {
    huge.document.insert(offset, "x", group++);
    huge.document.erase(offset, 1, group++);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.counters["us_per_edit"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["lines"] = static_cast<double>(huge.document.table().line_count());
  state.counters["bytes"] = static_cast<double>(huge.document.table().size());
  state.counters["rows_of_edited_paragraph"] = huge.manager.effective_rows(paragraph);
}
BENCHMARK(BM_KeystrokeWrapOn)->Unit(benchmark::kMicrosecond);

// The manager's share of a keystroke alone: one paragraph relaid
// synchronously and one index update.
void BM_ManagerReactionToTyping(benchmark::State& state) {
  HugeWrappedDocument huge;
  const auto paragraph = static_cast<std::uint32_t>(huge.lines / 2);
  const Document::Change typed{Document::Change::Kind::Inserted, huge.document.table().offset_of_line(paragraph) + 10,
                               "x"};
  for (auto _ : state) huge.manager.on_text_changed(typed);
  state.counters["lines"] = static_cast<double>(huge.document.table().line_count());
}
BENCHMARK(BM_ManagerReactionToTyping)->Unit(benchmark::kMicrosecond);

}  // namespace
