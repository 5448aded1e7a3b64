// Opening and saving big documents.
//
// Open: wall time from `load` of a large UTF-8 file until the document
// answers `line_count`, and the bytes read through system calls on the way
// (the goal: the 64 KiB prefix only; the first 1 MiB index block comes
// through the mapping).
// Save: a document with LF text saved with CRLF expansion to windows-1251,
// against `cp` of a file of the same size in the same run, and how far the
// peak resident memory rose above the text itself during the saves (slices of
// 1 MiB, never the whole text). Both run on wall time; the save includes the
// writer's flush to disk, which `cp` does not do.
//
// Full size is 1 GiB; KIV_BENCH_SMOKE=1 uses 8 MiB. Files go to
// $KIV_BENCH_DIR or the system temporary folder and are removed at exit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "editor/document/Document.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::uint64_t kSize = kiv_bench::input_size(1ull << 30, 8ull << 20);

kiv_bench::BenchFolder& workspace() {
  static kiv_bench::BenchFolder instance("document");
  return instance;
}

const fs::path& utf8_file() {
  static const fs::path path = [] {
    const fs::path file = workspace().dir / "source.txt";
    std::ofstream(file, std::ios::binary) << kiv_bench::windows1251_sample_text(kSize);
    return file;
  }();
  return path;
}

// Bytes this process has read through read-like system calls so far.
std::uint64_t syscall_read_bytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

void BM_OpenLargeUtf8UntilLineCount(benchmark::State& state) {
  const fs::path& file = utf8_file();
  std::uint64_t read_total = 0;
  for (auto _ : state) {
    const std::uint64_t before = syscall_read_bytes();
    editor::Document doc;
    if (!doc.load(file)) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(doc.table().line_count());
    state.PauseTiming();
    read_total += syscall_read_bytes() - before;
    if (!doc.raw_bytes()) state.SkipWithError("the file was not mapped");
    state.ResumeTiming();
  }
  state.counters["read_bytes_per_open"] =
      benchmark::Counter(static_cast<double>(read_total), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenLargeUtf8UntilLineCount)->Unit(benchmark::kMillisecond);

void BM_SaveCrlfWindows1251(benchmark::State& state) {
  editor::Document doc;
  doc.replace_all(kiv_bench::windows1251_sample_text(kSize), editor::encoding::TextEncoding::Windows1251);
  doc.set_eol(editor::EolKind::Crlf);
  const fs::path target = workspace().dir / "saved-1251.txt";
  const std::uint64_t rss_with_text = kiv_bench::peak_rss_bytes();
  for (auto _ : state) {
    if (!doc.save(target)) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  state.counters["peak_rss_rise_MiB"] =
      static_cast<double>(kiv_bench::peak_rss_bytes() - rss_with_text) / (1024.0 * 1024.0);
  fs::remove(target);
}
BENCHMARK(BM_SaveCrlfWindows1251)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyWithCp(benchmark::State& state) {
  const std::string source = utf8_file().string();
  const std::string target = (workspace().dir / "copied.txt").string();
  for (auto _ : state) {
    const char* argv[] = {"cp", source.c_str(), target.c_str(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cp could not be started");
      break;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  fs::remove(target);
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
