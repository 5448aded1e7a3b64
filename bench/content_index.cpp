// The content index: trigram collection, pair sorting, segment writing and
// lookups, and selecting files for a query over a large table.
//
// KIV_BENCH_TREE names a source tree (the Linux kernel's, say) whose text
// files feed the collector and whose index answers "PM_RESUME"; without it
// the benchmarks run on generated text and a small generated tree.
#include "BenchSupport.h"

#include "editor/cidx/Manifest.h"
#include "editor/cidx/OpenIndex.h"
#include "editor/cidx/RadixSort.h"
#include "editor/cidx/SegmentView.h"
#include "editor/cidx/SegmentWriter.h"
#include "editor/cidx/Selection.h"
#include "editor/cidx/TableMatch.h"
#include "editor/cidx/TrigramCollector.h"
#include "editor/files/FileTable.h"
#include "editor/files/ScanTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using editor::cidx::SegmentFile;
namespace fs = std::filesystem;

// 64 bits wide, so products such as 256 * kMiB are computed without overflow. It also serves as a
// plain count, in the limit on pairs per segment.
constexpr std::uint64_t kMiB = 1024 * 1024;
// Generated words are letters only, so the underscore keeps this word from turning up by chance:
// in generated text it is found just where it was appended. Its 9 characters make 7 trigrams, from
// PM_ to UME.
constexpr std::string_view kRareWord = "PM_RESUME";

// A folder for the benchmark's files, removed at exit.
struct ScratchFolder {
  // The process id keeps benchmarks running side by side apart. A folder left by an earlier
  // process with the same id is cleared first.
  ScratchFolder() {
    path = fs::temp_directory_path() / ("kiv_bench_cidx_" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  // The overload with an error code is used because an exception must not leave a destructor.
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// Created at first use. The index builders call it while their own static is still being
// initialized, so a built index is destroyed before this folder and its files are removed.
ScratchFolder& scratch() {
  static ScratchFolder folder;
  return folder;
}

// Returns at most limit bytes: a longer file is cut, and one that cannot be opened gives an empty
// string. The full limit is allocated first and then shrunk to what was read.
std::string read_whole(const fs::path& path, std::uint64_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// A zero byte counts only within the first 8192 bytes; one at offset 9000 leaves the file a text.
// Shorter input is fine, since substr stops at the end.
bool looks_binary(std::string_view bytes) {
  return bytes.substr(0, 8192).find('\0') != std::string_view::npos;
}

// Words of generated text: a vocabulary picked with a skewed distribution,
// so some trigrams are everywhere and most are rare.
class TextGenerator {
 public:
  // The whole vocabulary is drawn here, before any text, so two generators with the same seed have
  // the same words whatever text they produce afterwards. Lengths run from 3 to 9, and every fifth
  // word starts with a capital.
  explicit TextGenerator(std::uint32_t seed) : random_(seed) {
    std::uniform_int_distribution<int> letter(0, 25);
    for (int w = 0; w < 4000; ++w) {
      std::string word(3 + w % 7, 'a');
      for (char& c : word) c = static_cast<char>('a' + letter(random_));
      if (w % 5 == 0) word[0] = static_cast<char>(word[0] - 32);
      words_.push_back(word);
    }
  }
  // Word 0 is the most frequent one.
  const std::string& word(std::size_t index) const { return words_[index]; }
  std::string text(std::size_t bytes, bool with_rare_word) {
    std::string out;
    out.reserve(bytes + 16);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    while (out.size() < bytes) {
      const double u = unit(random_);
      // Cubing u favours low indexes: u = 0.5 gives 0.125 * 4000 = 500, so half of all picks fall
      // on the first 500 words. Word 0 is picked for u below about 0.063, some 6% of the time. As
      // u stays below 1, the index stays in range.
      out += words_[static_cast<std::size_t>(u * u * u * static_cast<double>(words_.size()))];
      out += random_() % 12 == 0 ? '\n' : ' ';
    }
    // Comes after the last separator, so it stands as a word of its own, and makes the text longer
    // than asked for.
    if (with_rare_word) out += kRareWord;
    return out;
  }

 private:
  std::mt19937 random_;
  std::vector<std::string> words_;
};

// Files whose text the collector and the writer read.
struct Corpus {
  // The two vectors run in parallel: names[i] belongs to texts[i], and i is the file number put
  // into the pairs of corpus_segment.
  std::vector<std::string> names;
  std::vector<std::string> texts;
  std::uint64_t bytes = 0;
};

const Corpus& corpus() {
  static const Corpus corpus = [] {
    Corpus c;
    const std::uint64_t budget = kiv_bench::input_size(256 * kMiB, 1 * kMiB);
    const std::string tree = kiv_bench::env_or_empty("KIV_BENCH_TREE");
    if (!tree.empty()) {
      std::error_code error;
      // The error-code forms keep an unreadable folder from throwing. The budget is checked before
      // each file, so the total can exceed it by one file, at most 4 MiB.
      for (fs::recursive_directory_iterator it(tree, fs::directory_options::skip_permission_denied, error), end;
           it != end && c.bytes < budget; it.increment(error)) {
        if (error || !it->is_regular_file(error)) continue;
        std::string text = read_whole(it->path(), 4 * kMiB);
        if (looks_binary(text)) continue;
        c.bytes += text.size();
        c.names.push_back(fs::relative(it->path(), tree).generic_string());
        c.texts.push_back(std::move(text));
      }
    }
    // Also taken when a tree was named but gave no text, as with a wrong path, so the corpus is
    // never empty.
    if (c.texts.empty()) {
      TextGenerator generator(42);
      for (std::size_t f = 0; c.bytes < budget; ++f) {
        // Sizes are spread over 2048 to 32047 bytes without using the generator: file 1 gets 2048
        // + 7919 = 9967 and file 4 gets 2048 + 1676 = 3724. The rare word goes into files 0, 1000,
        // 2000 and so on.
        c.texts.push_back(generator.text(2048 + (f * 7919) % 30000, f % 1000 == 0));
        c.names.push_back("dir" + std::to_string(f % 97) + "/file" + std::to_string(f) + ".c");
        c.bytes += c.texts.back().size();
      }
    }
    return c;
  }();
  return corpus;
}

void BM_CollectTrigrams(benchmark::State& state) {
  const Corpus& c = corpus();
  editor::cidx::TrigramCollector collector;
  std::uint64_t trigrams = 0;
  for (auto _ : state) {
    for (const std::string& text : c.texts) trigrams += collector.collect(text).size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
  // A trigram counts once for each text it is reported in, so one shared by two files adds two.
  // The sum is divided by the rounds first, then by the corpus size in KiB.
  state.counters["distinct_per_KiB"] = static_cast<double>(trigrams) / static_cast<double>(state.iterations()) /
                                       (static_cast<double>(c.bytes) / 1024.0);
}
BENCHMARK(BM_CollectTrigrams)->Unit(benchmark::kMillisecond);

void BM_RadixSortPairs(benchmark::State& state) {
  const std::uint64_t count = kiv_bench::input_size(100'000'000, 100'000);
  std::vector<std::uint64_t> original(count);
  std::mt19937_64 random(7);
  for (std::uint64_t& pair : original) {
    const std::uint64_t u = random() >> 40;  // 24 bits, squared for skew
    // The upper half is a 24-bit trigram and the lower a 20-bit file number. Squaring and dropping
    // 24 bits pushes values down: u = 2^23, the middle of its range, becomes 2^22, a quarter of
    // it, so half of the pairs share the lowest quarter.
    pair = (u * u >> 24) << 32 | (random() & 0xFFFFF);
  }
  std::vector<std::uint64_t> data;
  std::vector<std::uint64_t> scratch_pairs;
  for (auto _ : state) {
    state.PauseTiming();
    // The sort changes data, so each round needs the unsorted pairs again; otherwise later rounds
    // would time sorted input. The copy is made with the clock stopped.
    data = original;
    state.ResumeTiming();
    benchmark::DoNotOptimize(editor::cidx::radix_sort_pairs(data, scratch_pairs, nullptr));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_RadixSortPairs)->Unit(benchmark::kMillisecond);

// The sorted pairs and file records of the corpus as one segment.
struct CorpusSegment {
  std::vector<std::uint64_t> pairs;
  std::vector<SegmentFile> files;
};

const CorpusSegment& corpus_segment() {
  static const CorpusSegment segment = [] {
    CorpusSegment s;
    const Corpus& c = corpus();
    editor::cidx::TrigramCollector collector;
    for (std::size_t f = 0; f < c.texts.size(); ++f) {
      // The trigram is widened before the shift, which would otherwise lose it. With it in the
      // upper half, plain numeric order sorts by trigram and then by file: trigram 5 in file 2 is
      // 5 * 2^32 + 2.
      for (std::uint32_t gram : collector.collect(c.texts[f])) s.pairs.push_back(std::uint64_t{gram} << 32 | f);
      // One record for every text, even one without trigrams, so that the file number in a pair
      // stays the position of its record.
      s.files.push_back({c.names[f], c.texts[f].size(), 0, ""});
    }
    std::vector<std::uint64_t> sort_scratch;
    // Pairs are collected file by file, so they are not yet in trigram order. Both segment
    // benchmarks hand the sorted result to write_segment.
    editor::cidx::radix_sort_pairs(s.pairs, sort_scratch, nullptr);
    return s;
  }();
  return segment;
}

void BM_WriteSegment(benchmark::State& state) {
  const CorpusSegment& s = corpus_segment();
  const fs::path path = scratch().path / "write.seg";
  editor::cidx::SegmentSizes sizes;
  for (auto _ : state) {
    // Each round writes to the same path, and sizes holds what the last write reported; the
    // throughput below is based on the bytes on disk, not on the pairs in memory.
    if (!editor::cidx::write_segment(path, s.pairs, s.files, nullptr, &sizes)) {
      state.SkipWithError("write_segment failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sizes.disk));
  state.counters["pairs"] = static_cast<double>(s.pairs.size());
  state.counters["segment_MiB"] = static_cast<double>(sizes.disk) / kMiB;
  fs::remove(path);
}
BENCHMARK(BM_WriteSegment)->Unit(benchmark::kMillisecond);

void BM_LookupSegment(benchmark::State& state) {
  const CorpusSegment& s = corpus_segment();
  const fs::path path = scratch().path / "lookup.seg";
  if (!editor::cidx::write_segment(path, s.pairs, s.files, nullptr, nullptr)) {
    state.SkipWithError("write_segment failed");
    return;
  }
  // The view is opened over the mapped bytes, so mapped has to stay in scope for as long as
  // lookups are made.
  const auto mapped = editor::MappedFile::open(path);
  const auto view = mapped ? editor::cidx::SegmentView::open(mapped->view()) : std::nullopt;
  if (!view) {
    state.SkipWithError("the segment does not open");
    return;
  }
  std::vector<std::uint32_t> values;
  for (std::uint32_t i = 0; i < view->trigram_count(); ++i) values.push_back(view->trigram(i));
  // Lookups in stored order would keep touching neighbouring memory. The shuffle spreads them over
  // the segment, and its fixed seed repeats the same order in every run.
  std::shuffle(values.begin(), values.end(), std::mt19937(3));
  // A lookup scans one cell: its third bytes are all it reads past the cell table.
  std::uint32_t widest_cell = 0;
  // Neighbouring starts give a cell's size: starts 40 and 47 mean 7 entries. The last step reads
  // cell_start(65536), the bound after the last cell.
  for (std::uint32_t k = 0; k < 65536; ++k) {
    widest_cell = std::max(widest_cell, view->cell_start(k + 1) - view->cell_start(k));
  }
  std::uint64_t found = 0;
  for (auto _ : state) {
    // The values come from the segment itself, so this times successful lookups only, one per
    // distinct stored trigram and round.
    for (std::uint32_t value : values) found += view->lookup(value).status == editor::cidx::TrigramLookup::kFound;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
  state.counters["third_bytes_scanned_max"] = widest_cell;
  fs::remove(path);
}
BENCHMARK(BM_LookupSegment)->Unit(benchmark::kMillisecond);

// An index folder and the table it was built for.
struct BuiltIndex {
  // The match is made from the index and the table and is declared after them, so it is destroyed
  // first.
  fs::path folder;
  std::shared_ptr<const editor::FileTable> table;
  editor::cidx::OpenIndex index;
  std::unique_ptr<editor::cidx::TableMatch> match;
};

// The same key, stamp and part size go into the manifest and into the opening of the index. The
// part size is also the largest file tree_index takes in.
const editor::cidx::IndexBinding kBinding{"bench", 1, 4 * kMiB};

// Writes one segment per `batch` files of `table`, whose texts `text_of`
// gives (nothing for a file left out), then the manifest, and opens it.
template <typename TextOf>
bool build_index(BuiltIndex& built, std::size_t batch, TextOf text_of) {
  fs::create_directories(built.folder);
  editor::cidx::Manifest manifest{kBinding.key, kBinding.stamp, kBinding.part_size, {}};
  editor::cidx::TrigramCollector collector;
  std::vector<std::uint64_t> pairs;
  std::vector<std::uint64_t> sort_scratch;
  std::vector<SegmentFile> files;
  std::string rel;
  // Turns the collected files into one segment and does nothing when there are none, so the final
  // call is harmless after a full batch. Ids start at 1, and an id enters the manifest only once
  // its segment has been written.
  const auto flush = [&] {
    if (files.empty()) return true;
    editor::cidx::radix_sort_pairs(pairs, sort_scratch, nullptr);
    const auto id = static_cast<std::uint32_t>(manifest.segments.size() + 1);
    if (!editor::cidx::write_segment(editor::cidx::segment_path(built.folder, id), pairs, files, nullptr, nullptr)) {
      return false;
    }
    manifest.segments.push_back(id);
    pairs.clear();
    files.clear();
    return true;
  };
  const editor::FileTable& table = *built.table;
  for (std::size_t i = 0; i < table.file_count(); ++i) {
    const std::optional<std::string> text = text_of(i);
    if (!text) continue;
    // Counts within the current segment, not the table: flush empties files, so numbering starts
    // at 0 again. With a batch of 100,000 and nothing skipped, table file 100,000 is file 0 of the
    // second segment.
    const auto number = static_cast<std::uint32_t>(files.size());
    for (std::uint32_t gram : collector.collect(*text)) pairs.push_back(std::uint64_t{gram} << 32 | number);
    editor::cidx::table_relative_path(table, i, rel);
    files.push_back({rel, static_cast<std::uint64_t>(table.data().file_size[i]), table.data().file_mtime[i], ""});
    // Checked after a whole file, so one file's pairs never end up in two segments. The second
    // limit is a number of pairs: 64 * 1024 * 1024 of 8 bytes each, or 512 MiB.
    if (files.size() == batch || pairs.size() >= 64 * kMiB) {
      if (!flush()) return false;
    }
  }
  // Writes the last, partly filled batch. The manifest comes after all segments, so it names only
  // segments that were written in full.
  if (!flush() || !editor::cidx::save_manifest(built.folder, manifest)) return false;
  built.index = editor::cidx::OpenIndex::open(built.folder, kBinding);
  built.match = std::make_unique<editor::cidx::TableMatch>(
      editor::cidx::TableMatch::make(built.index, table, nullptr));
  return built.index.ok && built.index.missing == 0;
}

// A table of `count` files in 1000 folders, every file generated text of
// about 60 bytes, one in 1000 holding the rare word; ten segments.
const BuiltIndex* synthetic_index() {
  static const std::unique_ptr<BuiltIndex> built = []() -> std::unique_ptr<BuiltIndex> {
    const std::uint64_t count = kiv_bench::input_size(1'000'000, 10'000);
    const std::uint32_t folders = 1000;
    editor::FileTableData data;
    // Folder 0 is the root, with an empty name and itself as parent; the 1000 named folders after
    // it are all its children.
    data.dir_parent.push_back(0);
    data.dir_name_offset.push_back(0);
    data.dir_name_length.push_back(0);
    char name[32];
    for (std::uint32_t d = 0; d < folders; ++d) {
      std::snprintf(name, sizeof name, "d%03u", d);
      data.dir_parent.push_back(0);
      // The offset is taken before the name is appended, so it points at the name's start. The
      // length 4 fits d000 to d999 and holds only while there are at most 1000 folders.
      data.dir_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
      data.dir_name_length.push_back(4);
      data.names += name;
    }
    for (std::uint64_t f = 0; f < count; ++f) {
      std::snprintf(name, sizeof name, "f%07llu.txt", static_cast<unsigned long long>(f));
      // Gives each folder an equal run of consecutive files, and the 1 skips the root. With 10,000
      // files, file 25 goes to 1 + 25 * 1000 / 10000 = folder 3. Multiplying first keeps the
      // integer division from giving 0.
      data.file_dir.push_back(static_cast<std::uint32_t>(1 + f * folders / count));
      data.file_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
      // One letter, seven digits and ".txt" make 12 characters, which holds for file numbers below
      // 10 million.
      data.file_name_length.push_back(12);
      data.names += name;
      data.file_size.push_back(60);
      data.file_mtime.push_back(1'700'000'000'000'000'000);
      data.file_verdict.push_back(0);
    }
    auto result = std::make_unique<BuiltIndex>();
    result->folder = scratch().path / "synthetic.kivcidx";
    result->table = std::make_shared<const editor::FileTable>("/synthetic", std::move(data));
    TextGenerator generator(5);
    // Texts are drawn in the order in which build_index walks the table, so each file gets the
    // same text in every run. The rare word is in files 7, 1007, 2007 and so on: 1000 of a
    // million.
    if (!build_index(*result, count / 10, [&](std::size_t i) -> std::optional<std::string> {
          return generator.text(60, i % 1000 == 7);
        })) {
      return nullptr;
    }
    return result;
  }();
  return built.get();
}

void run_selection(benchmark::State& state, const BuiltIndex* built, std::string_view query) {
  if (built == nullptr) {
    state.SkipWithError("the index could not be built");
    return;
  }
  std::uint64_t selected = 0;
  for (auto _ : state) {
    const auto selection =
        editor::cidx::select_files(built->index, *built->match, *built->table, query, {}, nullptr);
    // Counts the files a search would still have to open: those the index points to and those it
    // does not cover. Without a selection that is the whole table, a fraction of 1; 1000 of a
    // million would be 0.001.
    selected = selection ? selection->index_hits + selection->unindexed : built->table->file_count();
  }
  state.counters["files"] = static_cast<double>(built->table->file_count());
  state.counters["segments"] = static_cast<double>(built->index.views.size());
  state.counters["selected_fraction"] =
      static_cast<double>(selected) / static_cast<double>(std::max<std::size_t>(1, built->table->file_count()));
}

void BM_SelectFilesLargeTable(benchmark::State& state) { run_selection(state, synthetic_index(), kRareWord); }
BENCHMARK(BM_SelectFilesLargeTable)->Unit(benchmark::kMillisecond);

void BM_SelectFilesLargeTableCommonWord(benchmark::State& state) {
  const BuiltIndex* built = synthetic_index();
  // Seed 5 is the one synthetic_index uses, so this is the most frequent word of its texts. It has
  // 3 letters and so a single trigram. The temporary generator lives until the call returns, which
  // keeps the view of its word valid.
  run_selection(state, built, TextGenerator(5).word(0));
}
BENCHMARK(BM_SelectFilesLargeTableCommonWord)->Unit(benchmark::kMillisecond);

// The index of KIV_BENCH_TREE, or of a small generated tree without it.
const BuiltIndex* tree_index() {
  static const std::unique_ptr<BuiltIndex> built = []() -> std::unique_ptr<BuiltIndex> {
    fs::path root = kiv_bench::env_or_empty("KIV_BENCH_TREE");
    if (root.empty()) {
      root = scratch().path / "tree";
      TextGenerator generator(11);
      // 300 files over 9 folders, with the rare word in every fiftieth: 0, 50, 100, 150, 200 and
      // 250, so six in all.
      for (int f = 0; f < 300; ++f) {
        const fs::path file = root / ("sub" + std::to_string(f % 9)) / ("source" + std::to_string(f) + ".c");
        fs::create_directories(file.parent_path());
        // The temporary stream is closed at the end of this statement, so each file is complete on
        // disk before the scan looks at its size.
        std::ofstream(file, std::ios::binary) << generator.text(3000, f % 50 == 0);
      }
    }
    editor::ScanProgress progress;
    std::atomic<bool> cancel{false};
    editor::ScanResult scanned = editor::scan_tree(root, nullptr, 0, progress, cancel);
    if (scanned.status != editor::kScanDone || !scanned.table) return nullptr;
    auto result = std::make_unique<BuiltIndex>();
    result->folder = scratch().path / "tree.kivcidx";
    result->table = std::make_shared<const editor::FileTable>(std::move(*scanned.table));
    const editor::FileTable& table = *result->table;
    if (!build_index(*result, 100'000, [&](std::size_t i) -> std::optional<std::string> {
          // Decided by the size in the table, before anything is read. Unlike the corpus, which
          // takes the first 4 MiB of a longer file, the index leaves such a file out altogether.
          if (table.data().file_size[i] > static_cast<std::int64_t>(kBinding.part_size)) return std::nullopt;
          std::string text = read_whole(table.file_path(i), kBinding.part_size);
          if (looks_binary(text)) {
            // Recorded in the table during the build, so it is already there when the match is
            // made and when select_files gets the table.
            table.set_verdict(i, editor::FileVerdict::Binary);
            return std::nullopt;
          }
          return text;
        })) {
      return nullptr;
    }
    return result;
  }();
  return built.get();
}

void BM_SelectFilesTree(benchmark::State& state) { run_selection(state, tree_index(), kRareWord); }
BENCHMARK(BM_SelectFilesTree)->Unit(benchmark::kMillisecond);

}  // namespace
