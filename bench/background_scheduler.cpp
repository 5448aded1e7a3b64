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

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/layout/BackgroundScheduler.h"

namespace {

using kiv_app::BackgroundScheduler;
using kiv_app::PriorityBand;
using kiv_app::PriorityKey;
using kiv_app::TaskClass;

std::int64_t queued_tasks() { return static_cast<std::int64_t>(kiv_bench::input_size(10000, 100)); }

// Keeps the scheduler's threads busy until the benchmark is done.
class Hold {
 public:
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  BackgroundScheduler::Work task() {
    return [this](const BackgroundScheduler::CancelToken&) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return released_; });
    };
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
};

BackgroundScheduler::TaskSpec queued(std::int32_t band, std::int64_t line) {
  return {TaskClass::Layout, PriorityKey{band, static_cast<std::int32_t>(line % 997), 0}, 0, false, line,
          [](const BackgroundScheduler::CancelToken&) {}};
}

void fill(BackgroundScheduler& scheduler, std::int32_t band) {
  for (std::int64_t line = 0; line < queued_tasks(); ++line) scheduler.submit(queued(band, line));
}

void BM_SubmitBehindBusyThreads(benchmark::State& state) {
  Hold hold;
  BackgroundScheduler scheduler(1, nullptr);
  scheduler.submit({TaskClass::LineIndex, {}, 0, false, 0, hold.task()});
  fill(scheduler, PriorityBand::Far);
  std::int64_t line = 0;
  for (auto _ : state) benchmark::DoNotOptimize(scheduler.submit(queued(PriorityBand::Near, ++line)));
  hold.release();
  scheduler.drain_all();
}
BENCHMARK(BM_SubmitBehindBusyThreads)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_SubmitWithPrefetchHeld(benchmark::State& state) {
  Hold hold;
  BackgroundScheduler scheduler(2, nullptr);  // prefetch cap 1, one thread left free
  scheduler.submit({TaskClass::LineIndex, {PriorityBand::Prefetch, 0, 0}, 0, false, 0, hold.task()});
  fill(scheduler, PriorityBand::Prefetch);
  std::int64_t line = 0;
  for (auto _ : state) benchmark::DoNotOptimize(scheduler.submit(queued(PriorityBand::Prefetch, ++line)));
  hold.release();
  scheduler.drain_all();
}
BENCHMARK(BM_SubmitWithPrefetchHeld)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_ReprioritizeQueue(benchmark::State& state) {
  Hold hold;
  BackgroundScheduler scheduler(1, nullptr);
  scheduler.submit({TaskClass::LineIndex, {}, 0, false, 0, hold.task()});
  fill(scheduler, PriorityBand::Far);
  std::int64_t viewport = 0;
  for (auto _ : state) {
    viewport += 37;
    scheduler.reprioritize([viewport](const BackgroundScheduler::TaskSpec& spec) {
      const std::int64_t distance = spec.anchor > viewport ? spec.anchor - viewport : viewport - spec.anchor;
      return PriorityKey{distance < 400 ? PriorityBand::Near : PriorityBand::Far, static_cast<std::int32_t>(distance), 0};
    });
  }
  hold.release();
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
