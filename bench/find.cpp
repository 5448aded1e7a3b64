// Literal find_all over a memory-mapped document with a rare needle, exact
// and folding case, beside memmem over the same mapped bytes and, when it is
// installed, ripgrep counting the same needle in the same file; regular
// expressions over the same document beside ripgrep with the same pattern.
//
// The document is 1 GiB (4 MiB in smoke mode) of word-like lines written to a
// temporary folder and removed at exit. KIV_BENCH_FIND_FILE names an existing
// file to search instead (it is then left alone).
//
// Regular expressions that match empty text over single long lines: (.*foo)?
// over one line of 1, 4 and 16 MiB (64, 256 and 1024 KiB in smoke mode),
// whose time per MiB stays flat, beside ripgrep on the same file; and a table
// of such patterns over 2 MiB lines (128 KiB in smoke mode).
//
// A service's log of 2 GiB (KIV_BENCH_HUGE_LOG, or generated; 4 MiB in smoke
// mode), memory-mapped and line-indexed as an editor tab holds it (so the
// mapping is paged in), searched whole with the regular expressions a user
// types at it, each beside `rg -c` with the same pattern on the same file
// (rg_ms, ratio = ours / rg; goal: 1.0 or less).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BlockIndex.h"
#include "editor/find/SearchEngine.h"
#include "editor/text/PieceTable.h"

extern char** environ;

namespace {

constexpr std::uint64_t kFullSize = 1ull << 30;
constexpr std::uint64_t kSmokeSize = 4ull << 20;
constexpr std::uint64_t kBlockSize = 1ull << 20;
constexpr int kNeedleCount = 16;
constexpr const char* kNeedle = "quixotically";
constexpr const char* kFoldedNeedle = "QuiXotically";

// One document for every benchmark of the run.
class Corpus {
 public:
  static Corpus& instance() {
    static Corpus corpus;
    return corpus;
  }

  const editor::PieceTable& table() const { return table_; }
  const std::string& path() const { return path_; }
  bool ok() const { return ok_; }

  ~Corpus() {
    table_ = editor::PieceTable();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

 private:
  Corpus() {
    path_ = kiv_bench::env_or_empty("KIV_BENCH_FIND_FILE");
    if (path_.empty()) {
      folder_ = std::filesystem::temp_directory_path() / ("kiv_bench_find_" + std::to_string(getpid()));
      std::filesystem::create_directories(folder_);
      path_ = (folder_ / "corpus.txt").string();
      write_corpus(path_, kiv_bench::input_size(kFullSize, kSmokeSize));
    }
    ok_ = table_.load_from_file(path_, editor::kMapThreshold);
  }

  // Lines of common words; the needle appears kNeedleCount times, spread out.
  static void write_corpus(const std::string& path, std::uint64_t size) {
    static const char* const kWords[] = {"the",   "of",     "and",    "editor", "line",   "buffer", "piece",
                                         "table", "search", "match",  "quick",  "brown",  "fox",    "jumps",
                                         "over",  "lazy",   "dog",    "return", "value",  "const",  "auto",
                                         "int",   "string", "vector", "file",   "index",  "query",  "text"};
    std::mt19937 random(42);
    std::string block;
    block.reserve(kBlockSize + 64);
    std::size_t line = 0;
    while (block.size() < kBlockSize) {
      block += kWords[random() % std::size(kWords)];
      block += (++line % 12 == 0) ? '\n' : ' ';
    }
    block.resize(kBlockSize);
    block.back() = '\n';
    std::ofstream out(path, std::ios::binary);
    const std::uint64_t blocks = size / kBlockSize;
    const std::uint64_t every = blocks / kNeedleCount > 0 ? blocks / kNeedleCount : 1;
    for (std::uint64_t i = 0; i < blocks; ++i) {
      if (i % every == every / 2) {
        std::string marked = block;
        marked.replace(kBlockSize / 2, std::strlen(kNeedle), kNeedle);
        out.write(marked.data(), static_cast<std::streamsize>(marked.size()));
      } else {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
    }
  }

  std::filesystem::path folder_;
  std::string path_;
  editor::PieceTable table_;
  bool ok_ = false;
};

void find_all(benchmark::State& state, const char* needle, editor::SearchOptions options) {
  const Corpus& corpus = Corpus::instance();
  if (!corpus.ok()) {
    state.SkipWithError("could not load the corpus");
    return;
  }
  std::size_t found = 0;
  for (auto _ : state) {
    const auto matches = editor::SearchEngine::find_all(corpus.table(), needle, options);
    found = matches.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.table().size()));
}

void BM_FindAllExact(benchmark::State& state) { find_all(state, kNeedle, {.case_sensitive = true}); }
void BM_FindAllFolding(benchmark::State& state) { find_all(state, kFoldedNeedle, {.case_sensitive = false}); }

// A rare word, as a pattern that never matches empty text and as one that
// matches empty text everywhere else.
constexpr const char* kRegexQueries[] = {"quix\\w+", "(quix\\w*)?"};

void BM_FindAllRegex(benchmark::State& state) {
  find_all(state, kRegexQueries[state.range(0)], {.case_sensitive = true, .regex = true});
}

void BM_Memmem(benchmark::State& state) {
  const Corpus& corpus = Corpus::instance();
  if (!corpus.ok()) {
    state.SkipWithError("could not load the corpus");
    return;
  }
  const std::string_view bytes = corpus.table().buffer_view(editor::BufferKind::Original);
  const std::size_t needle_size = std::strlen(kNeedle);
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    const char* at = bytes.data();
    const char* end = bytes.data() + bytes.size();
    while (const void* hit = memmem(at, static_cast<std::size_t>(end - at), kNeedle, needle_size)) {
      ++found;
      at = static_cast<const char*>(hit) + needle_size;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Runs ripgrep with the given flags and pattern on a file; true when it ran
// and exited with 0 (found) or 1 (nothing found).
bool run_ripgrep(const std::string& program, const std::vector<std::string>& flags, const std::string& pattern,
                 const std::string& path) {
  std::vector<std::string> args = {program};
  args.insert(args.end(), flags.begin(), flags.end());
  args.push_back("--");
  args.push_back(pattern);
  args.push_back(path);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

std::string ripgrep_path() {
  for (const char* candidate : {"/usr/bin/rg", "/usr/local/bin/rg"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

void ripgrep(benchmark::State& state, const std::vector<std::string>& flags, const std::string& pattern) {
  const Corpus& corpus = Corpus::instance();
  const std::string program = ripgrep_path();
  if (program.empty()) {
    state.SkipWithError("ripgrep is not installed");
    return;
  }
  if (!corpus.ok()) {
    state.SkipWithError("could not load the corpus");
    return;
  }
  for (auto _ : state) {
    if (!run_ripgrep(program, flags, pattern, corpus.path())) {
      state.SkipWithError("ripgrep failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.table().size()));
}

void BM_RipgrepExact(benchmark::State& state) { ripgrep(state, {"-c", "-s", "--fixed-strings"}, kNeedle); }
void BM_RipgrepFolding(benchmark::State& state) { ripgrep(state, {"-c", "-i", "--fixed-strings"}, kNeedle); }
void BM_RipgrepRegex(benchmark::State& state) { ripgrep(state, {"-c", "-s"}, kRegexQueries[state.range(0)]); }

// `rg -c` of `pattern` on `path`, the best of `runs`, beside our `per_run`
// seconds: counters rg_ms and ratio (ours / rg). Nothing without ripgrep.
void beside_ripgrep(benchmark::State& state, const std::string& pattern, const std::string& path, double per_run,
                    int runs) {
  const std::string program = ripgrep_path();
  if (program.empty()) return;
  double best = -1;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (!run_ripgrep(program, {"-c"}, pattern, path)) return;
    const double rg = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best < 0 || rg < best) best = rg;
  }
  state.counters["rg_ms"] = best * 1000;
  state.counters["ratio"] = per_run / best;
}

// One line of `bytes` bytes of 'a' with `marker` at `at` (none when empty),
// as a table and as a file for ripgrep; removed at exit.
class LongLine {
 public:
  LongLine(std::uint64_t bytes, const std::string& marker, std::uint64_t at) {
    std::string line(bytes, 'a');
    if (!marker.empty()) line.replace(at, marker.size(), marker);
    path_ = std::filesystem::temp_directory_path() /
            ("kiv_bench_long_line_" + std::to_string(getpid()) + "_" + std::to_string(serial_++) + ".txt");
    std::ofstream(path_, std::ios::binary) << line;
    table_ = editor::PieceTable(std::move(line));
  }
  ~LongLine() { std::filesystem::remove(path_); }
  LongLine(const LongLine&) = delete;
  LongLine& operator=(const LongLine&) = delete;

  const editor::PieceTable& table() const { return table_; }
  std::string path() const { return path_.string(); }

 private:
  static inline int serial_ = 0;
  std::filesystem::path path_;
  editor::PieceTable table_;
};

constexpr editor::SearchOptions kRegexOptions{.case_sensitive = true, .regex = true};
constexpr const char* kLongLinePattern = "(.*foo)?";

// find_all of (.*foo)? over one line of range(0) MiB, beside `rg -c` with the
// same pattern on the same file (rg_ms, ratio = ours / rg).
void BM_RegexLongLine(benchmark::State& state) {
  const auto mib = static_cast<std::uint64_t>(state.range(0));
  const LongLine line(kiv_bench::input_size(mib << 20, mib << 16), "", 0);
  const double size_mib = static_cast<double>(line.table().size()) / static_cast<double>(1 << 20);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(editor::SearchEngine::find_all(line.table(), kLongLinePattern, kRegexOptions));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double per_run = seconds / static_cast<double>(state.iterations());
  state.counters["ms_per_mib"] = per_run * 1000 / size_mib;
  beside_ripgrep(state, kLongLinePattern, line.path(), per_run, 3);
}

// Patterns that can match empty text over seven 2 MiB lines of 'a': plain,
// and with foo, b or y in the middle and at the end.
constexpr const char* kEmptyMatchPatterns[] = {"(.*foo)?", "(a*b)?", "(x|.*y)?", "a*", "\\b", "$"};

void BM_RegexEmptyMatchTable(benchmark::State& state) {
  const std::uint64_t bytes = kiv_bench::input_size(2 << 20, 128 << 10);
  std::vector<std::unique_ptr<LongLine>> lines;
  lines.push_back(std::make_unique<LongLine>(bytes, "", 0));
  for (const std::string marker : {"foo", "b", "y"}) {
    lines.push_back(std::make_unique<LongLine>(bytes, marker, bytes / 2));
    lines.push_back(std::make_unique<LongLine>(bytes, marker, bytes - marker.size()));
  }
  const char* pattern = kEmptyMatchPatterns[state.range(0)];
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const auto& line : lines) {
      found += editor::SearchEngine::find_all(line->table(), pattern, kRegexOptions).size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes * lines.size()));
  state.SetLabel(pattern);
}

// The log, mapped and line-indexed as an editor tab holds it.
class ServiceLog {
 public:
  static ServiceLog& instance() {
    static ServiceLog log;
    return log;
  }
  const editor::PieceTable& table() const { return table_; }
  const std::string& path() const { return file_.path(); }
  bool ok() const { return ok_; }

 private:
  ServiceLog()
      : file_("find-log", ".log", 2ull << 30, 4ull << 20, kiv_bench::write_service_log, "KIV_BENCH_HUGE_LOG") {
    ok_ = table_.load_from_file(file_.path(), editor::kMapThreshold);
    kiv_bench::ingest_every_block(table_, [this](std::uint64_t block, const editor::BlockNewlines& newlines,
                                                 std::uint64_t version) {
      table_.ingest_block_from_worker(block, newlines, version);
    });
  }

  kiv_bench::BenchInputFile file_;
  editor::PieceTable table_;  // unmapped before the file goes
  bool ok_ = false;
};

constexpr const char* kLogPatterns[] = {"error [0-9]+ timeout", "(?i)warning.*token", "^user"};

// find_all of one pattern over the log, then `rg -c` of it (best of two),
// with the lines that match for both.
void BM_LogRegex(benchmark::State& state) {
  const ServiceLog& log = ServiceLog::instance();
  if (!log.ok()) {
    state.SkipWithError("could not load the log");
    return;
  }
  const char* pattern = kLogPatterns[state.range(0)];
  std::size_t found = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    found = editor::SearchEngine::find_all(log.table(), pattern, kRegexOptions).size();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(pattern);
  state.counters["matches"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.table().size()));
  beside_ripgrep(state, pattern, log.path(), seconds / static_cast<double>(state.iterations()), 2);
}

}  // namespace

BENCHMARK(BM_LogRegex)->DenseRange(0, std::size(kLogPatterns) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindAllExact)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindAllFolding)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memmem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RipgrepExact)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RipgrepFolding)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindAllRegex)->DenseRange(0, std::size(kRegexQueries) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RipgrepRegex)->DenseRange(0, std::size(kRegexQueries) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegexLongLine)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegexEmptyMatchTable)
    ->DenseRange(0, std::size(kEmptyMatchPatterns) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
