// Typing into a very large document shown by the text view.
//
// Input: the file named by KIV_BENCH_HUGE_LOG, or generated log lines of about
// 70 bytes (2 GiB; 6 MiB in smoke mode), loaded (memory-mapped) by the
// document and indexed completely before anything is measured. Wrap is off.
//   BM_TypeCharacterWithView      one character inserted in the middle of the
//                                 document while a text view is bound: the
//                                 document's insert, which ends with the
//                                 view's listener (gutter metrics, layout
//                                 manager update, scroll bars). The erase
//                                 that restores the text is not timed.
//   BM_TypeCharacterDocumentOnly  the same insert with no view bound: the
//                                 core's own share, the yardstick.
// The goal is under 1 ms with the view, and nothing that grows with the file.
// By hand, run it with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdint>
#include <memory>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "BlockIndex.h"
#include "app/view/TextView.h"
#include "editor/document/Document.h"

namespace {

constexpr std::uint64_t kFullSize = 2ull << 30;
constexpr std::uint64_t kSmokeSize = 6ull << 20;
// Edits measured per run; each leaves an undo step, so the count is fixed.
constexpr int kEdits = 20'000;

struct LoadedDocument {
  LoadedDocument() : file("text-view", kFullSize, kSmokeSize) {
    loaded = document.load(file.path());
    kiv_bench::index_completely(document);
    middle = document.table().size() / 2;
  }

  kiv_bench::LogLinesFile file;
  editor::Document document;
  bool loaded = false;
  std::uint64_t middle = 0;
};

LoadedDocument& input() {
  static LoadedDocument loaded;
  return loaded;
}

void type_characters(benchmark::State& state, LoadedDocument& input) {
  editor::Document& document = input.document;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    document.insert(input.middle, "x", 0);
    const auto end = std::chrono::steady_clock::now();
    document.erase(input.middle, 1, 0);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["file_bytes"] = static_cast<double>(document.table().size());
  state.counters["lines"] = static_cast<double>(document.table().line_count());
}

void BM_TypeCharacterWithView(benchmark::State& state) {
  LoadedDocument& loaded = input();
  if (!loaded.loaded || loaded.document.table().progressive()) {
    state.SkipWithError("cannot load and index the input file");
    return;
  }
  kiv_app::TextView view;
  view.resize(1200, 800);
  view.setDocument(&loaded.document);
  type_characters(state, loaded);
  state.counters["gutter_digits"] = view.number_digits();
}
BENCHMARK(BM_TypeCharacterWithView)->UseManualTime()->Iterations(kEdits)->Unit(benchmark::kMicrosecond);

void BM_TypeCharacterDocumentOnly(benchmark::State& state) {
  LoadedDocument& loaded = input();
  if (!loaded.loaded || loaded.document.table().progressive()) {
    state.SkipWithError("cannot load and index the input file");
    return;
  }
  type_characters(state, loaded);
}
BENCHMARK(BM_TypeCharacterDocumentOnly)->UseManualTime()->Iterations(kEdits)->Unit(benchmark::kMicrosecond);

}  // namespace

KIV_APP_BENCH_MAIN(QApplication)
