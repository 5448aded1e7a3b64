// The find-in-files result list at scale: 1,000,000 matches over 50,000
// files appended and inserted in batches of 256 as the worker sends them
// (counter bytes_per_match: the store's memory estimate per match), random
// row lookups, one insertion of 250,000 waiting rows, and the line loader
// answering a 5000-line window of a 4 MiB file beside decode_text +
// normalize_to_lf of the same bytes (the yardstick) in the same run.
//
// Each file has 20 matches on 12 lines (8 lines with two, 4 with one). In
// smoke mode everything is a hundredth.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/search/SearchLineLoader.h"
#include "app/search/SearchResultModel.h"
#include "editor/encoding/Decoding.h"
#include "editor/encoding/LineEndings.h"

namespace {

namespace fs = std::filesystem;
using kiv_app::MatchSpan;
using kiv_app::SearchResultModel;

int scaled(int full) { return kiv_bench::smoke_mode() ? full / 100 : full; }

constexpr int kLinesPerFile = 12;
constexpr int kMatchesPerFile = 20;
constexpr int kBatchFiles = 256;

// The matched lines of one file as the worker reports them.
struct FileMatches {
  QList<int> lines;
  QList<int> counts;
  QList<MatchSpan> spans;
};

const FileMatches& file_matches() {
  static const FileMatches matches = [] {
    FileMatches m;
    for (int l = 0; l < kLinesPerFile; ++l) {
      const int count = l < kMatchesPerFile - kLinesPerFile ? 2 : 1;
      m.lines << l * 7 + 3;
      m.counts << count;
      for (int c = 0; c < count; ++c) m.spans << MatchSpan{4 + 12 * c, 6};
    }
    return m;
  }();
  return matches;
}

kiv_app::StoredFile stored_file(int f) {
  kiv_app::StoredFile file;
  file.path = QStringLiteral("/home/user/src/project/module%1/source%2.cpp").arg(f % 300).arg(f);
  file.display_dir = QStringLiteral("module%1").arg(f % 300);
  file.size = 4096;
  file.mtime_ms = 1'700'000'000'000;
  return file;
}

// `files` files appended in batches, each batch inserted at once.
void append_in_batches(SearchResultModel& model, int files, quint64 epoch) {
  const FileMatches& m = file_matches();
  for (int f = 0; f < files; ++f) {
    model.append_file(epoch, stored_file(f), m.lines, m.counts, m.spans, {});
    if ((f + 1) % kBatchFiles == 0) model.flush();
  }
  model.flush();
}

void BM_AppendAndInsertAMillionMatches(benchmark::State& state) {
  const int files = scaled(50'000);
  SearchResultModel model;
  quint64 epoch = 0;
  for (auto _ : state) {
    model.reset(++epoch);
    append_in_batches(model, files, epoch);
  }
  const qint64 matches = model.store().match_count();
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["bytes_per_match"] =
      static_cast<double>(model.store().memory_estimate()) / static_cast<double>(matches);
}
BENCHMARK(BM_AppendAndInsertAMillionMatches)->Unit(benchmark::kMillisecond);

void BM_RowLookup(benchmark::State& state) {
  SearchResultModel model;
  model.reset(1);
  append_in_batches(model, scaled(50'000), 1);
  const kiv_app::SearchResultStore& store = model.store();
  std::mt19937 random(11);
  std::uniform_int_distribution<int> any_row(0, store.row_count() - 1);
  std::vector<int> rows(100'000);
  for (int& row : rows) row = any_row(random);
  for (auto _ : state) {
    for (const int row : rows) benchmark::DoNotOptimize(store.row(row));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_RowLookup)->Unit(benchmark::kMillisecond);

void BM_InsertWaitingRows(benchmark::State& state) {
  // 25,000 files of 9 lines: 250,000 rows.
  const int files = scaled(25'000);
  const QList<int> lines{1, 2, 3, 4, 5, 6, 7, 8, 9};
  const QList<int> counts(lines.size(), 1);
  const QList<MatchSpan> spans(lines.size(), MatchSpan{0, 6});
  SearchResultModel model;
  quint64 epoch = 0;
  for (auto _ : state) {
    state.PauseTiming();
    model.reset(++epoch);
    for (int f = 0; f < files; ++f) model.append_file(epoch, stored_file(f), lines, counts, spans, {});
    state.ResumeTiming();
    model.flush();
  }
  state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_InsertWaitingRows)->Unit(benchmark::kMillisecond);

// Two copies of one file of log-like lines, so that every load reads and
// decodes a file as a window move to another file does.
struct LoaderInput {
  kiv_bench::BenchFolder folder{"search-results"};
  QString paths[2];
  std::string bytes;
  int lines = 0;

  LoaderInput() {
    const std::uint64_t size = kiv_bench::input_size(4 * 1024 * 1024, 256 * 1024);
    const fs::path first = folder.dir / "window-a.log";
    kiv_bench::write_log_lines(first.string(), size);
    fs::copy_file(first, folder.dir / "window-b.log");
    paths[0] = QString::fromStdString(first.string());
    paths[1] = QString::fromStdString((folder.dir / "window-b.log").string());
    std::ifstream in(first, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    lines = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
  }
};

const LoaderInput& loader_input() {
  static const LoaderInput input;
  return input;
}

void BM_LoaderWindow(benchmark::State& state) {
  const LoaderInput& input = loader_input();
  const int window = std::min(kiv_bench::smoke_mode() ? 50 : 5000, input.lines);
  kiv_app::LineRequest requests[2];
  for (int copy = 0; copy < 2; ++copy) {
    const QFileInfo info(input.paths[copy]);
    kiv_app::LineRequest& request = requests[copy];
    request.path = input.paths[copy];
    request.size = static_cast<quint64>(info.size());
    request.mtime_ms = info.lastModified().toMSecsSinceEpoch();
    const int first = (input.lines - window) / 2;
    for (int l = first; l < first + window; ++l) {
      request.lines << l;
      request.spans << QList<MatchSpan>{{20, 4}, {30, 4}};
    }
  }
  kiv_app::SearchLineLoader loader;
  loader.set_query(1, QStringLiteral("INFO"), true, false, false);
  std::int64_t lines = 0;
  QObject receiver;
  QObject::connect(&loader, &kiv_app::SearchLineLoader::linesLoaded, &receiver,
                   [&](quint64, const QList<kiv_app::LoadedLine>& loaded) { lines += loaded.size(); });
  int copy = 0;
  for (auto _ : state) {
    loader.load(1, 0, {requests[copy]});
    copy = 1 - copy;
  }
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes.size()));
}
BENCHMARK(BM_LoaderWindow)->Unit(benchmark::kMillisecond);

void BM_DecodeAndNormalizeYardstick(benchmark::State& state) {
  const LoaderInput& input = loader_input();
  for (auto _ : state) {
    std::optional<editor::encoding::DecodedText> decoded = editor::encoding::decode_text(input.bytes, std::nullopt);
    if (decoded) editor::normalize_to_lf(decoded->text);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes.size()));
}
BENCHMARK(BM_DecodeAndNormalizeYardstick)->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN(QCoreApplication)
