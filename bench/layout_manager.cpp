// The layout manager on very large documents.
//
// BM_RebuildIndexWrapOff rebuilds the visual line index of a document of
// 10^7 lines (10^5 in smoke mode) with wrap off: no layout, no folds, so no
// count per line.
// BM_KeystrokeWrapOn types one character into a middle paragraph of a 1 GiB
// document (10^7 lines of about 107 bytes; 4 MiB in smoke mode) with wrap on:
// the document edit, one synchronous paragraph layout and a logarithmic index
// update. The goal is a keystroke's core work under 1 ms at 10^7 lines.
//
// Line breaks and the end of progressive indexing, in the generated log file
// of 2 GiB (about 30.7 M lines of about 70 bytes, or the file named by
// KIV_BENCH_HUGE_LOG; 6 MiB in smoke mode), memory-mapped, wrap off, and in the
// 1 GiB wrapped document with every row counted, as after the row-count sweep:
//   BM_LineBreakWrapOff / BM_LineBreakWrapOn  one line break typed in the
//       middle: the document's insert and the manager's reaction to it
//       (manager_us alone, and its slowest). Wrap on, the layout cache is
//       full around the edit, and the line breaks are either erased again
//       (not timed) or typed in a row, so that index blocks fill and split.
//   BM_IndexCompletion/wrap:0|1               on_line_count_changed once the
//       progressive index of the 2 GiB file is complete, for a manager bound
//       while the line count was an estimate (wrap on: 100 000 lines counted).
//   BM_FullRebuildYardstick/2GiB-wrap-off|1GiB-wrap-on  what each of these
//       cost before: a count per line and a Fenwick tree over all of them
//       built again (with a cache probe per line while wrap is on).
// The goal is a line break well under 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BlockIndex.h"
#include "LayoutBenchFakes.h"
#include "editor/document/Document.h"
#include "editor/layout/LayoutManager.h"

namespace {

using editor::Document;
using editor::layout::LayoutManager;

using kiv_bench::ByteSegmenter;
using kiv_bench::MonoMeasurer;

constexpr std::uint64_t kLogFileSize = 2ull << 30;
constexpr std::uint64_t kSmokeLogFileSize = 6ull << 20;
// Line breaks typed per run; each leaves an undo step, so the count is fixed.
constexpr int kLineBreaks = 5'000;
constexpr int kSmokeLineBreaks = 20;
// Managers bound while the index is progressive, one per completion measured.
constexpr int kCompletions = 10;
constexpr int kSmokeCompletions = 2;
constexpr std::uint32_t kCountedBeforeCompletion = 100'000;
// Row counts handed in per call, as a row-count worker hands in a chunk.
constexpr std::uint32_t kCountsPerIngest = 2'000;
constexpr float kWrapWidth = 400.f;

int line_breaks() { return kiv_bench::smoke_mode() ? kSmokeLineBreaks : kLineBreaks; }
int completions() { return kiv_bench::smoke_mode() ? kSmokeCompletions : kCompletions; }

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

// The row index as it was: a count per line, from the cache while wrap is
// on, and a Fenwick tree over all of them, built again in full for every
// line break and at index completion.
std::int64_t full_rebuild(const LayoutManager& manager, std::uint32_t lines) {
  std::vector<int> counts(lines, 1);
  if (manager.wrap_enabled()) {
    for (std::uint32_t p = 0; p < lines; ++p) {
      if (const auto* layout = manager.cache().peek(p, manager.layout_epoch(), manager.effective_wrap_width(),
                                                    manager.measurer().generation(), manager.indent_stamp())) {
        counts[p] = static_cast<int>(layout->rows.size());
      }
    }
  }
  std::vector<std::int64_t> tree(std::size_t{lines} + 1, 0);
  for (std::uint64_t i = 1; i < tree.size(); ++i) {
    tree[i] += counts[i - 1];
    const std::uint64_t parent = i + (i & (~i + 1));
    if (parent < tree.size()) tree[parent] += tree[i];
  }
  return tree.back();
}

void report_index(benchmark::State& state, const LayoutManager& manager, const Document& document) {
  state.counters["lines"] = static_cast<double>(document.table().line_count());
  state.counters["total_rows"] = static_cast<double>(manager.total_rows());
  state.counters["index_blocks"] = static_cast<double>(manager.index().block_count());
  state.counters["stored_counts"] = static_cast<double>(manager.index().stored_counts());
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
  report_index(state, manager, document);
}
BENCHMARK(BM_RebuildIndexWrapOff)->Unit(benchmark::kMicrosecond);

// A manager fed every change of its document, timing its own reaction.
struct TimedManager {
  TimedManager(Document& document, bool wrap)
      : manager(document, measurer, segmenter, 4),
        subscription(document.add_listener([this](const Document::Change& change) {
          const auto start = std::chrono::steady_clock::now();
          manager.on_text_changed(change);
          spent += std::chrono::steady_clock::now() - start;
        })) {
    manager.set_wrap_enabled(wrap);
    manager.on_width_changed(kWrapWidth);
  }

  // Row counts for every paragraph as the sweep hands them in, varying as
  // the lengths of real lines make them, so nothing is a run.
  void count_every_row(std::uint32_t lines) {
    std::vector<int> chunk(kCountsPerIngest);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = 2 + static_cast<int>(i % 3 == 0);
    for (std::uint32_t first = 0; first < lines; first += kCountsPerIngest) {
      manager.ingest_row_counts(first, chunk, manager.text_version(), manager.effective_wrap_width(),
                                measurer.generation(), manager.indent_stamp());
    }
  }

  MonoMeasurer measurer;
  ByteSegmenter segmenter;
  LayoutManager manager;
  std::chrono::steady_clock::duration spent{};
  Document::Subscription subscription;
};

struct HugeWrappedDocument {
  static constexpr std::uint64_t kLineBytes = 107;

  HugeWrappedDocument()
      : lines(kiv_bench::input_size(1'073'741'824, 4'194'304) / kLineBytes),
        timed((document.replace_all(make_text(lines, kLineBytes)), document), true) {}

  std::uint64_t lines;
  Document document;
  TimedManager timed;
};

// The 2 GiB log file, mapped and completely indexed.
struct LoadedLogFile {
  LoadedLogFile() : file("layout-manager", kLogFileSize, kSmokeLogFileSize) {
    loaded = document.load(file.path());
    kiv_bench::index_completely(document);
    loaded = loaded && !document.table().progressive();
  }

  kiv_bench::LogLinesFile file;
  Document document;
  bool loaded = false;
};

LoadedLogFile& log_file() {
  static LoadedLogFile loaded;
  return loaded;
}

// Typing a line break at one place, and either deleting it again, so the
// document keeps its lines, or typing the next one after it, so index
// blocks fill and split: each edit is the piece-table change, its undo step
// and the manager's work; only the line break is timed.
void type_line_breaks(benchmark::State& state, Document& document, TimedManager& timed, bool in_a_row) {
  std::uint64_t offset = document.table().offset_of_line(document.table().line_count() / 2) + 10;
  std::chrono::steady_clock::duration manager_time{};
  std::chrono::steady_clock::duration slowest{};
  for (auto _ : state) {
    timed.spent = {};
    const auto start = std::chrono::steady_clock::now();
    document.insert(offset, "\n", 0);
    const auto end = std::chrono::steady_clock::now();
    manager_time += timed.spent;
    slowest = std::max(slowest, timed.spent);
    if (in_a_row) {
      ++offset;
    } else {
      document.erase(offset, 1, 0);
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  const auto micros = [](std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
  };
  state.counters["manager_us"] = micros(manager_time) / static_cast<double>(state.iterations());
  state.counters["slowest_manager_us"] = micros(slowest);
  report_index(state, timed.manager, document);
}

void BM_LineBreakWrapOff(benchmark::State& state) {
  LoadedLogFile& input = log_file();
  if (!input.loaded) {
    state.SkipWithError("cannot load and index the input file");
    return;
  }
  TimedManager timed(input.document, false);
  type_line_breaks(state, input.document, timed, false);
}
BENCHMARK(BM_LineBreakWrapOff)->UseManualTime()->Iterations(line_breaks())->Unit(benchmark::kMicrosecond);

void BM_LineBreakWrapOn(benchmark::State& state) {
  HugeWrappedDocument huge;
  huge.timed.count_every_row(static_cast<std::uint32_t>(huge.lines));
  // A full layout cache around the edit, as scrolling leaves it: every line
  // break renumbers its entries.
  const auto middle = static_cast<std::uint32_t>(huge.lines / 2);
  const auto cached = static_cast<std::uint32_t>(std::min<std::uint64_t>(editor::layout::kLayoutCacheCapacity, huge.lines));
  for (std::uint32_t p = middle - std::min(middle, cached / 2), end = p + cached; p < end; ++p) {
    huge.timed.manager.layout_of(p);
  }
  type_line_breaks(state, huge.document, huge.timed, state.range(0) != 0);
  state.counters["cached_layouts"] = static_cast<double>(huge.timed.manager.cache().size());
}
BENCHMARK(BM_LineBreakWrapOn)
    ->ArgName("typed_in_a_row")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(line_breaks())
    ->Unit(benchmark::kMicrosecond);

void BM_IndexCompletion(benchmark::State& state) {
  const bool wrap = state.range(0) != 0;
  Document document;
  if (!document.load(log_file().file.path()) || !document.table().progressive()) {
    state.SkipWithError("cannot load the input file progressively");
    return;
  }
  const std::uint32_t estimated = document.table().line_count();
  std::vector<std::unique_ptr<TimedManager>> managers;
  for (int i = 0; i < completions(); ++i) {
    managers.push_back(std::make_unique<TimedManager>(document, wrap));
    if (wrap) managers.back()->count_every_row(std::min(estimated, kCountedBeforeCompletion));
  }
  kiv_bench::index_completely(document);
  std::size_t next = 0;
  for (auto _ : state) {
    LayoutManager& manager = managers[next++]->manager;
    const auto start = std::chrono::steady_clock::now();
    manager.on_line_count_changed();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["estimated_lines"] = static_cast<double>(estimated);
  report_index(state, managers.front()->manager, document);
}
BENCHMARK(BM_IndexCompletion)
    ->ArgName("wrap")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(completions())
    ->Unit(benchmark::kMicrosecond);

void BM_FullRebuildYardstick(benchmark::State& state, bool wrapped) {
  std::unique_ptr<HugeWrappedDocument> huge;
  std::unique_ptr<TimedManager> unwrapped;
  const LayoutManager* manager = nullptr;
  const Document* document = nullptr;
  if (wrapped) {
    huge = std::make_unique<HugeWrappedDocument>();
    huge->timed.count_every_row(static_cast<std::uint32_t>(huge->lines));
    manager = &huge->timed.manager;
    document = &huge->document;
  } else {
    LoadedLogFile& input = log_file();
    if (!input.loaded) {
      state.SkipWithError("cannot load and index the input file");
      return;
    }
    unwrapped = std::make_unique<TimedManager>(input.document, false);
    manager = &unwrapped->manager;
    document = &input.document;
  }
  const std::uint32_t lines = document->table().line_count();
  for (auto _ : state) benchmark::DoNotOptimize(full_rebuild(*manager, lines));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK_CAPTURE(BM_FullRebuildYardstick, 2GiB-wrap-off, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRebuildYardstick, 1GiB-wrap-on, true)->Unit(benchmark::kMillisecond);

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
  state.counters["rows_of_edited_paragraph"] = huge.timed.manager.effective_rows(paragraph);
}
BENCHMARK(BM_KeystrokeWrapOn)->Unit(benchmark::kMicrosecond);

// The manager's share of a keystroke alone: one paragraph relaid
// synchronously and one index update.
void BM_ManagerReactionToTyping(benchmark::State& state) {
  HugeWrappedDocument huge;
  const auto paragraph = static_cast<std::uint32_t>(huge.lines / 2);
  const Document::Change typed{Document::Change::Kind::Inserted, huge.document.table().offset_of_line(paragraph) + 10,
                               "x"};
  for (auto _ : state) huge.timed.manager.on_text_changed(typed);
  state.counters["lines"] = static_cast<double>(huge.document.table().line_count());
}
BENCHMARK(BM_ManagerReactionToTyping)->Unit(benchmark::kMicrosecond);

}  // namespace
