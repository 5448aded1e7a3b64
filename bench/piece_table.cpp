// Opening and line-indexing a large file.
//
// Input: the file named by KIV_BENCH_FILE, or a generated file of ~70-byte
// lines (1 GiB; a few MiB in smoke mode) that is deleted at exit. Reports
//   BM_LoadFromFile        load_from_file until line_count answers (one block
//                          scanned, whatever the file's size)
//   BM_FullIndexOneThread  load, then scan and ingest every block on this
//                          thread until the index is complete
//   BM_MemchrNewlines      a plain memchr count over a fresh mapping of the
//                          same file, the yardstick for the full index
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "editor/text/PieceTable.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFullSize = 1ull << 30;
constexpr std::uint64_t kSmokeSize = 6ull << 20;

class InputFile {
 public:
  InputFile() {
    path_ = kiv_bench::env_or_empty("KIV_BENCH_FILE");
    if (!path_.empty()) return;
    path_ = (fs::temp_directory_path() /
             ("kiv-bench-piece-table-" + std::to_string(::getpid()) + ".txt"))
                .string();
    generated_ = true;
    write_lines(path_, kiv_bench::input_size(kFullSize, kSmokeSize));
  }
  ~InputFile() {
    if (generated_) {
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
  }
  const std::string& path() const { return path_; }
  std::uint64_t size() const {
    std::error_code error;
    const auto size = fs::file_size(path_, error);
    return error ? 0 : size;
  }

 private:
  // Lines of 60 to 80 bytes, newline included, like a log.
  static void write_lines(const std::string& path, std::uint64_t size) {
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    std::uint64_t written = 0;
    unsigned line = 0;
    while (written < size) {
      chunk.clear();
      while (chunk.size() < (1u << 20)) {
        const unsigned length = 60 + (line * 7919u) % 21;
        std::string text = "2026-12-21 17:00:00 INFO line " + std::to_string(line++) + " ";
        text.resize(length - 1, 'x');
        chunk += text;
        chunk += '\n';
      }
      const std::uint64_t take = std::min<std::uint64_t>(chunk.size(), size - written);
      out.write(chunk.data(), static_cast<std::streamsize>(take));
      written += take;
    }
  }

  std::string path_;
  bool generated_ = false;
};

const InputFile& input() {
  static const InputFile file;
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
  for (auto _ : state) {
    editor::PieceTable table;
    if (!table.load_from_file(file.path(), editor::kMapThreshold)) {
      state.SkipWithError("cannot load the input file");
      return;
    }
    const std::uint64_t version = table.version();
    for (std::uint64_t block = 0; table.progressive() && block < table.index_block_count();
         ++block) {
      table.ingest_block_from_worker(
          block, editor::scan_block(table.original_block_bytes(block)), version);
    }
    lines = table.line_count();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["lines"] = static_cast<double>(lines);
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
