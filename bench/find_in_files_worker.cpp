// The find-in-files worker's whole search over one table root, beside a bare
// editor::file_search over the same snapshot in the same run (the yardstick:
// what the worker adds is batching, records and signals), both with a
// literal that about 1 % of the files hold; then the same two with the
// root's content index narrowing the files, beside the unmasked runs.
//
// The tree is KIV_BENCH_TREE when set (searched for "PM_RESUME"), otherwise
// 20,000 generated files (200 in smoke mode) of which every hundredth holds
// the literal. The tree and its index are made, and read once, before the
// first timing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "app/search/FindInFilesWorker.h"
#include "editor/cidx/ContentIndexBuild.h"
#include "editor/cidx/OpenIndex.h"
#include "editor/cidx/SearchIndex.h"
#include "editor/cidx/Selection.h"
#include "editor/files/ScanTree.h"
#include "editor/plugins/PluginManager.h"
#include "editor/search/FileSearch.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLiteral = "PM_RESUME";

struct Setup {
  fs::path root;
  fs::path index_dir;
  editor::FileTableSnapshot snapshot;
  std::shared_ptr<const editor::cidx::SearchIndex> index;
  bool generated = false;

  ~Setup() {
    std::error_code ignored;
    if (generated) fs::remove_all(root, ignored);
    fs::remove_all(index_dir, ignored);
  }
};

void generate_tree(const fs::path& root, int files) {
  std::string body;
  for (int line = 0; line < 40; ++line)
    body += "static int device_op_" + std::to_string(line) + "(struct device *dev, unsigned long flags);\n";
  for (int f = 0; f < files; ++f) {
    const fs::path dir = root / ("d" + std::to_string(f % 20)) / ("s" + std::to_string(f % 400));
    fs::create_directories(dir);
    std::ofstream out(dir / ("file" + std::to_string(f) + ".c"), std::ios::binary);
    out << body;
    if (f % 100 == 0) out << "/* " << kLiteral << " */\n";
  }
}

const Setup& setup() {
  static const Setup instance = [] {
    Setup s;
    const std::string given = kiv_bench::env_or_empty("KIV_BENCH_TREE");
    const std::string tag = std::to_string(::getpid());
    if (!given.empty()) {
      s.root = given;
    } else {
      s.root = fs::temp_directory_path() / ("kiv-bench-fifw-" + tag);
      s.generated = true;
      generate_tree(s.root, kiv_bench::smoke_mode() ? 200 : 20000);
    }
    editor::ScanProgress progress;
    std::atomic<bool> cancel{false};
    editor::ScanResult scanned = editor::scan_tree(s.root, nullptr, 0, progress, cancel);
    if (scanned.status == editor::kScanDone)
      s.snapshot.table = std::make_shared<const editor::FileTable>(std::move(*scanned.table));

    s.index_dir = fs::temp_directory_path() / ("kiv-bench-fifw-index-" + tag);
    editor::cidx::BuildOptions build;
    build.index_dir = s.index_dir;
    build.binding = {"bench", 1, editor::cidx::kDefaultPartSize};
    build.min_free_bytes = 0;
    if (s.snapshot.table &&
        editor::cidx::build_content_index(s.snapshot, build).outcome == editor::cidx::BuildOutcome::Finished) {
      editor::cidx::OpenIndex opened = editor::cidx::OpenIndex::open(s.index_dir, build.binding);
      if (opened.ok) s.index = std::make_shared<const editor::cidx::SearchIndex>(std::move(opened));
    }
    return s;
  }();
  return instance;
}

editor::PluginManager& plugins() {
  static editor::PluginManager manager;
  return manager;
}

// The worker's search, with a receiver of its batches as the panel has.
void run_worker(benchmark::State& state, bool indexed) {
  const Setup& s = setup();
  if (!s.snapshot.table || (indexed && !s.index)) {
    state.SkipWithError("the tree could not be scanned or indexed");
    return;
  }
  kiv_app::FindInFilesWorker worker(plugins());
  qint64 files = 0;
  QObject receiver;
  QObject::connect(&worker, &kiv_app::FindInFilesWorker::filesMatched, &receiver,
                   [&](quint64, const QList<kiv_app::MatchedFile>& batch) { files += batch.size(); });
  kiv_app::FindInFilesWorker::Root root;
  root.path = QString::fromStdString(s.root.string());
  root.snapshot = s.snapshot;
  if (indexed) root.index = s.index;
  quint64 epoch = 0;
  for (auto _ : state) worker.start({root}, QString::fromLatin1(kLiteral), true, false, false, ++epoch);
  state.counters["files"] = static_cast<double>(files) / static_cast<double>(state.iterations());
}

// The core's search alone over the same snapshot; with `indexed`, the mask
// the worker would compute, made once outside the timing.
void run_bare(benchmark::State& state, bool indexed) {
  const Setup& s = setup();
  if (!s.snapshot.table || (indexed && !s.index)) {
    state.SkipWithError("the tree could not be scanned or indexed");
    return;
  }
  editor::FileSearchOptions options;
  options.search.case_sensitive = true;
  if (indexed) {
    const auto match = s.index->match_for(s.snapshot.table, nullptr);
    auto selection =
        match ? editor::cidx::select_files(s.index->index(), *match, *s.snapshot.table, kLiteral, {}, nullptr)
              : std::nullopt;
    if (!selection) {
      state.SkipWithError("the index gave no selection");
      return;
    }
    options.candidates = std::make_shared<const editor::CandidateBits>(std::move(selection->selected));
    options.stored_text = editor::cidx::stored_texts(
        s.index, match, std::make_shared<const editor::CandidateBits>(std::move(selection->from_index)));
  }
  std::uint64_t files = 0;
  for (auto _ : state) {
    editor::file_search(
        s.snapshot, kLiteral, options, [&](editor::FileSearchResult result) { files += !result.matches.empty(); },
        [] { return false; }, nullptr);
  }
  state.counters["files"] = static_cast<double>(files) / static_cast<double>(state.iterations());
}

void BM_BareFileSearch(benchmark::State& state) { run_bare(state, false); }
void BM_WorkerSearch(benchmark::State& state) { run_worker(state, false); }
void BM_BareFileSearchIndexed(benchmark::State& state) { run_bare(state, true); }
void BM_WorkerSearchIndexed(benchmark::State& state) { run_worker(state, true); }

BENCHMARK(BM_BareFileSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkerSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareFileSearchIndexed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkerSearchIndexed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KIV_APP_BENCH_MAIN(QCoreApplication)
