// Ignore-chain decisions per second over generated paths with a realistic
// .gitignore of 30 patterns at the root and a keep-only-sources list in one
// sub-folder, so that every pattern kind takes part.
// Reports the allocations per decision, which must stay at zero.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "editor/rules/IgnoreChain.h"
#include "editor/rules/IgnoreList.h"

namespace {

// Counts calls to the replaced operator new below. Relaxed order is enough because only the number
// matters and no other data is published through it.
std::atomic<std::uint64_t> g_allocations{0};

}  // namespace

// Replaces the global allocation function for the whole program, library code included. The
// standard array form forwards here by default, so vectors and strings count too. malloc may
// return null for zero bytes, so a zero size asks for one byte and null can only mean failure.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both forms must hand the memory to free, because the replaced operator new takes it from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Order matters, since in gitignore rules the last matching pattern decides: the lines with "!"
// bring files back only because they follow the broader "*.log" and "*.o".
constexpr const char* kGitignore =
    "# build output\n"
    "build/\n"
    "/dist/\n"
    "out/\n"
    "*.o\n"
    "*.obj\n"
    "*.a\n"
    "*.so\n"
    "*.pyc\n"
    "*.log\n"
    "*~\n"
    ".DS_Store\n"
    "Thumbs.db\n"
    "node_modules/\n"
    "__pycache__/\n"
    "tmp*\n"
    "cache*\n"
    "*.sw?\n"
    "core.[0-9]*\n"
    "/coverage/\n"
    "docs/_build/\n"
    "**/generated/*.c\n"
    "src/**/*.tmp\n"
    "third_party/**\n"
    "*.min.js\n"
    "!important.log\n"
    "!keep/*.o\n"
    "*.bak\n"
    "local_*\n"
    ".env\n"
    "/CMakeUserPresets.json\n";

// A sub-folder that keeps only its sources.
constexpr const char* kSubIgnore = "*\n!*.c\n!*.h\n!notes.log\n";

// The fixed seed gives the same paths on every run, so results stay comparable. There are 12 * 10
// * 12 = 1,440 distinct paths, so larger counts repeat them.
std::vector<std::string> make_paths(std::size_t count) {
  static const char* const dirs[] = {"src", "src/core", "src/ui/widgets", "lib", "docs",
                                     "third_party/zlib", "tests", "build", "tools/gen",
                                     "assets/img", "a/b/c/d", "sub"};
  static const char* const stems[] = {"main", "util", "parser", "tmpfile", "cache_data",
                                      "important", "notes", "README", "Makefile", "core"};
  static const char* const exts[] = {".c", ".h", ".o", ".log", ".min.js", ".js", ".bak",
                                     ".txt", "", ".swp", ".tmp", ".1234"};
  std::mt19937_64 rng(42);
  std::vector<std::string> paths;
  paths.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string path = dirs[rng() % std::size(dirs)];
    path += '/';
    path += stems[rng() % std::size(stems)];
    path += exts[rng() % std::size(exts)];
    paths.push_back(std::move(path));
  }
  return paths;
}

void BM_IgnoreChainDecisions(benchmark::State& state) {
  auto root = std::make_shared<const editor::IgnoreChain>(
      editor::IgnoreList::from_text(kGitignore, true),
      std::make_shared<editor::IgnoreOverrides>());
  auto sub = std::make_shared<const editor::IgnoreChain>(
      root, "sub", editor::IgnoreList::from_text(kSubIgnore, true));
  const std::size_t count = kiv_bench::smoke_mode() ? 10'000 : 1'000'000;
  // Built before the timed loop, so the strings' own allocations are not counted.
  const std::vector<std::string> paths = make_paths(count);

  std::uint64_t ignored = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    // Only the difference across the decision loop is added. The loop takes each path by
    // reference, as a copy could allocate and spoil the count.
    const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
    for (const std::string& path : paths) ignored += sub->is_ignored(path, false) ? 1 : 0;
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(ignored);
  }
  // Both sums run over all iterations, so they are divided by all decisions: 3 iterations of
  // 10,000 paths make 30,000, and 30 allocations would then report 0.001.
  const double decisions = static_cast<double>(state.iterations()) * static_cast<double>(count);
  state.SetItemsProcessed(static_cast<std::int64_t>(decisions));
  state.counters["allocs_per_match"] = static_cast<double>(allocations) / decisions;
  state.counters["ignored_share"] = static_cast<double>(ignored) / decisions;
}
BENCHMARK(BM_IgnoreChainDecisions)->Unit(benchmark::kMillisecond);

}  // namespace
