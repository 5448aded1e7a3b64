/*
 * Runs search_plain and search_rich on real files in a temporary folder and checks matches,
 * statistics, learned verdicts and previews. Most plain-file tests search the same bytes twice,
 * once with a limit large enough to read the file whole and once with a small limit that makes the
 * search stream it in parts, and require equal results. The shape helper reduces a result to
 * comparable tuples for this. The rich-file tests count calls of a fake extractor to tell whether
 * stored text or a new extraction was used.
 */
#include "editor/search/SearchOneFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "SearchTestSupport.h"
#include "editor/files/FileTable.h"
#include "editor/find/TextQuery.h"
#include "editor/search/FileSearchOptions.h"
#include "editor/util/UnixTime.h"

namespace editor {
namespace {

using detail::Entry;
using detail::Listing;
using search_test::make_table;
using search_test::TempDir;

constexpr std::uint64_t kMiB = 1024 * 1024;

// One plain file as a path list lists it, searched with the given limit.
std::optional<FileSearchResult> search(const std::filesystem::path& path, const TextQuery& query,
                                       std::uint64_t limit, FileSearchStats* stats = nullptr) {
  // The index is left unset and the listing gets no table, so these searches depend on the path
  // alone and learn no verdicts.
  Entry entry;
  entry.path = path;
  entry.limit = limit;
  entry.measure_size = true;
  Listing listing;
  listing.stats = stats;
  std::string scratch;
  return detail::search_plain(entry, path, listing, query, scratch, [] { return false; });
}

// The (line, column, length, preview column, preview) of every match.
std::vector<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t, std::uint64_t, std::string>> shape(
    const std::optional<FileSearchResult>& result) {
  std::vector<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t, std::uint64_t, std::string>> out;
  if (result)
    for (const auto& m : result->matches) out.emplace_back(m.line, m.column, m.length, m.preview_column, m.preview);
  return out;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // Stepping over the inserted text is needed when it contains the searched one: turning "\n" into
  // "\r\n" would otherwise find the same LF again and never end.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

TEST(SearchPlain, LearnsVerdictsFromWhatItRead) {
  TempDir dir;
  // Contains the needle in its raw bytes, so the missing result below is due to the zero bytes and
  // not to a failed match. 6 + 100 bytes give the 106 stated in the table.
  std::string binary = "needle";
  binary += std::string(100, '\0');
  dir.write("a.bin", binary);
  dir.write("b.txt", "a needle here");
  const auto table = make_table(dir.path(), {{"a.bin", 106}, {"b.txt", 13}});
  Listing listing;
  listing.table = table.get();
  const TextQuery query("needle", {});
  FileSearchStats stats;
  listing.stats = &stats;

  // The second round starts with both verdicts known. The count of learned verdicts must stay at
  // 2, yet both files are opened again, which gives 4 opens and 2 binary skips in total.
  for (int round = 0; round < 2; ++round) {
    for (std::int64_t i = 0; i < 2; ++i) {
      Entry entry;
      entry.index = i;
      entry.size = static_cast<std::uint64_t>(table->data().file_size[static_cast<std::size_t>(i)]);
      entry.limit = kMiB;
      entry.measure_size = true;
      std::string scratch;
      const auto result = detail::search_plain(entry, listing.open_path(entry), listing, query, scratch, {});
      EXPECT_EQ(result.has_value(), i == 1);
    }
    EXPECT_EQ(table->verdict(0), FileVerdict::Binary);
    EXPECT_EQ(table->verdict(1), FileVerdict::Text);
    EXPECT_EQ(table->verdicts_learned(), 2u) << "round " << round;
  }
  EXPECT_EQ(stats.binary_skipped.load(), 2u);
  EXPECT_EQ(stats.opened.load(), 4u);

  // A file that does not open stores nothing.
  Entry gone;
  gone.index = 0;
  gone.limit = kMiB;
  std::filesystem::remove(dir.path() / "a.bin");
  // Clears the verdict learned above; without this the check below could not tell a kept old
  // verdict from a newly stored one.
  table->set_verdict(0, FileVerdict::Unknown);
  std::string scratch;
  EXPECT_FALSE(detail::search_plain(gone, listing.open_path(gone), listing, query, scratch, {}));
  EXPECT_EQ(table->verdict(0), FileVerdict::Unknown);
  EXPECT_EQ(stats.open_failed.load(), 1u);
}

// A plain or UTF-8 marked file without the needle is dismissed on its raw bytes and never counted
// as decoded. UTF-16 text spreads the needle's letters over two bytes each, so it is decoded even
// when nothing is found.
TEST(SearchPlain, DecodesOnlyWhatTheRawBytesCanMatch) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    bool found;
    bool decoded;
  };
  const std::vector<Case> cases = {
      {"plain-miss.txt", "nothing to see", false, false},
      {"plain-hit.txt", "the Needle", true, true},
      {"bom8-miss.txt", "\xEF\xBB\xBFnothing", false, false},
      {"utf16-miss.txt", search_test::utf16(u"nothing", true), false, true},
      {"utf16-hit.txt", search_test::utf16(u"a needle", true), true, true},
  };
  const TextQuery query("needle", {});
  for (const auto& c : cases) {
    FileSearchStats stats;
    const auto result = search(dir.write(c.name, c.bytes), query, kMiB, &stats);
    EXPECT_EQ(result.has_value(), c.found) << c.name;
    EXPECT_EQ(stats.decoded.load(), c.decoded ? 1u : 0u) << c.name;
  }
}

TEST(SearchPlain, CrOnlyFileMatchesItsLfCopyWholeAndStreamed) {
  TempDir dir;
  std::string lf;
  // Multiples of 7 from 0 to 2996 give 429 lines with a key; the last line, which has no line
  // break, adds one more for the 430 expected below.
  for (int i = 0; i < 3000; ++i) lf += "line " + std::to_string(i) + (i % 7 == 0 ? " key=value\n" : " plain\n");
  lf += "last key=end";
  const auto lf_path = dir.write("lf.txt", lf);
  const auto cr_path = dir.write("cr.txt", replace_all(lf, "\n", "\r"));
  const auto crlf_path = dir.write("crlf.txt", replace_all(lf, "\n", "\r\n"));
  const TextQuery regex("key=\\w+$", {.case_sensitive = true, .regex = true});
  const TextQuery literal("key=", {.case_sensitive = true});
  for (const TextQuery* query : {&regex, &literal}) {
    const auto expected = shape(search(lf_path, *query, kMiB));
    ASSERT_EQ(expected.size(), 430u);
    // The text is under 50 KB, so the first limit reads it whole while 9000 and 100 force
    // streaming, the latter with parts only a few lines long.
    for (const std::uint64_t limit : {kMiB, std::uint64_t{9000}, std::uint64_t{100}}) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      EXPECT_EQ(shape(search(cr_path, *query, limit)), expected);
      EXPECT_EQ(shape(search(crlf_path, *query, limit)), expected);
      EXPECT_EQ(shape(search(lf_path, *query, limit)), expected);
    }
  }
}

TEST(SearchPlain, StreamedLongLineMatchesAWholeRead) {
  TempDir dir;
  // One 10 MiB line of mixed one-, two- and three-byte characters with
  // needles scattered over it, some right at the streamed parts' edges.
  std::string line;
  const std::string filler = "ab\xC3\xA9\xE2\x82\xAC-";
  while (line.size() < 10 * kMiB) line += filler;
  // Each replacement keeps the line's length but may cut a multi-byte character, leaving stray
  // bytes around the needle. With the 4 MiB limit, the needle at 4 MiB - 2 has bytes on both sides
  // of the first part's end. These six and the one on the second line make 7 matches.
  for (const std::uint64_t at : {std::uint64_t{5}, kMiB - 3, 4 * kMiB - 2, 4 * kMiB + 8190, 8 * kMiB + 1, 10 * kMiB - 40})
    line.replace(at, 6, "needle");
  const auto path = dir.write("long.txt", line + "\nneedle tail\n");
  const TextQuery query("needle", {});
  const auto whole = shape(search(path, query, 64 * kMiB));
  ASSERT_EQ(whole.size(), 7u);
  EXPECT_EQ(shape(search(path, query, 4 * kMiB)), whole);
  EXPECT_EQ(shape(search(path, query, 100000)), whole);
}

TEST(SearchPlain, MultiLineLiteralAcrossAPartBoundaryIsFoundOnce) {
  TempDir dir;
  const std::uint64_t limit = 10000;
  // The first streamed part holds limit + 1 bytes; put the pattern across
  // that boundary at every offset, with LF and CR LF breaks.
  for (const std::string& brk : {std::string("\n"), std::string("\r\n")}) {
    for (std::uint64_t shift = 0; shift < 4; ++shift) {
      std::string text;
      while (text.size() < 30000) text += "xyz\n";
      // Position of the line break, with "a" one byte before it. Shift 0 puts "a" at byte 10000,
      // the last of the first part, and the break in the next; shift 1 with CR LF separates the CR
      // from its LF; shift 3 with CR LF fits the whole pattern just inside the first part.
      const std::uint64_t at = limit + 1 - shift;
      // Replaces as many bytes as it inserts, so the text keeps its length. The filler has no "a"
      // or "b", which leaves exactly one possible match.
      text.replace(at - 1, 2 + brk.size(), "a" + brk + "b");
      const auto path = dir.write("ml.txt", text);
      const TextQuery query("a\nb", {});
      const auto whole = shape(search(path, query, kMiB));
      ASSERT_EQ(whole.size(), 1u);
      EXPECT_EQ(shape(search(path, query, limit)), whole) << "shift " << shift;
    }
  }
}

TEST(SearchPlain, StreamedPartsEndingInCrOrAfterAMarkMatchAWholeRead) {
  TempDir dir;
  const std::uint64_t limit = 10000;
  // The first streamed part holds limit + 1 bytes, every later one limit.
  std::string text;
  while (text.size() < 5 * limit) text += "a needle in line\r\n";
  std::string cr_at_part_ends = text;
  // The first part covers bytes 0 to 10000, so this CR is its last byte and the LF opens the
  // second part. Treating the CR as a break of its own would count one line too many and shift all
  // later line numbers.
  cr_at_part_ends[limit] = '\r';              // a CR LF split by the first part's end
  cr_at_part_ends[limit + 1] = '\n';
  cr_at_part_ends[2 * limit] = '\r';          // a lone CR as a later part's last byte
  cr_at_part_ends[3 * limit - 1] = '\r';      // ... and as its last but one
  const TextQuery literal("needle", {.case_sensitive = true});
  const TextQuery regex("needle in \\w+$", {.case_sensitive = true, .regex = true});
  // The mark adds three bytes in front, which moves every planted CR three bytes further into the
  // file; results must still equal the whole read of the same file.
  for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
    const auto path = dir.write("parts.txt", mark + cr_at_part_ends);
    for (const TextQuery* query : {&literal, &regex}) {
      const auto whole = shape(search(path, *query, kMiB));
      ASSERT_GT(whole.size(), 200u);
      EXPECT_EQ(shape(search(path, *query, limit)), whole) << (mark.empty() ? "no mark" : "UTF-8 mark");
    }
  }
}

// Lines of up to 4096 bytes are previewed whole, and from 4097 on only a window around the match
// is kept. The cases put the match near the start, near the end and in the middle, and both limits
// must obey the same rule.
TEST(SearchPlain, PreviewsOfLongLinesAreWindowsOnCharacterBoundaries) {
  TempDir dir;
  struct Case {
    std::uint64_t line_length;
    std::uint64_t at;
    bool window;
  };
  const std::vector<Case> cases = {
      {4096, 2000, false}, {4097, 2000, true}, {9000, 10, true}, {9000, 8990, true}, {20000, 9999, true}};
  const TextQuery query("NEEDLE", {.case_sensitive = true});
  for (const auto& c : cases) {
    std::string line;
    while (line.size() < c.line_length) line += "\xD0\x96\xE2\x82\xAC";  // two- and three-byte characters
    // Cuts the line to the exact byte length, possibly in the middle of its last character.
    line.resize(c.line_length);
    line.replace(c.at, 6, "NEEDLE");
    const auto path = dir.write("p.txt", "first\n" + line + "\nlast\n");
    for (const std::uint64_t limit : {kMiB, std::uint64_t{1000}}) {
      SCOPED_TRACE("line " + std::to_string(c.line_length) + " at " + std::to_string(c.at) + " limit " +
                   std::to_string(limit));
      const auto result = search(path, query, limit);
      ASSERT_TRUE(result);
      ASSERT_EQ(result->matches.size(), 1u);
      const FileSearchMatch& m = result->matches[0];
      EXPECT_EQ(m.line, 1u);
      EXPECT_EQ(m.column, c.at);
      if (!c.window) {
        EXPECT_EQ(m.preview_column, 0u);
        EXPECT_EQ(m.preview, line);
        continue;
      }
      EXPECT_LE(m.column - m.preview_column, kPreviewContext);
      // At most the context on either side plus the 6 bytes of the needle.
      EXPECT_LE(m.preview.size(), 2 * kPreviewContext + 6);
      EXPECT_EQ(m.preview, line.substr(m.preview_column, m.preview.size()));
      EXPECT_GE(m.preview_column + m.preview.size(), m.column + 6);
      const auto end = m.preview_column + m.preview.size();
      // Bytes of the form 10xxxxxx continue a UTF-8 character, so a window must not begin with
      // one.
      EXPECT_NE(static_cast<unsigned char>(line[m.preview_column]) & 0xC0, 0x80) << "window starts inside a character";
      // A window reaching the line's end has no following byte to test.
      if (end < line.size()) {
        EXPECT_NE(static_cast<unsigned char>(line[end]) & 0xC0, 0x80) << "window ends inside a character";
      }
    }
  }
}

// Arguments are the view, the column where it starts, the line length, and the match's column and
// length; the result is a half-open column range. In the last case 3100 - 1024 = 2076 is raised to
// the view's start at 3000, and the end is 3105 + 1024 = 4129.
TEST(PreviewCut, WindowRule) {
  const std::string ascii(10000, 'x');
  using Window = std::pair<std::uint64_t, std::uint64_t>;
  EXPECT_EQ(preview_cut(ascii, 0, 4096, 100, 5), (Window{0, 4096}));
  // 5000 - 1024 = 3976 and 5005 + 1024 = 6029.
  EXPECT_EQ(preview_cut(ascii, 0, 10000, 5000, 5), (Window{3976, 6029}));
  EXPECT_EQ(preview_cut(ascii, 0, 10000, 10, 5), (Window{0, 1039}));
  // The start is 9990 - 1024 = 8966; the end would be 11024 and is capped at the line's length.
  EXPECT_EQ(preview_cut(ascii, 0, 10000, 9990, 10), (Window{8966, 10000}));
  // A view that starts at column 3000: the window never begins before it.
  EXPECT_EQ(preview_cut(std::string_view(ascii).substr(0, 2000), 3000, kUnknownLineLength, 3100, 5),
            (Window{3000, 4129}));
}

// Gives each test a 21-byte book whose extractor yields fixed text with one needle and counts its
// calls, so a test can tell extracted text from stored text by the matches and by the count.
class RichSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = dir_.write("book.epub", "<<binary book bytes>>");
    table_ = make_table(dir_.path(), {{"book.epub", 21}});
    extractor_.handles = [](const std::filesystem::path&) { return true; };
    extractor_.extract = [this](const std::filesystem::path&, std::string_view bytes, const std::function<bool()>&) {
      ++extractions_;
      return std::optional<std::string>("extracted text with a needle\n");
    };
  }

  std::optional<FileSearchResult> run(std::uint64_t limit, const std::function<std::optional<StoredText>(std::uint64_t)>& stored) {
    Listing listing;
    listing.table = table_.get();
    // Points at the caller's function, which outlives the call; an empty function becomes null,
    // meaning no stored text at all.
    listing.stored_text = stored ? &stored : nullptr;
    Entry entry;
    entry.path = doc_;
    entry.rich = true;
    entry.index = 0;
    entry.limit = limit;
    entry.measure_size = true;
    std::string buffer;
    const TextQuery query("needle", {});
    return detail::search_rich(entry, doc_, listing, query, extractor_, buffer, kMiB, {}, {});
  }

  TempDir dir_;
  std::filesystem::path doc_;
  std::shared_ptr<const FileTable> table_;
  TextExtractor extractor_;
  int extractions_ = 0;
};

TEST_F(RichSearch, UsesCurrentStoredTextAndExtractsAfterATouch) {
  const std::string stored_text = "stored needle one\nand needle two";
  const auto mtime = *mtime_unix_ns(doc_);
  // Stamped with the book's present size and mtime, which makes the stored text current. It has
  // two needles where the extractor's text has one.
  const std::function<std::optional<StoredText>(std::uint64_t)> stored = [&](std::uint64_t index) {
    EXPECT_EQ(index, 0u);
    return std::optional<StoredText>(StoredText{stored_text, 21, mtime});
  };
  auto result = run(kMiB, stored);
  ASSERT_TRUE(result);
  EXPECT_EQ(extractions_, 0);
  EXPECT_EQ(result->matches.size(), 2u);
  // The size reported is that of the book on disk, not of the 32-byte stored text.
  EXPECT_EQ(result->size, 21u);
  EXPECT_EQ(result->mtime_ms, unix_ns_to_ms(mtime));

  // Moves the mtime by five seconds with the size unchanged, so the time alone makes the stored
  // text stale.
  std::filesystem::last_write_time(doc_, from_unix_ns(mtime + 5'000'000'000));
  result = run(kMiB, stored);
  ASSERT_TRUE(result);
  EXPECT_EQ(extractions_, 1);
  ASSERT_EQ(result->matches.size(), 1u);
  EXPECT_EQ(result->matches[0].preview, "extracted text with a needle");

  // Current stored text of a file above the limit: nothing, and no extraction.
  const std::function<std::optional<StoredText>(std::uint64_t)> current = [&](std::uint64_t) {
    return std::optional<StoredText>(StoredText{stored_text, 21, *mtime_unix_ns(doc_)});
  };
  EXPECT_FALSE(run(20, current));
  EXPECT_EQ(extractions_, 1);
}

// The limit is inclusive: a 21-byte book is extracted at 21 and refused at 20 before the extractor
// is called, so the count stays at 1.
TEST_F(RichSearch, ExtractsUpToTheSizeLimit) {
  EXPECT_TRUE(run(21, {}));
  EXPECT_EQ(extractions_, 1);
  EXPECT_FALSE(run(20, {}));
  EXPECT_EQ(extractions_, 1);
}

}  // namespace
}  // namespace editor
