// Opening and line-indexing a large file.
//
// Input: the file named by KIV_BENCH_HUGE_LOG, or a generated file of ~70-byte
// lines (1 GiB; a few MiB in smoke mode) that is deleted at exit; it is read
// once before the first timing, so every timing finds it in the page cache.
// Reports
//   BM_LoadFromFile        load_from_file until line_count answers (one block
//                          scanned, whatever the file's size)
//   BM_FullIndexOneThread  load, then scan and ingest every block on this
//                          thread until the index is complete, beside `wc -l`
//                          on the same file in the same run (wc_ms, and ratio
//                          = ours / wc's; the table is destroyed untimed)
//   BM_MemchrNewlines      a plain memchr count over a fresh mapping of the
//                          same file
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "BlockIndex.h"
#include "editor/text/PieceTable.h"

namespace {

constexpr std::uint64_t kFullSize = 1ull << 30;
constexpr std::uint64_t kSmokeSize = 6ull << 20;

using InputFile = kiv_bench::LogLinesFile;

const InputFile& input() {
  static const InputFile file("piece-table", kFullSize, kSmokeSize);
  return file;
}

void BM_LoadFromFile(benchmark::State& state) {
  const InputFile& file = input();
  editor::PieceTable table;
  for (auto _ : state) {
    if (!table.load_from_file(file.path(), editor::kMapThreshold)) {
      state.SkipWithError("cannot load the input file");
      return;
    }
    benchmark::DoNotOptimize(table.line_count());
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);

void BM_FullIndexOneThread(benchmark::State& state) {
  const InputFile& file = input();
  std::uint64_t lines = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto table = std::make_unique<editor::PieceTable>();
    if (!table->load_from_file(file.path(), editor::kMapThreshold)) {
      state.SkipWithError("cannot load the input file");
      return;
    }
    kiv_bench::ingest_every_block(*table, [&table](std::uint64_t block, const editor::BlockNewlines& newlines,
                                                   std::uint64_t version) {
      table->ingest_block_from_worker(block, newlines, version);
    });
    lines = table->line_count();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Freeing the index is the next document's business, not this one's.
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["lines"] = static_cast<double>(lines);
  const double wc = kiv_bench::best_wall_seconds("wc", "wc -l '" + file.path() + "'");
  if (wc > 0) {
    state.counters["wc_ms"] = wc * 1000;
    state.counters["ratio"] = seconds / static_cast<double>(state.iterations()) / wc;
  }
}
BENCHMARK(BM_FullIndexOneThread)->Unit(benchmark::kMillisecond);

void BM_MemchrNewlines(benchmark::State& state) {
  const InputFile& file = input();
  const std::uint64_t size = file.size();
  std::uint64_t lines = 0;
  for (auto _ : state) {
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    void* data = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    if (fd < 0 || data == MAP_FAILED) {
      if (fd >= 0) ::close(fd);
      state.SkipWithError("cannot map the input file");
      return;
    }
    ::madvise(data, size, MADV_SEQUENTIAL);
    const char* p = static_cast<const char*>(data);
    const char* end = p + size;
    lines = 0;
    while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      ++lines;
      p = static_cast<const char*>(hit) + 1;
    }
    ::munmap(data, size);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_MemchrNewlines)->Unit(benchmark::kMillisecond);

}  // namespace
