/*
 * Writes segments with write_segment, opens their bytes with SegmentView and checks the answers,
 * from an exact byte layout to randomly damaged files. A segment is a 256-byte header followed by
 * 13 sections: the trigram dictionary, the posting lists in blocks of 128, and the file records
 * with their stored texts. Checking is split in two: open verifies the header, the section table
 * and the cell table, while damage in third bytes or posting lists shows only when a lookup or a
 * list is asked for. The damage tests therefore state which of the two steps has to notice.
 */
#include "editor/cidx/SegmentView.h"
#include "editor/cidx/SegmentWriter.h"
#include "SegmentTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace editor::cidx {
namespace {

using testing::as_version_2;
using testing::get_le;
using testing::read_file;
using testing::set_le;
using testing::TempFolder;
using testing::TextFile;
using Numbers = std::vector<std::uint32_t>;

// The letters a, b and c. The upper two bytes, 0x6162, choose a cell of the dictionary, and the
// last byte, 0x63, is looked for inside that cell.
constexpr std::uint64_t kAbc = 0x616263;

// The bytes of a segment laid out by hand: a header, then sections at
// 8-byte boundaries after byte 256.
std::string layout(std::uint32_t files, std::uint32_t trigrams, std::uint64_t pairs, std::uint64_t blocks,
                   const std::vector<std::string>& sections) {
  // The header starts out as zeros and its unused tail must stay so. The section table begins at
  // byte 40 with 16 bytes for each section, offset then length, so 13 sections end at 40 + 13 * 16
  // = 248 and the tail is bytes 248 to 255.
  std::string out(256, '\0');
  std::memcpy(out.data(), "KIVCSEG", 7);
  set_le<std::uint32_t>(out, 8, 3);
  set_le<std::uint32_t>(out, 12, 128);
  set_le<std::uint32_t>(out, 16, files);
  set_le<std::uint32_t>(out, 20, trigrams);
  set_le<std::uint64_t>(out, 24, pairs);
  set_le<std::uint64_t>(out, 32, blocks);
  for (std::size_t s = 0; s < sections.size(); ++s) {
    // Rounds up to a multiple of 8 before a section, not after it, so nothing is padded at the end
    // of the file. The cell table ends at 256 + 262,148 = 262,404, which puts the next section at
    // 262,408. An empty section still gets an aligned offset.
    out.resize((out.size() + 7) / 8 * 8, '\0');
    set_le<std::uint64_t>(out, 40 + 16 * s, out.size());
    set_le<std::uint64_t>(out, 48 + 16 * s, sections[s].size());
    out += sections[s];
  }
  return out;
}

// Callers name the element type where its width matters, since it decides how many bytes each
// value takes.
template <typename T>
std::string array_of(const std::vector<T>& values) {
  std::string out(values.size() * sizeof(T), '\0');
  for (std::size_t i = 0; i < values.size(); ++i) set_le<T>(out, i * sizeof(T), values[i]);
  return out;
}

std::string section_bytes(const SegmentView& view, std::size_t s) {
  return std::string(view.bytes().substr(view.section(s).offset, view.section(s).length));
}

TEST(Segment, WritesTheOneFileAbcSegmentByteForByte) {
  TempFolder folder;
  const SegmentFile file{"src/a.txt", 3, -5, ""};
  const std::uint64_t pair = kAbc << 32;
  SegmentSizes sizes;
  ASSERT_TRUE(write_segment(folder / "1.seg", std::span(&pair, 1), std::span(&file, 1), nullptr, &sizes));
  const std::string bytes = read_file(folder / "1.seg");

  // Entry k is the number of the first trigram in cell k or later, so cell k spans entries k to k
  // + 1, and 65,536 cells need one closing entry. The only trigram sits in cell 0x6162, so that
  // entry is still 0 and all entries from 0x6163 on are 1.
  std::vector<std::uint32_t> cells(65537, 0);
  for (std::size_t k = 0x6163; k < cells.size(); ++k) cells[k] = 1;
  // A block keeps its first file number outside the delta stream. With a single posting the deltas
  // are therefore empty and both block starts are 0. The tables of ends have one entry more than
  // there are files, so the name of file 0 runs from 0 to 9.
  const std::string expected = layout(1, 1, 1, 1,
                                      {array_of(cells), "\x63", array_of<std::uint32_t>({1}),
                                       array_of<std::uint32_t>({0, 1}), array_of<std::uint32_t>({0}),
                                       array_of<std::uint64_t>({0, 0}), "", array_of<std::uint64_t>({3}),
                                       array_of<std::int64_t>({-5}), array_of<std::uint32_t>({0, 9}),
                                       "src/a.txt", array_of<std::uint64_t>({0, 0}), ""});
  ASSERT_EQ(bytes.size(), 262'512u);
  // Compared as a bool, because a string comparison would print a quarter of a megabyte for each
  // side on failure.
  EXPECT_TRUE(bytes == expected) << "the written segment differs from the hand-made layout";
  // The three groups count section contents only. They add up to 262,230 bytes, and the 282
  // missing from the file size are the 256-byte header and 26 bytes of padding.
  EXPECT_EQ(sizes.dictionary, 262'148u + 1 + 4 + 8);
  EXPECT_EQ(sizes.lists, 4u + 16);
  EXPECT_EQ(sizes.files, 8u + 8 + 8 + 9 + 16);
  EXPECT_EQ(sizes.disk, bytes.size());

  const auto view = SegmentView::open(bytes);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->file_count(), 1u);
  EXPECT_EQ(view->trigram_count(), 1u);
  EXPECT_EQ(view->posting_count(), 1u);
  EXPECT_EQ(view->block_count(), 1u);
  EXPECT_TRUE(view->has_texts());
  const TrigramLookup found = view->lookup(kAbc);
  EXPECT_EQ(found.status, TrigramLookup::kFound);
  EXPECT_EQ(found.number, 0u);
  EXPECT_EQ(view->trigram(0), kAbc);
  EXPECT_EQ(view->third_byte(0), 0x63);
  EXPECT_EQ(view->doc_freq(0), 1u);
  // One block costs 4 bytes for its first file and 8 for its start, and there are no delta bytes.
  EXPECT_EQ(view->list_bytes(0), 12u);
  EXPECT_EQ(view->files_of(0), Numbers{0});
  const auto record = view->file(0);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "src/a.txt");
  EXPECT_EQ(record->size, 3u);
  EXPECT_EQ(record->mtime, -5);
  // An empty stored text is a value of its own and differs from having no answer.
  EXPECT_EQ(view->text(0), std::optional<std::string_view>(""));
  EXPECT_EQ(view->cell_start(0x6162), 0u);
  EXPECT_EQ(view->cell_start(0x6163), 1u);
  EXPECT_EQ(view->cell_start(65536), 1u);
  // Cells past the table get the closing entry, so a range starting there is empty.
  EXPECT_EQ(view->cell_start(0xFFFFFFFF), 1u);
  EXPECT_EQ(view->sizes().disk, sizes.disk);
  EXPECT_EQ(view->sizes().files, sizes.files);
}

TEST(Segment, AnswersOutOfRangeQuestionsWithNothing) {
  TempFolder folder;
  ASSERT_TRUE(testing::write_text_segment(folder / "1.seg", {{"a", "abc"}}));
  const std::string bytes = read_file(folder / "1.seg");
  const auto view = SegmentView::open(bytes);
  ASSERT_TRUE(view);
  // The first value is 2^24, one past the largest trigram. The second has the stored trigram in
  // its low 24 bits and would be found if the top byte were dropped. Then come a wrong third byte
  // in the right cell and the right third byte in a wrong cell. Each is absent, not damaged.
  for (std::uint32_t value : {0x1000000u, 0x1616263u, 0xFFFFFFFFu, 0x616264u, 0x616163u, 0u}) {
    EXPECT_EQ(view->lookup(value).status, TrigramLookup::kAbsent) << std::hex << value;
    EXPECT_FALSE(view->find(value)) << std::hex << value;
  }
  EXPECT_EQ(view->trigram(1), kNoTrigram);
  EXPECT_EQ(view->trigram(0xFFFFFFFF), kNoTrigram);
  // Zero can also be a real third byte, so callers have to check the number against the trigram
  // count themselves.
  EXPECT_EQ(view->third_byte(1), 0);
  EXPECT_FALSE(view->entry(1));
  EXPECT_EQ(view->doc_freq(1), 0u);
  EXPECT_EQ(view->list_bytes(1), 0u);
  EXPECT_FALSE(view->files_of(1));
  EXPECT_FALSE(view->file(1));
  EXPECT_FALSE(view->text(1));
}

TEST(Segment, SplitsLongPostingListsIntoBlocksOf128) {
  TempFolder folder;
  std::vector<std::uint64_t> pairs;
  std::vector<SegmentFile> files;
  for (std::uint32_t f = 0; f < 129; ++f) {
    // The shift binds tighter than the bitwise or, so this is the trigram in the upper half with f
    // below it. Rising f keeps the pairs strictly ascending, as the writer demands.
    pairs.push_back(kAbc << 32 | f);
    files.push_back({"f" + std::to_string(f), 3, 0, ""});
  }
  ASSERT_TRUE(write_segment(folder / "1.seg", pairs, files, nullptr, nullptr));
  const std::string bytes = read_file(folder / "1.seg");
  const auto view = SegmentView::open(bytes);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->block_count(), 2u);
  EXPECT_EQ(section_bytes(*view, kBlockFirstFilesSection), array_of<std::uint32_t>({0, 128}));
  // 127 one-byte differences in block 0; block 1 holds only its first file.
  EXPECT_EQ(section_bytes(*view, kBlockStartsSection), array_of<std::uint64_t>({0, 127, 127}));
  EXPECT_EQ(section_bytes(*view, kDeltasSection), std::string(127, '\x01'));
  const auto entry = view->entry(0);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->doc_freq, 129u);
  EXPECT_EQ(entry->first_block, 0u);
  // The end block is exclusive, so blocks 0 and 1 belong to the list. Two blocks at 4 + 8 bytes
  // make the 24 in the next check.
  EXPECT_EQ(entry->end_block, 2u);
  EXPECT_EQ(view->list_bytes(0), 24u + 127);
  Numbers all(129);
  for (std::uint32_t f = 0; f < 129; ++f) all[f] = f;
  EXPECT_EQ(view->files_of(0), all);
}

// A segment of one trigram in files 0, 1 and 200 of 201.
std::string sparse_segment(const TempFolder& folder) {
  std::vector<SegmentFile> files;
  // All 201 records are needed, because a pair may only name a file below the file count.
  for (int f = 0; f < 201; ++f) files.push_back({"f" + std::to_string(f), 0, 0, ""});
  const std::vector<std::uint64_t> pairs = {kAbc << 32, kAbc << 32 | 1, kAbc << 32 | 200};
  // This has to be EXPECT, since ASSERT returns without a value and so works only in void
  // functions.
  EXPECT_TRUE(write_segment(folder / "s.seg", pairs, files, nullptr, nullptr));
  return read_file(folder / "s.seg");
}

TEST(Segment, EncodesDifferencesAsLeb128) {
  TempFolder folder;
  const std::string bytes = sparse_segment(folder);
  const auto view = SegmentView::open(bytes);
  ASSERT_TRUE(view);
  // File 0 is stored as the block's first file. The step to 1 is the byte 01. The step to 200 is
  // 199 = 71 + 128, so the low seven bits, 0x47, get the continuation bit and become C7, and 01
  // follows.
  EXPECT_EQ(section_bytes(*view, kDeltasSection), "\x01\xC7\x01");
  EXPECT_EQ(view->files_of(0), (Numbers{0, 1, 200}));
}

TEST(Segment, RejectsDamagedPostingListsWhole) {
  TempFolder folder;
  const std::string good = sparse_segment(folder);
  const auto base = SegmentView::open(good);
  ASSERT_TRUE(base);
  // The offsets come from the undamaged segment, and each case patches a fresh copy of it. The
  // entry at starts + 8 is the end of block 0, which is 3 in the good file.
  const std::uint64_t starts = base->section(kBlockStartsSection).offset;
  const std::uint64_t deltas = base->section(kDeltasSection).offset;
  const std::uint64_t firsts = base->section(kBlockFirstFilesSection).offset;
  const std::uint64_t freqs = base->section(kDocFreqsSection).offset;
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    // Tells whether lookup still finds the trigram. It compares the document frequency with the
    // number of blocks, so 0 or 129 postings in one block are damage to it, while faults inside
    // the block show up only when the list is decoded. For example, 02 as the last delta byte
    // makes the step 71 + 256 = 327 and leads to file 328 of 201.
    bool lookup_found;
  } cases[] = {
      {"differences cut short at the end of the block", [&](std::string& b) { set_le<std::uint64_t>(b, starts + 8, 2); }, true},
      {"a difference of zero", [&](std::string& b) { b[deltas] = 0; }, true},
      {"a difference past the file count", [&](std::string& b) { b[deltas + 2] = 0x02; }, true},
      {"differences left over in the block", [&](std::string& b) { set_le<std::uint64_t>(b, starts + 8, 3); b[deltas] = 0x01; set_le<std::uint32_t>(b, freqs, 2); }, true},
      {"a first file past the file count", [&](std::string& b) { set_le<std::uint32_t>(b, firsts, 201); }, true},
      {"a block end past the delta stream", [&](std::string& b) { set_le<std::uint64_t>(b, starts + 8, 4); }, true},
      {"a document frequency of zero", [&](std::string& b) { set_le<std::uint32_t>(b, freqs, 0); }, false},
      {"more postings than one block holds", [&](std::string& b) { set_le<std::uint32_t>(b, freqs, 129); }, false},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    const auto view = SegmentView::open(bytes);
    ASSERT_TRUE(view) << c.what << ": posting lists are not checked at open";
    // A damaged list gives no files at all, not the part that decoded before the fault.
    EXPECT_FALSE(view->files_of(0)) << c.what;
    EXPECT_EQ(view->lookup(kAbc).status, c.lookup_found ? TrigramLookup::kFound : TrigramLookup::kDamaged)
        << c.what;
  }
}

TEST(Segment, ReportsUnorderedThirdBytesAsDamaged) {
  TempFolder folder;
  // The text gives the trigrams abc, bca, cab and abd, so one cell holds two of them and the other
  // two have cells of their own.
  ASSERT_TRUE(testing::write_text_segment(folder / "1.seg", {{"a", "abcabd"}}));
  std::string bytes = read_file(folder / "1.seg");
  const auto base = SegmentView::open(bytes);
  ASSERT_TRUE(base);
  const std::uint64_t thirds = base->section(kThirdBytesSection).offset;
  // Cell 0x6162 holds "abc" and "abd"; swap their third bytes.
  const std::uint32_t first = base->cell_start(0x6162);
  std::swap(bytes[thirds + first], bytes[thirds + first + 1]);
  const auto view = SegmentView::open(bytes);
  ASSERT_TRUE(view);
  // Both trigrams are still present, but a cell out of order cannot be trusted to show absence, so
  // the answer is damaged for either one.
  EXPECT_EQ(view->lookup(kAbc).status, TrigramLookup::kDamaged);
  EXPECT_EQ(view->lookup(0x616264).status, TrigramLookup::kDamaged);
  EXPECT_FALSE(view->find(kAbc));
  EXPECT_EQ(view->lookup(0x626361).status, TrigramLookup::kFound) << "other cells are unaffected";
}

TEST(Segment, RefusesInvalidInputAndLeavesNoFile) {
  TempFolder folder;
  // Two valid records, so that file numbers 0 and 1 exist and a case using them can fail only
  // because of its pairs. The name cases pass no pairs for the same reason.
  const std::vector<SegmentFile> two = {{"a", 0, 0, ""}, {"b", 0, 0, ""}};
  const auto named = [](std::string name) { return std::vector<SegmentFile>{{std::move(name), 0, 0, ""}}; };
  const struct {
    const char* what;
    std::vector<std::uint64_t> pairs;
    std::vector<SegmentFile> files;
  } cases[] = {
      {"pairs out of order", {kAbc << 32 | 1, kAbc << 32}, two},
      {"a repeated pair", {kAbc << 32, kAbc << 32}, two},
      {"trigrams out of order", {(kAbc + 1) << 32, kAbc << 32}, two},
      {"a file number equal to the file count", {kAbc << 32 | 2}, two},
      {"a pair of 2^56", {std::uint64_t{1} << 56}, two},
      {"an empty name", {}, named("")},
      {"an empty component", {}, named("a//b")},
      {"a leading slash", {}, named("/a")},
      {"a trailing slash", {}, named("a/")},
      {"a dot component", {}, named("a/./b")},
      {"a dot-dot component", {}, named("../b")},
      {"an overlong UTF-8 form", {}, named("a\xC0\x80")},
      {"a NUL byte", {}, named(std::string("a\0b", 3))},
  };
  // The folder starts out empty, so the check of its entries catches an unfinished temporary file
  // as well as the segment itself.
  for (const auto& c : cases) {
    EXPECT_FALSE(write_segment(folder / "1.seg", c.pairs, c.files, nullptr, nullptr)) << c.what;
    EXPECT_TRUE(folder.entries().empty()) << c.what << ": something was left in the folder";
  }
}

TEST(Segment, AStoppedWriteLeavesTheEarlierFileAlone) {
  TempFolder folder;
  ASSERT_TRUE(testing::write_text_segment(folder / "1.seg", {{"a", "abc"}}));
  const std::string before = read_file(folder / "1.seg");
  std::atomic<bool> stop{true};
  const std::vector<TextFile> texts = {{"b", "some other text"}};
  const auto pairs = testing::pairs_of(texts);
  const auto files = testing::records_of(texts);
  // With pairs the stop is seen in the first pass; without, only once the
  // file is open and the first section is out.
  EXPECT_FALSE(write_segment(folder / "1.seg", pairs, files, &stop, nullptr));
  EXPECT_FALSE(write_segment(folder / "1.seg", {}, files, &stop, nullptr));
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"1.seg"});
  // Neither stopped write may replace the segment already stored under the same name.
  EXPECT_TRUE(read_file(folder / "1.seg") == before);
}

TEST(Segment, WritesAnEmptySegment) {
  TempFolder folder;
  ASSERT_TRUE(write_segment(folder / "0.seg", {}, {}, nullptr, nullptr));
  const std::string bytes = read_file(folder / "0.seg");
  const auto view = SegmentView::open(bytes);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->trigram_count(), 0u);
  EXPECT_EQ(view->file_count(), 0u);
  // Tables of starts keep their closing entry even with nothing to describe, so an empty segment
  // has a single 0 here and not an empty section.
  EXPECT_EQ(section_bytes(*view, kFirstBlocksSection), array_of<std::uint32_t>({0}));
  EXPECT_EQ(section_bytes(*view, kBlockStartsSection), array_of<std::uint64_t>({0}));
  EXPECT_EQ(view->lookup(kAbc).status, TrigramLookup::kAbsent);
}

TEST(Segment, ReadsVersion2WithoutTexts) {
  TempFolder folder;
  ASSERT_TRUE(testing::write_text_segment(folder / "1.seg", {{"doc/a.epub", "abcd", "stored"}, {"b", "xyz"}}));
  // Version 2 has no text sections. Names, sizes and posting lists must read as before, while text
  // gives nothing for both files.
  const std::string bytes = as_version_2(read_file(folder / "1.seg"));
  const auto view = SegmentView::open(bytes);
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->has_texts());
  EXPECT_FALSE(view->text(0));
  EXPECT_FALSE(view->text(1));
  ASSERT_TRUE(view->file(0));
  EXPECT_EQ(view->file(0)->name, "doc/a.epub");
  EXPECT_EQ(view->files_of(*view->find(0x78797A)), Numbers{1});
  // For two files these are the sizes, the times, three name ends and 10 + 1 bytes of names. No
  // text bytes are counted.
  EXPECT_EQ(view->sizes().files, 8u * 2 + 8 * 2 + 4 * 3 + 11);

  const auto v3 = read_file(folder / "1.seg");
  const auto view3 = SegmentView::open(v3);
  ASSERT_TRUE(view3);
  EXPECT_EQ(view3->text(0), std::optional<std::string_view>("stored"));
  // File b was written with an empty text, which version 3 reports as an empty string where
  // version 2 gave nothing.
  EXPECT_EQ(view3->text(1), std::optional<std::string_view>(""));
}

TEST(Segment, OpenRefusesABadHeaderOrSectionTable) {
  TempFolder folder;
  ASSERT_TRUE(testing::write_text_segment(folder / "1.seg", {{"a", "abcdef"}, {"b", "bcdefg"}}));
  const std::string good = read_file(folder / "1.seg");
  // Both base segments must open first, or the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(SegmentView::open(good));
  const std::string good_v2 = as_version_2(good);
  ASSERT_TRUE(SegmentView::open(good_v2));
  // Positions of a section's two fields in the header table. Version 2 has 11 sections, so its
  // zero tail begins at 40 + 11 * 16 = 216, where version 3 keeps the offset of section 11.
  const auto section_offset = [](int s) { return 40 + 16 * s; };
  const auto section_length = [](int s) { return 48 + 16 * s; };
  const std::uint64_t cells = get_le<std::uint64_t>(good, section_offset(0));
  // Each case damages a copy of its base. Some numbers follow from the contents: 262,144 bytes is
  // a cell table without its closing entry, and two files need three name ends, 12 bytes and not
  // 8. In the case of the oversized cell, the entries up to 0x6162 are 0 and the next is 300, more
  // than the 256 values a third byte can have.
  const struct {
    const char* what;
    const std::string* base;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"shorter than a header", &good, [](std::string& b) { b.resize(255); }},
      {"another magic", &good, [](std::string& b) { b[0] = 'k'; }},
      {"magic without its zero", &good, [](std::string& b) { b[7] = ' '; }},
      {"version 4", &good, [](std::string& b) { set_le<std::uint32_t>(b, 8, 4); }},
      {"version 1", &good, [](std::string& b) { set_le<std::uint32_t>(b, 8, 1); }},
      {"block size 64", &good, [](std::string& b) { set_le<std::uint32_t>(b, 12, 64); }},
      {"a header tail byte at 248", &good, [](std::string& b) { b[248] = 1; }},
      {"a header tail byte at 255", &good, [](std::string& b) { b[255] = 1; }},
      {"a version 2 header tail byte at 216", &good_v2, [](std::string& b) { b[216] = 1; }},
      {"a file count of 2^32-1", &good, [](std::string& b) { set_le<std::uint32_t>(b, 16, 0xFFFFFFFF); }},
      {"more trigrams than blocks", &good, [](std::string& b) { set_le<std::uint64_t>(b, 32, 1); }},
      {"more postings than blocks hold", &good, [](std::string& b) { set_le<std::uint64_t>(b, 24, 128 * get_le<std::uint64_t>(b, 32) + 1); }},
      {"an odd section offset", &good, [&](std::string& b) { set_le<std::uint64_t>(b, section_offset(1), get_le<std::uint64_t>(b, section_offset(1)) + 1); }},
      {"a section before the one it follows", &good, [&](std::string& b) { set_le<std::uint64_t>(b, section_offset(2), get_le<std::uint64_t>(b, section_offset(1))); }},
      {"a section starting beyond the file", &good, [&](std::string& b) { set_le<std::uint64_t>(b, section_offset(12), b.size() + 8); }},
      {"a section running past the file", &good, [&](std::string& b) { set_le<std::uint64_t>(b, section_length(12), 1u << 20); }},
      {"a cell table of the wrong length", &good, [&](std::string& b) { set_le<std::uint64_t>(b, section_length(0), 262'144); }},
      {"a name-end table of the wrong length", &good, [&](std::string& b) { set_le<std::uint64_t>(b, section_length(9), 8); }},
      {"a file cut short", &good, [](std::string& b) { b.resize(b.size() - 1); }},
      {"a cell table not starting at 0", &good, [&](std::string& b) { set_le<std::uint32_t>(b, cells, 1); }},
      {"a cell table that falls", &good, [&](std::string& b) { set_le<std::uint32_t>(b, cells + 4 * 0x6000, 1); }},
      {"a cell of more than 256 trigrams", &good, [&](std::string& b) { for (int k = 1; k <= 0x6162; ++k) set_le<std::uint32_t>(b, cells + 4 * k, 0); set_le<std::uint32_t>(b, cells + 4 * 0x6163, 300); }},
      {"a cell table not ending at T", &good, [&](std::string& b) { set_le<std::uint32_t>(b, cells + 4 * 65536, 3); }},
  };
  for (const auto& c : cases) {
    std::string bytes = *c.base;
    c.damage(bytes);
    EXPECT_FALSE(SegmentView::open(bytes)) << c.what;
  }
}

// Every accessor of a view, over every number in range and a little beyond.
void exercise(const SegmentView& view, std::mt19937& random) {
  // The cap bounds the work for each view, and the loop goes two numbers further to ask
  // out-of-range questions as well.
  const std::uint32_t trigrams = std::min<std::uint32_t>(view.trigram_count(), 4096);
  for (std::uint32_t i = 0; i < trigrams + 2; ++i) {
    const std::uint32_t value = view.trigram(i);
    const TrigramLookup found = view.lookup(value);
    // Damage may hide a trigram, so a failed lookup is accepted. A number that is returned must be
    // in range and lead back to the value asked for.
    if (found.status == TrigramLookup::kFound) {
      ASSERT_LT(found.number, view.trigram_count());
      ASSERT_EQ(view.trigram(found.number), value) << "lookup found another trigram";
    }
    if (const auto files = view.files_of(i)) {
      // Whatever the damage, a list that decodes is a proper list.
      ASSERT_EQ(files->size(), view.doc_freq(i));
      for (std::size_t n = 0; n < files->size(); ++n) {
        ASSERT_LT((*files)[n], view.file_count());
        if (n > 0) ASSERT_LT((*files)[n - 1], (*files)[n]);
      }
    }
    (void)view.list_bytes(i);
    (void)view.doc_freq(i);
    (void)view.third_byte(i);
    (void)view.lookup(random() & 0x1FFFFFF);
  }
  // The steps are random, from 1 to 512, and run past the last cell, 65,536.
  for (std::uint32_t k = 0; k < 70000; k += 1 + random() % 512) (void)view.cell_start(k);
  const std::uint32_t files = std::min<std::uint32_t>(view.file_count(), 4096);
  for (std::uint32_t f = 0; f < files + 2; ++f) {
    // A record with a damaged name may be withheld, but one that is returned must have a name fit
    // to be a relative path.
    if (const auto record = view.file(f)) ASSERT_TRUE(is_storable_relative_path(record->name));
    if (auto text = view.text(f)) {
      // Touch the first and last byte so ASan sees a read outside the copy.
      if (!text->empty()) {
        // The volatile variable keeps the compiler from dropping the two reads.
        volatile char ends = static_cast<char>(text->front() ^ text->back());
        (void)ends;
      }
    }
  }
  (void)view.sizes();
}

TEST(Segment, ReadersSurviveRandomDamage) {
  TempFolder folder;
  std::vector<TextFile> texts;
  std::mt19937 random(20261221);
  for (int f = 0; f < 300; ++f) {
    std::string content;
    // Six letters allow only 216 trigrams, so 300 files share them and the posting lists grow long
    // enough to be worth damaging.
    for (int i = 0; i < 40; ++i) content += static_cast<char>('a' + random() % 6);
    texts.push_back({"dir" + std::to_string(f % 7) + "/file" + std::to_string(f), content,
                     f % 5 == 0 ? "stored text " + std::to_string(f) : ""});
  }
  ASSERT_TRUE(testing::write_text_segment(folder / "1.seg", texts));
  const std::string good = read_file(folder / "1.seg");
  // The cell table is the first section and starts right after the 256-byte header.
  const std::uint64_t after_cells = 256 + kCellTableBytes;
  int opened = 0;
  for (int round = 0; round < 1200; ++round) {
    std::string bytes = good;
    const int flips = 1 + random() % 4;
    for (int i = 0; i < flips; ++i) {
      std::uint64_t at;
      // Mostly past the cell table: flips there leave a segment that opens.
      switch (random() % 6) {
        case 0: at = random() % 256; break;
        case 1: at = random() % bytes.size(); break;
        default: at = after_cells + random() % (bytes.size() - after_cells); break;
      }
      bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
    }
    // A quarter of the rounds or so are also cut, to any length from 0 to one byte short of the
    // full size.
    if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    // An exactly sized heap copy, so any read past the end is caught.
    std::unique_ptr<char[]> copy(new char[bytes.size()]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    const auto view = SegmentView::open(std::string_view(copy.get(), bytes.size()));
    // Refusing a damaged segment is correct, so only views that open are examined.
    if (!view) continue;
    ++opened;
    exercise(*view, random);
    // A failed ASSERT leaves only the helper, so the test has to stop here itself and name the
    // round.
    if (::testing::Test::HasFatalFailure()) FAIL() << "round " << round;
  }
  // Guards the test itself: if open refused nearly everything, the loop would pass without having
  // tried the accessors.
  EXPECT_GT(opened, 300) << "too few damaged segments opened to exercise the readers";
}

}  // namespace
}  // namespace editor::cidx
