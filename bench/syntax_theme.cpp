// SyntaxTheme::style_for, called by the text view for every painted token
// span: nanoseconds per call ("time_per_call") and allocations per call
// ("allocs_per_call", which must stay at zero), over a stream of token
// classes as a highlighter returns them (mostly the 16 known classes, now
// and then an unknown one). Yardstick in the same run: the same styles read
// from a plain array indexed by class, the least any lookup can cost.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include <QApplication>
#include <QPalette>

#include "AppTestEnvironment.h"
#include "BenchSupport.h"
#include "app/theme/SyntaxTheme.h"

namespace {

std::atomic<std::uint64_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using kiv_app::SyntaxTheme;

constexpr std::uint32_t kUnknownClass = 99;

std::vector<std::uint32_t> token_classes() {
  const std::size_t count = kiv_bench::smoke_mode() ? 1'000 : 100'000;
  std::mt19937 rng(7);
  std::vector<std::uint32_t> classes(count);
  for (std::uint32_t& token_class : classes)
    token_class = rng() % 64 == 0 ? kUnknownClass : rng() % SyntaxTheme::kNames.size();
  return classes;
}

template <typename Lookup>
void run(benchmark::State& state, Lookup lookup) {
  const std::vector<std::uint32_t> classes = token_classes();
  const QPalette palette = QApplication::palette();
  std::uint64_t allocations = 0;
  int bold = 0;
  for (auto _ : state) {
    const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
    for (const std::uint32_t token_class : classes) {
      const SyntaxTheme::Style style = lookup(token_class, palette);
      bold += style.bold ? 1 : 0;
      benchmark::DoNotOptimize(style);
    }
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  benchmark::DoNotOptimize(bold);
  const double calls =
      static_cast<double>(state.iterations()) * static_cast<double>(classes.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(calls));
  state.counters["time_per_call"] =
      benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_call"] = static_cast<double>(allocations) / calls;
}

void BM_StyleFor(benchmark::State& state) {
  run(state, [](std::uint32_t token_class, const QPalette& palette) {
    return SyntaxTheme::style_for(token_class, palette);
  });
}
BENCHMARK(BM_StyleFor)->Unit(benchmark::kMicrosecond);

void BM_ArrayYardstick(benchmark::State& state) {
  std::array<SyntaxTheme::Style, SyntaxTheme::kNames.size()> styles;
  const QPalette palette = QApplication::palette();
  for (std::uint32_t token_class = 0; token_class < styles.size(); ++token_class)
    styles[token_class] = SyntaxTheme::style_for(token_class, palette);
  run(state, [&styles](std::uint32_t token_class, const QPalette& palette) {
    return token_class < styles.size() ? styles[token_class]
                                       : SyntaxTheme::Style{palette.color(QPalette::Text)};
  });
}
BENCHMARK(BM_ArrayYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  kiv_app_test::isolate_environment();
  QApplication app(argc, argv);
  kiv_app_test::name_application();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
