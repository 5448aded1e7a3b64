// Bookkeeping cost of the per-tab background scheduler with a long queue,
// against the 30 ms tick that paces it.
//
// BM_SubmitBehindBusyThreads: one submit (with its dispatch pass, whose purge
// walks the whole queue) while 10,000 tasks wait behind busy threads.
// BM_SubmitWithPrefetchHeld: the worst dispatch: a thread is free but all
// 10,000 queued tasks are prefetch work held by the cap, so every pass walks
// the queue to its end without starting anything.
// BM_ReprioritizeQueue: one re-keying pass over 10,000 queued tasks, as the
// view does on every tick after a scroll.
// Yardstick BM_WalkOrderedMap: a plain walk over an ordered map of 10,000
// keys, the least any pass over the queue can cost.
// Goal: each scheduler operation under 1 ms. Smoke mode queues 100 tasks.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdint>
#include <map>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "Gate.h"
#include "app/layout/BackgroundScheduler.h"

namespace {

using kiv_app::BackgroundScheduler;
using kiv_app::PriorityBand;
using kiv_app::PriorityKey;
using kiv_app::TaskClass;

std::int64_t queued_tasks() { return static_cast<std::int64_t>(kiv_bench::input_size(10000, 100)); }

// A task that keeps its thread busy until the benchmark opens the gate.
BackgroundScheduler::Work held_by(kiv_app_test::Gate& gate) {
  return [&gate](const BackgroundScheduler::CancelToken&) { gate.wait(); };
}

BackgroundScheduler::TaskSpec queued(std::int32_t band, std::int64_t line) {
  return {TaskClass::Layout, PriorityKey{band, static_cast<std::int32_t>(line % 997), 0}, 0, false, line,
          [](const BackgroundScheduler::CancelToken&) {}};
}

void fill(BackgroundScheduler& scheduler, std::int32_t band) {
  for (std::int64_t line = 0; line < queued_tasks(); ++line) scheduler.submit(queued(band, line));
}

void BM_SubmitBehindBusyThreads(benchmark::State& state) {
  kiv_app_test::Gate gate;
  BackgroundScheduler scheduler(1, nullptr);
  scheduler.submit({TaskClass::LineIndex, {}, 0, false, 0, held_by(gate)});
  fill(scheduler, PriorityBand::Far);
  std::int64_t line = 0;
  for (auto _ : state) benchmark::DoNotOptimize(scheduler.submit(queued(PriorityBand::Near, ++line)));
  gate.open();
  scheduler.drain_all();
}
BENCHMARK(BM_SubmitBehindBusyThreads)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_SubmitWithPrefetchHeld(benchmark::State& state) {
  kiv_app_test::Gate gate;
  BackgroundScheduler scheduler(2, nullptr);  // prefetch cap 1, one thread left free
  scheduler.submit({TaskClass::LineIndex, {PriorityBand::Prefetch, 0, 0}, 0, false, 0, held_by(gate)});
  fill(scheduler, PriorityBand::Prefetch);
  std::int64_t line = 0;
  for (auto _ : state) benchmark::DoNotOptimize(scheduler.submit(queued(PriorityBand::Prefetch, ++line)));
  gate.open();
  scheduler.drain_all();
}
BENCHMARK(BM_SubmitWithPrefetchHeld)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_ReprioritizeQueue(benchmark::State& state) {
  kiv_app_test::Gate gate;
  BackgroundScheduler scheduler(1, nullptr);
  scheduler.submit({TaskClass::LineIndex, {}, 0, false, 0, held_by(gate)});
  fill(scheduler, PriorityBand::Far);
  std::int64_t viewport = 0;
  for (auto _ : state) {
    viewport += 37;
    scheduler.reprioritize([viewport](const BackgroundScheduler::TaskSpec& spec) {
      const std::int64_t distance = spec.anchor > viewport ? spec.anchor - viewport : viewport - spec.anchor;
      return PriorityKey{distance < 400 ? PriorityBand::Near : PriorityBand::Far, static_cast<std::int32_t>(distance), 0};
    });
  }
  gate.open();
  scheduler.drain_all();
}
BENCHMARK(BM_ReprioritizeQueue)->Unit(benchmark::kMicrosecond);

void BM_WalkOrderedMap(benchmark::State& state) {
  std::multimap<PriorityKey, std::int64_t> map;
  for (std::int64_t line = 0; line < queued_tasks(); ++line)
    map.emplace(PriorityKey{PriorityBand::Far, static_cast<std::int32_t>(line % 997), static_cast<std::uint64_t>(line)},
                line);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const auto& entry : map) sum += entry.second;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_WalkOrderedMap)->Unit(benchmark::kMicrosecond);

}  // namespace

KIV_APP_BENCH_MAIN(QCoreApplication)
