// The syntax worker's share of a tokenize round trip: from enqueue to the
// ready slot on the GUI thread for a 1 MiB window whose plug-in answers at
// once with 200,000 prepared spans (the plug-in itself costs nothing, so all
// that is measured is the bump, the submit, the span copy and clip, and the
// queued delivery with its copy of the result).
//
// BM_EnqueueToReadySlot: one round trip on a real scheduler.
// Yardstick BM_CopySpansTwice: the two copies of the span array a round
// trip cannot avoid (out of the plug-in, into the queued signal), the least
// it can cost.
// Goal: the round trip under 5 ms, a third of a 16 ms frame. Smoke mode uses
// 64 KiB and 2,000 spans.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdint>
#include <string>
#include <vector>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/layout/BackgroundScheduler.h"
#include "app/plugins/SyntaxHighlighter.h"
#include "app/plugins/SyntaxWorker.h"

namespace {

using kiv_app::SyntaxHighlighter;
using kiv_app::SyntaxWorker;

std::uint64_t window_bytes() { return kiv_bench::input_size(1u << 20, 64u << 10); }
std::size_t span_count() { return static_cast<std::size_t>(kiv_bench::input_size(200000, 2000)); }

// The plug-in's prepared answer: spans of 5 bytes every `stride` bytes.
const std::vector<EditorTokenSpan>& prepared_spans() {
  static const std::vector<EditorTokenSpan> spans = [] {
    std::vector<EditorTokenSpan> made(span_count());
    const std::uint64_t stride = window_bytes() / made.size();
    for (std::size_t i = 0; i < made.size(); ++i)
      made[i] = {i * stride, 5, static_cast<std::uint32_t>(i % 16)};
    return made;
  }();
  return spans;
}

int answer_at_once(EditorSyntaxState*, const char*, size_t, size_t, int (*)(void*), void*, EditorTokenSpan** out,
                   size_t* count) {
  *out = const_cast<EditorTokenSpan*>(prepared_spans().data());
  *count = prepared_spans().size();
  return EDITOR_OK;
}

void keep_prepared(EditorTokenSpan*) {}

editor::LoadedPlugin& bench_plugin() {
  static EditorPluginInfo info = [] {
    EditorPluginInfo made{};
    made.api_version = EDITOR_PLUGIN_API_VERSION;
    made.id = "bench.syntax";
    made.capabilities = EDITOR_CAP_SYNTAX;
    made.syntax_tokenize = answer_at_once;
    made.syntax_free_spans = keep_prepared;
    return made;
  }();
  static editor::LoadedPlugin plugin{nullptr, &info, "bench"};
  return plugin;
}

void BM_EnqueueToReadySlot(benchmark::State& state) {
  const std::string window(window_bytes(), 'x');
  prepared_spans();
  auto highlighter = SyntaxHighlighter::create(bench_plugin(), "bench");
  SyntaxWorker worker;
  kiv_app::BackgroundScheduler scheduler;
  worker.scheduler = &scheduler;
  std::uint64_t generation = 0;
  bool arrived = false;
  std::size_t received = 0;
  QObject receiver;
  QObject::connect(&worker, &SyntaxWorker::ready, &receiver, [&](const SyntaxWorker::Result& result) {
    if (result.generation != generation) return;
    arrived = true;
    received = result.spans.size();
  });
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = window;  // the tab's copy of the window, made before the request
    arrived = false;
    state.ResumeTiming();
    worker.enqueue({++generation, highlighter.get(), std::move(text), 0, {}, 0, false, 0});
    while (!arrived) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  if (received != prepared_spans().size()) state.SkipWithError("spans were lost");
  worker.cancel_and_drain();
}
BENCHMARK(BM_EnqueueToReadySlot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopySpansTwice(benchmark::State& state) {
  const std::vector<EditorTokenSpan>& spans = prepared_spans();
  for (auto _ : state) {
    std::vector<EditorTokenSpan> copied(spans.begin(), spans.end());
    std::vector<EditorTokenSpan> delivered(copied);
    benchmark::DoNotOptimize(delivered.data());
  }
}
BENCHMARK(BM_CopySpansTwice)->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN(QCoreApplication)
