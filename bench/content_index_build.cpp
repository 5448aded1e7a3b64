// Building a content index over a tree: throughput in MB/s, the index size
// as a fraction of the tree (codesearch's trigram index is about 20% of its
// corpus), and the peak memory of the pair buffers against their budget.
// Then find in files for "PM_RESUME" over the same tree with the index's
// selection, without it, and `rg -c PM_RESUME` in the same run; the indexed
// search reports its speed-up over ripgrep (the goal is 5 or more).
//
// The tree is KIV_BENCH_TREE when set (an unpacked Linux kernel tree, say),
// otherwise a generated one of source-like text, removed at exit.
#include "BenchSupport.h"

#include "editor/cidx/ContentIndexBuild.h"
#include "editor/cidx/SearchIndex.h"
#include "editor/cidx/Selection.h"
#include "editor/files/FileTable.h"
#include "editor/files/FileTableOverlay.h"
#include "editor/files/ScanTree.h"
#include "editor/search/FileSearch.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr std::string_view kRareWord = "PM_RESUME";

// Source-like text: identifiers from a skewed vocabulary, so some trigrams
// are everywhere and most are rare, with the rare word in a few files.
std::string generated_file(std::mt19937& random, std::size_t bytes, bool rare) {
  static const std::vector<std::string> vocabulary = [] {
    std::mt19937 words(7);
    std::uniform_int_distribution<int> letter(0, 35);
    std::vector<std::string> out;
    for (int w = 0; w < 20000; ++w) {
      std::string word(3 + w % 11, 'a');
      for (char& c : word) {
        const int l = letter(words);
        c = static_cast<char>(l < 26 ? 'a' + l : (l < 31 ? '_' : '0' + l - 31));
      }
      if (w % 4 == 0) word[0] = static_cast<char>('A' + w % 26);
      out.push_back(word);
    }
    return out;
  }();
  std::geometric_distribution<std::size_t> pick(0.002);
  std::string text;
  text.reserve(bytes + 64);
  while (text.size() < bytes) {
    text += vocabulary[pick(random) % vocabulary.size()];
    text += text.size() % 13 == 0 ? "\n" : " ";
  }
  if (rare) text.insert(text.size() / 2, std::string(" ") + std::string(kRareWord) + " ");
  return text;
}

class BenchTree {
 public:
  BenchTree() {
    base_ = fs::temp_directory_path() / ("kiv-bench-cidx-build-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_);
    const std::string given = kiv_bench::env_or_empty("KIV_BENCH_TREE");
    root_ = given.empty() ? base_ / "tree" : fs::path(given);
    if (given.empty()) generate();
    editor::ScanProgress progress;
    std::atomic<bool> cancel{false};
    editor::ScanResult scanned = editor::scan_tree(root_, nullptr, 0, progress, cancel);
    if (scanned.status == editor::kScanDone && scanned.table) {
      table_ = std::make_shared<const editor::FileTable>(std::move(*scanned.table));
      for (std::int64_t size : table_->data().file_size) bytes_ += static_cast<std::uint64_t>(size);
    }
  }
  ~BenchTree() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  const fs::path& root() const { return root_; }
  fs::path index() const { return base_ / "index.kivcidx"; }
  const std::shared_ptr<const editor::FileTable>& table() const { return table_; }
  std::uint64_t bytes() const { return bytes_; }

  editor::cidx::BuildOptions options() const {
    editor::cidx::BuildOptions options;
    options.index_dir = index();
    options.binding = {root_.string(), 1, editor::cidx::kDefaultPartSize};
    // The scratch folder's volume may well be small; the bench measures
    // reading and writing, not the reserve.
    options.min_free_bytes = 0;
    return options;
  }

  static const BenchTree& instance() {
    static const BenchTree tree;
    return tree;
  }

 private:
  void generate() {
    const std::uint64_t total = kiv_bench::input_size(256ull << 20, 2ull << 20);
    const std::size_t file_bytes = 24 * 1024;
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> jitter(0, file_bytes);
    std::uint64_t written = 0;
    for (std::size_t f = 0; written < total; ++f) {
      const fs::path dir = root_ / ("d" + std::to_string(f % 16)) / ("s" + std::to_string(f % 211));
      fs::create_directories(dir);
      const std::string text = generated_file(random, file_bytes / 2 + jitter(random), f % 97 == 0);
      std::ofstream(dir / ("file" + std::to_string(f) + ".c"), std::ios::binary) << text;
      written += text.size();
    }
  }

  fs::path base_;
  fs::path root_;
  std::shared_ptr<const editor::FileTable> table_;
  std::uint64_t bytes_ = 0;
};

void BM_BuildIndex(benchmark::State& state) {
  const BenchTree& tree = BenchTree::instance();
  if (!tree.table()) {
    state.SkipWithError("the tree could not be scanned");
    return;
  }
  editor::cidx::BuildOptions options = tree.options();
  std::uint64_t peak = 0;
  options.peak_memory = &peak;
  editor::cidx::BuildResult result;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(tree.index());
    state.ResumeTiming();
    result = editor::cidx::build_content_index({tree.table(), nullptr}, options);
    if (result.outcome != editor::cidx::BuildOutcome::Finished) {
      state.SkipWithError("the build did not finish");
      return;
    }
  }
  std::uint64_t index_bytes = 0;
  for (const auto& entry : fs::directory_iterator(tree.index()))
    if (entry.is_regular_file()) index_bytes += entry.file_size();

  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes()));
  state.counters["tree_MiB"] = static_cast<double>(tree.bytes()) / kMiB;
  state.counters["files"] = static_cast<double>(result.stats.indexed);
  state.counters["index_fraction"] = static_cast<double>(index_bytes) / static_cast<double>(tree.bytes());
  state.counters["peak_MiB"] = static_cast<double>(peak) / kMiB;
  state.counters["budget_MiB"] = static_cast<double>(options.pair_memory_bytes) / kMiB;
  state.counters["within_budget"] = peak <= options.pair_memory_bytes ? 1 : 0;
}

// Runs `rg -c PM_RESUME <tree>`; its wall time in seconds, or a negative
// value when ripgrep is missing or failed.
double ripgrep_seconds(const fs::path& root) {
  const char* program = nullptr;
  for (const char* candidate : {"/usr/bin/rg", "/usr/local/bin/rg"})
    if (::access(candidate, X_OK) == 0) program = candidate;
  if (program == nullptr) return -1;
  std::string args[] = {program, "-c", std::string(kRareWord), root.string()};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The index of the tree, built once.
const std::shared_ptr<const editor::cidx::SearchIndex>& tree_index() {
  static const std::shared_ptr<const editor::cidx::SearchIndex> index = [] {
    const BenchTree& tree = BenchTree::instance();
    std::shared_ptr<const editor::cidx::SearchIndex> built;
    if (!tree.table()) return built;
    const editor::cidx::BuildOptions options = tree.options();
    if (!editor::cidx::load_manifest(tree.index()) &&
        editor::cidx::build_content_index({tree.table(), nullptr}, options).outcome !=
            editor::cidx::BuildOutcome::Finished)
      return built;
    editor::cidx::OpenIndex opened = editor::cidx::OpenIndex::open(tree.index(), options.binding);
    if (opened.ok) built = std::make_shared<const editor::cidx::SearchIndex>(std::move(opened));
    return built;
  }();
  return index;
}

void find_in_files(benchmark::State& state, bool with_index) {
  const BenchTree& tree = BenchTree::instance();
  const auto& index = tree_index();
  if (!index) {
    state.SkipWithError("no index of the tree");
    return;
  }
  // One untimed search first reads every file, so that neither ripgrep nor
  // ours is measured with a cold page cache.
  editor::file_search({tree.table(), nullptr}, kRareWord, {}, [](editor::FileSearchResult) {}, {}, nullptr);
  const double rg = ripgrep_seconds(tree.root());
  std::uint64_t files_with_matches = 0;
  std::uint64_t selected = 0;
  for (auto _ : state) {
    editor::FileSearchOptions options;
    options.search.case_sensitive = true;
    if (with_index) {
      // The match is cached per table, as for every search after the first.
      const auto match = index->match_for(tree.table(), nullptr);
      const auto selection =
          match ? editor::cidx::select_files(index->index(), *match, *tree.table(), kRareWord, {}, nullptr)
                : std::nullopt;
      if (!selection) {
        state.SkipWithError("the index gave no selection");
        return;
      }
      selected = static_cast<std::uint64_t>(std::count(selection->selected.begin(), selection->selected.end(), true));
      options.candidates = std::make_shared<const editor::CandidateBits>(selection->selected);
    }
    files_with_matches = 0;
    editor::file_search({tree.table(), nullptr}, kRareWord, options,
                        [&](editor::FileSearchResult) { ++files_with_matches; }, {}, nullptr);
  }
  state.counters["files_with_matches"] = static_cast<double>(files_with_matches);
  if (with_index) state.counters["selected"] = static_cast<double>(selected);
  if (rg > 0) {
    state.counters["rg_ms"] = rg * 1000;
    // ripgrep's time over this search's: a rate of ripgrep seconds.
    state.counters["speedup_vs_rg"] =
        benchmark::Counter(rg * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
}

void BM_FindWithIndex(benchmark::State& state) { find_in_files(state, true); }
void BM_FindWithoutIndex(benchmark::State& state) { find_in_files(state, false); }

}  // namespace

BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FindWithIndex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindWithoutIndex)->Unit(benchmark::kMillisecond)->UseRealTime();
