// End to end: an index built over a tree narrows find in files to the files
// that can hold a literal, and the search over that selection finds exactly
// what a search of the whole tree finds.
#include "editor/cidx/ContentIndexBuild.h"
#include "editor/cidx/SearchIndex.h"
#include "editor/cidx/Selection.h"
#include "editor/files/ScanTree.h"
#include "editor/search/FileSearch.h"
#include "SegmentTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace editor::cidx {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

// path, then (line, column, length) of every match.
using Found = std::vector<std::pair<std::string, std::vector<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>>>>;

// Builds an index over a generated tree, changes one file, and then runs each query twice: over
// the files the index selects and over the whole tree. Both runs must report the same matches, so
// a file wrongly ruled out shows up as a difference. The tree is scanned once for the build and
// again after the change, which gives the index one stale file to deal with. The scan and search
// helpers check their own status, so a failure there is reported where it happens.
std::shared_ptr<const FileTable> scan(const fs::path& root) {
  ScanProgress progress;
  std::atomic<bool> cancel{false};
  ScanResult scanned = scan_tree(root, nullptr, 1, progress, cancel);
  EXPECT_EQ(scanned.status, kScanDone) << scanned.error;
  return std::make_shared<const FileTable>(std::move(*scanned.table));
}

// Collects results in the order the callback delivers them, so comparing two Found values compares
// that order too. Null candidates leave the search unrestricted, and an empty `stored` gives it no
// texts from the index.
Found search(const FileTableSnapshot& snapshot, std::string_view query, bool case_sensitive,
             const TextExtractor* extractor, std::shared_ptr<const CandidateBits> candidates,
             std::function<std::optional<StoredText>(std::uint64_t)> stored) {
  FileSearchOptions options;
  options.search.case_sensitive = case_sensitive;
  options.candidates = std::move(candidates);
  options.stored_text = std::move(stored);
  Found found;
  const FileSearchStatus status = file_search(
      snapshot, query, options,
      [&](FileSearchResult result) {
        auto& entry = found.emplace_back(result.path, decltype(found)::value_type::second_type{});
        for (const FileSearchMatch& m : result.matches) entry.second.emplace_back(m.line, m.column, m.length);
      },
      {}, extractor);
  EXPECT_EQ(status, FileSearchStatus::Done);
  return found;
}

TEST(IndexedSearchTest, SearchOfTheSelectionFindsWhatTheWholeTreeHolds) {
  TempFolder temp;
  const fs::path root = temp / "root";
  // The fixed seed repeats the same tree on each run with one standard library; another library
  // may map the numbers to other words.
  std::mt19937 random(5);
  const std::vector<std::string> words = {"alpha", "beta", "gamma", "delta", "Epsilon", "zeta", "theta", "iota"};
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  for (int f = 0; f < 60; ++f) {
    const fs::path dir = root / ("d" + std::to_string(f % 5));
    fs::create_directories(dir);
    std::string text;
    for (int w = 0; w < 40 + f * 3; ++w) text += words[pick(random)] + (w % 9 == 8 ? "\n" : " ");
    // Multiples of 7 give 9 files with the lower-case word and multiples of 11 give 6 with
    // capitals. Only f0 is in both groups, so 14 of the 60 hold it in some case.
    if (f % 7 == 0) text += "\nthe needle_word sits here\n";
    if (f % 11 == 0) text += "NEEDLE_Word in capitals\n";
    write_file(dir / ("f" + std::to_string(f) + ".txt"), text);
  }
  // The length of 18 keeps the NUL and what follows, so the word stands in front of the NUL in a
  // binary file.
  write_file(root / "d0" / "data.bin", std::string("needle_word\0binary", 18));
  write_file(root / "d1" / "book.book", "raw bytes");
  // One line of 10013 bytes with the word in the middle, so its column is beyond 5000.
  write_file(root / "d2" / "large.txt", std::string(5000, 'x') + " needle_word " + std::string(5000, 'y'));

  // The bytes on disk say only "raw bytes", so a match in the book can come only from extracted
  // text.
  const TextExtractor extractor{[](const fs::path& path) { return path.extension() == ".book"; },
                                [](const fs::path&, std::string_view, const std::function<bool()>&)
                                    -> std::optional<std::string> { return std::string("a needle_word in a book"); }};
  BuildOptions options;
  options.index_dir = temp / "index";
  options.binding = {"root", 1, 4096};
  options.extractor = &extractor;
  // Room for 2000 pairs of 16 bytes, small enough that the build has to write more than one
  // segment; this is asserted once the index is open.
  options.pair_memory_bytes = 16 * 2000;  // several segments
  options.min_free_bytes = 0;
  ASSERT_EQ(build_content_index({scan(root), nullptr}, options).outcome, BuildOutcome::Finished);

  // A change after the build: the index cannot speak for this file any more.
  std::ofstream(root / "d3" / "f3.txt", std::ios::app) << "\nneedle_word added later\n";
  // The new scan lists f3.txt with its new size, which no longer fits what the index recorded. The
  // old table would hide the change.
  const auto table = scan(root);
  OpenIndex opened = OpenIndex::open(options.index_dir, options.binding);
  ASSERT_TRUE(opened.ok);
  // Checked here because the next statement moves `opened` away.
  ASSERT_GT(opened.views.size(), 1u);
  const auto index = std::make_shared<const SearchIndex>(std::move(opened));
  const auto match = index->match_for(table, nullptr);
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(match->stale, 1u);

  const struct {
    const char* query;
    bool case_sensitive;
  } cases[] = {{"needle_word", true}, {"needle_word", false}, {"NEEDLE_W", true}, {"no such words", false}};
  for (const auto& c : cases) {
    // The call is not told about case, so both "needle_word" runs start from the same kind of
    // selection and the search itself settles the case. The stale f3.txt has to be selected too,
    // as its new line is not in the index.
    const auto selection = select_files(index->index(), *match, *table, c.query, {}, nullptr);
    ASSERT_TRUE(selection.has_value()) << c.query;
    const std::uint64_t selected = std::count(selection->selected.begin(), selection->selected.end(), true);
    // Without this bound, a selection of every file would also pass the comparison below.
    EXPECT_LT(selected, table->file_count() / 2) << c.query << ": the index should rule most files out";
    const auto candidates = std::make_shared<const CandidateBits>(selection->selected);
    const auto from_index = std::make_shared<const CandidateBits>(selection->from_index);

    const Found narrowed = search({table, nullptr}, c.query, c.case_sensitive, &extractor, candidates,
                                  stored_texts(index, match, from_index));
    // This run gets neither candidates nor stored texts, so its result does not depend on the
    // index.
    const Found whole = search({table, nullptr}, c.query, c.case_sensitive, &extractor, nullptr, {});

    EXPECT_EQ(narrowed, whole) << c.query << (c.case_sensitive ? " (case)" : " (any case)");
    // Two empty results would compare equal, so the queries that have matches must also be seen to
    // find some.
    if (std::string_view(c.query) != "no such words") EXPECT_FALSE(whole.empty()) << c.query;
  }
}

}  // namespace
}  // namespace editor::cidx
