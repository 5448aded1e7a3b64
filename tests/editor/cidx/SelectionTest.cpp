/*
 * Runs the content index from end to end: segments and a manifest are written to a temporary
 * folder, opened as an OpenIndex, matched against a table of the files the root holds now, and
 * queried for the files a search must still read. A selection joins two sets: candidates named by
 * the index, and unindexed files it cannot vouch for because they are new, changed or pending.
 * Files the table marks as binary stay out of both. The tests share the fixture's two segments and
 * table, so changing an entry there shifts expected numbers elsewhere. Some tests damage segment
 * bytes and check that a selection still comes out.
 */
#include "editor/cidx/OpenIndex.h"
#include "editor/cidx/SearchIndex.h"
#include "editor/cidx/Selection.h"
#include "editor/cidx/TableMatch.h"
#include "IndexTestSupport.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <random>

namespace editor::cidx {
namespace {

using testing::make_table;
using testing::paths_of;
using testing::RootFile;
using testing::table_index;
using testing::TempFolder;
using Paths = std::vector<std::string>;

// The manifest is saved with these three values and opened with the same ones; a difference in any
// of them makes OpenIndex::open refuse the index.
const IndexBinding kBinding{"proj/root", 0xABCDEF0123, 4'194'304};
// Base modification time. The offsets added to it below decide whether a table file counts as the
// one a segment holds.
constexpr std::int64_t kTime = 1'700'000'000'000'000'000;

// An index of two segments (ids 1 and 3) and the table of the root now:
// some files unchanged, one changed since, one new, binary ones.
class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Position in this list is the file number inside the segment, which the expected match
    // entries rely on: a.txt is 0 and doc/book.epub is 3. Insert new files at the end.
    older_ = {
        {"a.txt", "hello world", kTime},
        {"src/b.c", "int main() { return 0; }", kTime},
        {"src/deep/c.c", "suspend PM_RESUME here", kTime},
        {"doc/book.epub", "the book text, hello", kTime, FileVerdict::Unknown, "the book text, hello"},
        {"old.txt", "hello old version", kTime},
        {"gone.txt", "hello from a deleted file", kTime},
        {"blob.bin", "hello in binary", kTime},
    };
    // src/b.c appears again with a later time and other text, so both segments hold the path and
    // only this copy agrees with the table.
    newer_ = {
        {"e.txt", "another hello", kTime + 1},
        {"src/b.c", "int main() { hello(); }", kTime + 2},
        {"src/x.c", "no greeting", kTime + 3},
    };
    ASSERT_TRUE(testing::write_root_segment(folder_ / "1.seg", older_));
    ASSERT_TRUE(testing::write_root_segment(folder_ / "3.seg", newer_));
    // The ids leave a gap, so a view's position (0, 1) differs from its segment id (1, 3) and a
    // mix-up of the two shows.
    ASSERT_TRUE(save_manifest(folder_.path(), {kBinding.key, kBinding.stamp, kBinding.part_size, {1, 3}}));
    // Against the segments, old.txt differs only in time, new.txt and pic.png are in neither, and
    // gone.txt is indexed but no longer here. blob.bin was indexed as text and is binary now, so
    // its "hello" must not bring it into a selection.
    table_ = make_table("/root", {
                                     {"a.txt", "hello world", kTime},
                                     {"src/b.c", "int main() { hello(); }", kTime + 2},
                                     {"src/x.c", "no greeting", kTime + 3},
                                     {"src/deep/c.c", "suspend PM_RESUME here", kTime},
                                     {"doc/book.epub", "the book text, hello", kTime},
                                     {"old.txt", "hello old version", kTime + 99},
                                     {"new.txt", "hello, I am new", kTime},
                                     {"e.txt", "another hello", kTime + 1},
                                     {"blob.bin", "hello in binary", kTime, FileVerdict::Binary},
                                     {"pic.png", "hello?", kTime, FileVerdict::Binary},
                                 });
  }

  OpenIndex open() { return OpenIndex::open(folder_.path(), kBinding); }

  // Computes a fresh match for each call and never cancels that part; `cancel` reaches only
  // select_files. An empty result means the index gives no answer, which differs from a selection
  // with no files in it.
  std::optional<Selection> select(const OpenIndex& index, std::string_view query, const Paths& pending = {},
                                  const std::atomic<bool>* cancel = nullptr) {
    const TableMatch match = TableMatch::make(index, *table_, nullptr);
    return select_files(index, match, *table_, query, pending, cancel);
  }

  TempFolder folder_;
  std::vector<RootFile> older_;
  std::vector<RootFile> newer_;
  std::shared_ptr<const FileTable> table_;
};

TEST_F(SelectionTest, OpensOnlyAnIndexThatMatchesTheBinding) {
  const OpenIndex index = open();
  EXPECT_TRUE(index.ok);
  EXPECT_EQ(index.views.size(), 2u);
  EXPECT_EQ(index.maps.size(), 2u);
  EXPECT_EQ(index.view_ids, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(index.missing, 0u);
  EXPECT_EQ(index.manifest.key, kBinding.key);

  // Each binding differs from the good one in a single field: key, stamp, then part size.
  const IndexBinding others[] = {
      {"proj/other", kBinding.stamp, kBinding.part_size},
      {kBinding.key, kBinding.stamp + 1, kBinding.part_size},
      {kBinding.key, kBinding.stamp, 1 << 20},
  };
  for (const IndexBinding& binding : others) {
    const OpenIndex refused = OpenIndex::open(folder_.path(), binding);
    EXPECT_FALSE(refused.ok) << binding.key << " " << binding.stamp << " " << binding.part_size;
    // A refused index must also be empty, so that a caller who overlooks `ok` finds no views to
    // read.
    EXPECT_TRUE(refused.views.empty());
    EXPECT_TRUE(refused.manifest.segments.empty());
  }
  EXPECT_FALSE(OpenIndex::open(folder_ / "nowhere", kBinding).ok);
}

TEST_F(SelectionTest, AMissingOrDamagedSegmentLeavesTheOthersUsable) {
  // Segment 2 has no file and 4.seg gets bytes that are no segment. Both count as missing, while
  // the index as a whole stays ok.
  ASSERT_TRUE(save_manifest(folder_.path(), {kBinding.key, kBinding.stamp, kBinding.part_size, {1, 2, 3, 4}}));
  testing::write_file(folder_ / "4.seg", "KIVCSEG\0 not really a segment");
  OpenIndex index = open();
  ASSERT_TRUE(index.ok);
  EXPECT_EQ(index.missing, 2u);
  EXPECT_EQ(index.view_ids, (std::vector<std::uint32_t>{1, 3}));
  const auto selection = select(index, "hello");
  ASSERT_TRUE(selection);
  EXPECT_EQ(paths_of(*table_, selection->from_index), (Paths{"a.txt", "doc/book.epub", "e.txt", "src/b.c"}));

  // Moving the index keeps its views valid: they point into the mappings.
  OpenIndex moved = std::move(index);
  EXPECT_EQ(select(moved, "hello")->from_index, selection->from_index);
}

TEST_F(SelectionTest, MatchesTableFilesByPathSizeAndTime) {
  const OpenIndex index = open();
  const TableMatch match = TableMatch::make(index, *table_, nullptr);
  ASSERT_EQ(match.entries.size(), table_->file_count());
  EXPECT_EQ(match.stale, 1u) << "old.txt has another time (src/b.c of segment 1 gave way to segment 3)";
  EXPECT_EQ(match.absent, 2u) << "new.txt and pic.png";
  // An entry packs the view's position into the high 32 bits and the file number into the low 32.
  // src/b.c is file 1 of the second view, hence 1 << 32 | 1, although that segment's id is 3.
  const auto entry = [&](std::string_view path) { return match.at(table_index(*table_, path)); };
  EXPECT_EQ(entry("a.txt"), 0u);
  EXPECT_EQ(entry("doc/book.epub"), 3u);
  EXPECT_EQ(entry("src/b.c"), std::uint64_t{1} << 32 | 1) << "the newest segment holding a path wins";
  EXPECT_EQ(entry("e.txt"), std::uint64_t{1} << 32 | 0);
  EXPECT_EQ(entry("old.txt"), TableMatch::kNone);
  EXPECT_EQ(entry("new.txt"), TableMatch::kNone);
  // One past the last file: an index outside the table reads as "no entry" instead of running off
  // the array.
  EXPECT_EQ(match.at(table_->file_count()), TableMatch::kNone);
}

TEST_F(SelectionTest, SelectsIndexCandidatesAndWhatTheIndexCannotSpeakFor) {
  const OpenIndex index = open();
  // Only candidates from the index are listed; the loop adds the unindexed files. The queries
  // cover both letter cases, a text no file holds, and "o w", which at three bytes is a single
  // trigram and so the shortest query that can be answered.
  const struct {
    std::string query;
    Paths from_index;
  } cases[] = {
      {"hello", {"a.txt", "doc/book.epub", "e.txt", "src/b.c"}},
      {"HeLLo", {"a.txt", "doc/book.epub", "e.txt", "src/b.c"}},
      {"PM_RESUME", {"src/deep/c.c"}},
      {"pm_resume", {"src/deep/c.c"}},
      {"zzqq", {}},
      {"hello world", {"a.txt"}},
      {"o w", {"a.txt"}},
  };
  for (const auto& c : cases) {
    const auto selection = select(index, c.query);
    ASSERT_TRUE(selection) << c.query;
    EXPECT_EQ(paths_of(*table_, selection->from_index), c.from_index) << c.query;
    Paths selected = c.from_index;
    // old.txt and new.txt are selected for every query, even "zzqq", because the index knows
    // nothing about their present content. They raise `unindexed` and not `index_hits`.
    selected.insert(selected.end(), {"new.txt", "old.txt"});
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(paths_of(*table_, selection->selected), selected) << c.query;
    EXPECT_EQ(selection->index_hits, c.from_index.size()) << c.query;
    EXPECT_EQ(selection->unindexed, 2u) << c.query;
  }
}

TEST_F(SelectionTest, GivesNoSelectionForQueriesItCannotAnswer) {
  const OpenIndex index = open();
  // The first two are shorter than one trigram, the next three hold a line break, and the rest are
  // not well-formed UTF-8.
  const std::string queries[] = {
      "", "ab", "hello\nworld", "hello\r", "\nab",
      "caf\xE9 au lait",       // a lone Latin-1 byte
      "ab\x80",                // a stray continuation byte
      "abc\xE2\x82",           // a sequence cut by the end
      "\xC3" "abc",            // a lead byte followed by ASCII
      "\xF8\xF8\xF8",          // bytes that never start a sequence
  };
  for (const std::string& query : queries) EXPECT_FALSE(select(index, query)) << "query \"" << query << "\"";
  EXPECT_TRUE(select(index, "\xC3\xA9t\xC3\xA9")) << "proper UTF-8 is answered";

  // A match made for another table does not fit this one.
  const TableMatch match = TableMatch::make(index, *make_table("/root", {{"a.txt", "x"}}), nullptr);
  // The match has one entry and the table ten files, so its entries cannot be used for this
  // table's file numbers.
  EXPECT_FALSE(select_files(index, match, *table_, "hello", {}, nullptr));

  std::atomic<bool> cancel{true};
  // The match inside `select` is computed without the flag, so it is select_files itself that
  // gives up here.
  EXPECT_FALSE(select(index, "hello", {}, &cancel));
}

TEST_F(SelectionTest, SelectsPendingPathsAsUnindexedAndNeverBinaryFiles) {
  const OpenIndex index = open();
  // A pending path stands for a file or for a folder with everything below it, and "" for the
  // whole root. It must match whole path components: "sr" does not cover src/b.c, and "src/" with
  // its trailing slash matches nothing.
  const struct {
    Paths pending;
    Paths unindexed;
  } cases[] = {
      {{""}, {"a.txt", "doc/book.epub", "e.txt", "new.txt", "old.txt", "src/b.c", "src/deep/c.c", "src/x.c"}},
      {{"src"}, {"new.txt", "old.txt", "src/b.c", "src/deep/c.c", "src/x.c"}},
      {{"src/deep"}, {"new.txt", "old.txt", "src/deep/c.c"}},
      {{"a.txt", "blob.bin", "pic.png"}, {"a.txt", "new.txt", "old.txt"}},
      {{"sr", "src/", "nowhere/a.txt"}, {"new.txt", "old.txt"}},
  };
  for (const auto& c : cases) {
    // No indexed file holds "zzqq", so whatever is selected comes from the unindexed side alone.
    const auto selection = select(index, "zzqq", c.pending);
    ASSERT_TRUE(selection) << ::testing::PrintToString(c.pending);
    EXPECT_EQ(paths_of(*table_, selection->selected), c.unindexed) << ::testing::PrintToString(c.pending);
    EXPECT_EQ(selection->unindexed, c.unindexed.size()) << ::testing::PrintToString(c.pending);
    EXPECT_EQ(selection->index_hits, 0u);
  }
  const auto all = select(index, "hello", {""});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->index_hits, 0u) << "changed files do not come from the index";
  // The table's ten files less the two binary ones. A pending file moves from the index side to
  // the unindexed side and is not counted twice.
  EXPECT_EQ(all->unindexed, 8u);
  EXPECT_FALSE(all->selected[table_index(*table_, "blob.bin")]);
}

TEST_F(SelectionTest, ADamagedPostingListSelectsItsWholeSegment) {
  std::string bytes = testing::read_file(folder_ / "3.seg");
  {
    const auto view = SegmentView::open(bytes);
    ASSERT_TRUE(view);
    // The trigram packs its bytes with the first one highest: h is 68, e is 65 and l is 6C.
    const auto number = view->find(0x68656C);  // "hel"
    ASSERT_TRUE(number);
    const auto entry = view->entry(*number);
    // The section holds one 32-bit number per block, so the first block of this list lies 4 *
    // first_block bytes into it.
    const std::uint64_t at = view->section(kBlockFirstFilesSection).offset + 4 * std::uint64_t{entry->first_block};
    // File 1000 cannot exist in a segment of three files, so the list for "hel" is found to be bad
    // when it is read. The segment itself still opens, as the view count below confirms.
    testing::set_le<std::uint32_t>(bytes, at, 1000);
  }
  testing::write_file(folder_ / "3.seg", bytes);
  const OpenIndex index = open();
  ASSERT_EQ(index.views.size(), 2u);
  const auto selection = select(index, "hello");
  ASSERT_TRUE(selection);
  // src/x.c does not contain "hello". It is here because an unreadable list can rule out no file,
  // so all of segment 3 becomes a candidate while segment 1 is still narrowed as usual.
  EXPECT_EQ(paths_of(*table_, selection->from_index), (Paths{"a.txt", "doc/book.epub", "e.txt", "src/b.c", "src/x.c"}))
      << "every file of the damaged segment, and the older segment's candidates";
  const auto other = select(index, "PM_RESUME");
  EXPECT_EQ(paths_of(*table_, other->from_index), Paths{"src/deep/c.c"}) << "lists of other trigrams still serve";
}

TEST_F(SelectionTest, NarrowsOnlyLiteralQueriesARegexMustSearchEveryFile) {
  // The selection treats its query as literal text. A regular expression's
  // text is no such literal: narrowing by it would drop files the regex
  // matches, which is why a regex search takes no selection.
  const OpenIndex index = open();
  // Read literally, this text needs the trigrams "el+" and "l+o", which "hello world" lacks, while
  // as a regex the plus only repeats the l.
  const std::string regex = "hel+o w";
  const auto narrowed = select(index, regex);
  ASSERT_TRUE(narrowed);
  const std::size_t a = table_index(*table_, "a.txt");
  EXPECT_TRUE(RE2::PartialMatch("hello world", regex));
  EXPECT_FALSE(narrowed->selected[a]) << "the literal reading of the regex rules out a file the regex matches";
}

TEST_F(SelectionTest, CachesOneMatchPerTable) {
  const auto search_index = std::make_shared<const SearchIndex>(open());
  EXPECT_EQ(search_index->match_for(nullptr, nullptr), nullptr);
  const auto first = search_index->match_for(table_, nullptr);
  ASSERT_TRUE(first);
  // Compares pointers, so an equal match computed a second time would fail.
  EXPECT_EQ(search_index->match_for(table_, nullptr), first) << "the second search reuses the match";

  std::atomic<bool> cancel{true};
  const auto other_table = make_table("/root", {{"a.txt", "hello world", kTime}});
  // Uses a table that is not cached yet, so a match has to be computed and the flag has something
  // to stop. The result is null and must not replace the cached match.
  EXPECT_EQ(search_index->match_for(other_table, &cancel), nullptr);
  EXPECT_EQ(search_index->match_for(table_, nullptr), first) << "a cancelled computation keeps the cache";

  const auto other = search_index->match_for(other_table, nullptr);
  ASSERT_TRUE(other);
  EXPECT_NE(other, first);
  EXPECT_EQ(other->entries.size(), 1u);
  EXPECT_NE(search_index->match_for(table_, nullptr), first) << "only one table's match is kept";
}

TEST_F(SelectionTest, LendsStoredTextsOfIndexCandidates) {
  const auto search_index = std::make_shared<const SearchIndex>(open());
  const auto match = search_index->match_for(table_, nullptr);
  const auto selection = select_files(search_index->index(), *match, *table_, "book", {}, nullptr);
  ASSERT_TRUE(selection);
  // The lookup takes its own shared bits, and a stored text is handed out only for a file whose
  // bit is set.
  const auto bits = std::make_shared<const CandidateBits>(selection->from_index);
  const auto lookup = stored_texts(search_index, match, bits);
  const std::size_t book = table_index(*table_, "doc/book.epub");
  const auto text = lookup(book);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "the book text, hello");
  // "the book text, hello" is 20 bytes long. Size and time come with the text, so a caller can
  // compare them with the file it is about to search.
  EXPECT_EQ(text->size, 20u);
  EXPECT_EQ(text->mtime, kTime);
  EXPECT_FALSE(lookup(table_index(*table_, "a.txt"))) << "not selected from the index";
  EXPECT_FALSE(lookup(table_->file_count() + 5));
  // With the index, the match or the bits absent, stored_texts still returns a callable lookup,
  // which finds nothing.
  EXPECT_FALSE(stored_texts(nullptr, match, bits)(book));
  EXPECT_FALSE(stored_texts(search_index, nullptr, bits)(book));
  EXPECT_FALSE(stored_texts(search_index, match, nullptr)(book));

  // A version 2 segment stores no texts.
  testing::write_file(folder_ / "1.seg", testing::as_version_2(testing::read_file(folder_ / "1.seg")));
  const auto old_index = std::make_shared<const SearchIndex>(open());
  ASSERT_EQ(old_index->index().views.size(), 2u);
  const auto old_match = old_index->match_for(table_, nullptr);
  EXPECT_FALSE(stored_texts(old_index, old_match, bits)(book));
}

TEST_F(SelectionTest, SurvivesRandomlyDamagedSegments) {
  const std::string good[] = {testing::read_file(folder_ / "1.seg"), testing::read_file(folder_ / "3.seg")};
  const std::size_t blob = table_index(*table_, "blob.bin");
  const std::size_t fresh = table_index(*table_, "new.txt");
  // The fixed seed gives the same damage in each run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 120; ++round) {
    // Owns the bytes the views point into. Declared before `index` so that it is destroyed after
    // it.
    std::vector<std::unique_ptr<char[]>> copies;
    OpenIndex index;
    for (const std::string& source : good) {
      std::string bytes = source;
      // One to six single-bit flips per segment.
      for (int i = 0, flips = 1 + random() % 6; i < flips; ++i) {
        // A third of the flips land in the first 256 bytes, where the version and section fields
        // lie; the others land from byte 262'404 (256 + 262'148) to the end. The stretch between
        // is left alone. The segment must be longer than 262'404 bytes, or the unsigned
        // subtraction wraps.
        const std::uint64_t at = random() % 3 == 0 ? random() % 256 : 256 + 262'148 + random() % (bytes.size() - 262'404);
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
      }
      // A buffer of exactly the segment's size has no terminating byte after it, so a read even
      // one byte too far leaves the allocation and a memory checker can report it.
      copies.emplace_back(new char[bytes.size()]);
      std::memcpy(copies.back().get(), bytes.data(), bytes.size());
      // A damaged segment may be refused here. The round then goes on with one view or none, which
      // must work as well.
      if (auto view = SegmentView::open(std::string_view(copies.back().get(), bytes.size()))) {
        index.views.push_back(*view);
      }
    }
    // The index is put together by hand, without a manifest or mappings, so the flag that `open`
    // would set is set here.
    index.ok = true;
    const TableMatch match = TableMatch::make(index, *table_, nullptr);
    for (const char* query : {"hello", "PM_RESUME", "zzqq"}) {
      const auto selection = select_files(index, match, *table_, query, {}, nullptr);
      ASSERT_TRUE(selection) << "round " << round;
      ASSERT_EQ(selection->selected.size(), table_->file_count());
      // Whatever the damage, the table alone decides these two: a binary file is never selected,
      // and new.txt, which no segment holds, always is.
      ASSERT_FALSE(selection->selected[blob]) << "round " << round;
      ASSERT_TRUE(selection->selected[fresh]) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace editor::cidx
