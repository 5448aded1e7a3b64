// Reopening a large unchanged file: SidecarStore::try_load of its line-index
// sidecar, beside two yardsticks in the same run: reading the sidecar's bytes
// with one fnv1a64 pass over them (the least any checked load can do; goal:
// try_load within 1.5x of it), and the core's full line-index build of the
// file itself, which the sidecar replaces, once with the file's pages cached
// and once with them evicted first (posix_fadvise POSIX_FADV_DONTNEED).
// Counters: x_read_and_hash (try_load over the read-and-hash time, after
// BM_ReadAndHashSidecar ran) and x_try_load (a build over the try_load time).
//
// The file is 1 GiB of 40-byte lines; KIV_BENCH_SMOKE=1 uses 8 MiB. It goes
// to $KIV_BENCH_DIR or the system temporary folder and is removed at exit.
#include <benchmark/benchmark.h>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/services/SidecarStore.h"
#include "editor/text/PieceTable.h"
#include "editor/util/Fnv1a.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::uint64_t kSize = kiv_bench::input_size(1ull << 30, 8ull << 20);
constexpr std::size_t kLineBytes = 40;

// Mean seconds per iteration of the yardsticks, for the ratios.
double read_and_hash_seconds = 0;
double try_load_seconds = 0;

kiv_bench::BenchFolder& workspace() {
  static kiv_bench::BenchFolder instance("sidecar-store");
  return instance;
}

// Lines of exactly kLineBytes bytes, numbered, up to kSize bytes.
const fs::path& big_file() {
  static const fs::path path = [] {
    const fs::path file = workspace().dir / "reopened.log";
    std::ofstream out(file, std::ios::binary);
    std::string chunk;
    for (std::uint64_t written = 0, line = 0; written < kSize; ++line) {
      std::string text = "line " + std::to_string(line) + " ";
      text.resize(kLineBytes - 1, 'x');
      text += '\n';
      chunk += text;
      written += text.size();
      if (chunk.size() >= (1u << 20) || written >= kSize) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        chunk.clear();
      }
    }
    return file;
  }();
  return path;
}

QString big_file_path() { return QString::fromStdString(big_file().string()); }

// The core's build: map the file and scan every block on this thread. True
// when the index came out complete.
bool build_index(editor::PieceTable& table) {
  if (!table.load_from_file(big_file().string(), editor::kMapThreshold))
    return false;
  const std::uint64_t version = table.version();
  for (std::uint64_t block = 0; table.progressive() && block < table.index_block_count(); ++block)
    table.ingest_block_from_worker(block, editor::scan_block(table.original_block_bytes(block)), version);
  return table.line_index().is_complete();
}

// The key of the file and its sidecar in the cache, stored once.
const editor::SidecarKey& stored_key() {
  static const editor::SidecarKey key = [] {
    editor::PieceTable table;
    if (!build_index(table))
      return editor::SidecarKey{};
    const editor::SidecarKey identity =
        kiv_app::SidecarStore::identity_for(big_file_path(), table.original_data(), table.size());
    kiv_app::SidecarStore::store(big_file_path(), identity, table.line_index());
    return identity;
  }();
  return key;
}

QString sidecar_file() {
  const QStringList files = QDir(kiv_app::SidecarStore::cache_dir())
                                .entryList({QLatin1Char('*') + kiv_app::SidecarStore::kSuffix}, QDir::Files);
  return files.size() == 1 ? kiv_app::SidecarStore::cache_dir() + QLatin1Char('/') + files.front() : QString();
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_ReadAndHashSidecar(benchmark::State& state) {
  stored_key();
  const QString path = sidecar_file();
  if (path.isEmpty()) {
    state.SkipWithError("no sidecar was stored");
    return;
  }
  double total = 0;
  qint64 bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      state.SkipWithError("cannot read the sidecar");
      return;
    }
    const QByteArray record = file.readAll();
    benchmark::DoNotOptimize(editor::fnv1a64(std::string_view(record.constData(), record.size())));
    bytes = record.size();
    total += seconds_since(start);
  }
  read_and_hash_seconds = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_ReadAndHashSidecar)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TryLoadSidecar(benchmark::State& state) {
  const editor::SidecarKey& key = stored_key();
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto index = kiv_app::SidecarStore::try_load(big_file_path(), key);
    total += seconds_since(start);
    if (!index || !index->is_complete()) {
      state.SkipWithError("the sidecar did not load");
      return;
    }
  }
  try_load_seconds = total / static_cast<double>(state.iterations());
  state.counters["x_read_and_hash"] = read_and_hash_seconds > 0 ? try_load_seconds / read_and_hash_seconds : 0;
}
BENCHMARK(BM_TryLoadSidecar)->Unit(benchmark::kMillisecond)->UseRealTime();

void full_build(benchmark::State& state, bool evicted) {
  big_file();
  double total = 0;
  for (auto _ : state) {
    if (evicted) {
      const int fd = ::open(big_file().c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
        state.SkipWithError("cannot evict the file's pages");
        return;
      }
      ::close(fd);
    }
    const auto start = Clock::now();
    editor::PieceTable table;
    if (!build_index(table)) {
      state.SkipWithError("the index did not complete");
      return;
    }
    total += seconds_since(start);
  }
  const double build_seconds = total / static_cast<double>(state.iterations());
  state.counters["x_try_load"] = try_load_seconds > 0 ? build_seconds / try_load_seconds : 0;
}

void BM_FullIndexBuildCached(benchmark::State& state) { full_build(state, false); }
BENCHMARK(BM_FullIndexBuildCached)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullIndexBuildEvicted(benchmark::State& state) { full_build(state, true); }
BENCHMARK(BM_FullIndexBuildEvicted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KIV_APP_BENCH_MAIN(QCoreApplication)
