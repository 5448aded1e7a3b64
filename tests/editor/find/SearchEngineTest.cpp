#include "editor/find/SearchEngine.h"

#include <gtest/gtest.h>
#include <re2/re2.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ChoppedTable.h"
#include "editor/find/TextQuery.h"

namespace editor {
namespace {

using Matches = std::vector<SearchMatch>;

constexpr SearchOptions kExact{.case_sensitive = true};
constexpr SearchOptions kFolding{.case_sensitive = false};
constexpr SearchOptions kExactWords{.case_sensitive = true, .whole_word = true};
constexpr SearchOptions kRegex{.case_sensitive = true, .regex = true};

std::string describe(const Matches& matches) {
  std::string out;
  for (const SearchMatch& m : matches) out += "[" + std::to_string(m.start) + "," + std::to_string(m.end) + ") ";
  return out.empty() ? "none" : out;
}

// Every match find_next reports when stepped from each match's end.
Matches by_find_next(const PieceTable& table, std::string_view pattern, SearchOptions options) {
  Matches matches;
  std::uint64_t from = 0;
  while (auto match = SearchEngine::find_next(table, pattern, from, options)) {
    matches.push_back(*match);
    from = match->end;
  }
  return matches;
}

TEST(SearchEngine, LiteralMatchesAcrossChunkBoundaries) {
  struct Case {
    const char* name;
    std::string text;
    std::string pattern;
    SearchOptions options;
    Matches expected;
  };
  const std::string greeting = "ПРИВЕТ и привет, Привет";
  const Case cases[] = {
      {"two bytes", "xxabxabxxxab", "ab", kExact, {{2, 4}, {5, 7}, {10, 12}}},
      {"one byte", "a.b.c.d", ".", kExact, {{1, 2}, {3, 4}, {5, 6}}},
      {"folding from a non-ASCII letter", greeting, "пРиВеТ", kFolding,
       {{0, 12}, {16, 28}, {30, 42}}},
      {"folding ASCII", "Needle nEEDLE", "needle", kFolding, {{0, 6}, {7, 13}}},
      {"whole words", "cat concat cat_x caté (cat)", "cat", kExactWords, {{0, 3}, {24, 27}}},
      {"longer than the text", "ab", "abc", kExact, {}},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {1, 2, 3, 5, 64}) {
      const PieceTable table = kiv_test::chopped_table(c.text, piece);
      ASSERT_EQ(table.substr(0, table.size()), c.text);
      const Matches all = SearchEngine::find_all(table, c.pattern, c.options);
      EXPECT_EQ(all, c.expected) << c.name << ", pieces of " << piece << ": got " << describe(all);
      EXPECT_EQ(by_find_next(table, c.pattern, c.options), c.expected) << c.name << ", pieces of " << piece;
      const Matches in_range = SearchEngine::find_all_in_range(table, c.pattern, 0, table.size(), c.options);
      EXPECT_EQ(in_range, c.expected) << c.name << ", pieces of " << piece << ": got " << describe(in_range);
    }
  }
}

TEST(SearchEngine, LongChunksAreSearchedInSlicesWithoutLosingMatches) {
  // One owned piece of 3 MiB: the scan cuts it into 1 MiB slices.
  std::string text(3 * 1'048'576, 'e');
  text.replace(1'048'576 - 3, 6, "needle");
  text.replace(2 * 1'048'576 - 1, 6, "NEEDLE");
  const PieceTable table{std::string(text)};
  ASSERT_EQ(kiv_test::chunk_count(table), 1u);
  EXPECT_EQ(SearchEngine::find_all(table, "needle", kFolding),
            (Matches{{1'048'573, 1'048'579}, {2'097'151, 2'097'157}}));
  EXPECT_EQ(SearchEngine::find_next(table, "NEEDLE", 0, kExact), (SearchMatch{2'097'151, 2'097'157}));
}

TEST(SearchEngine, EmptyPatternFindsNothing) {
  const PieceTable table{std::string("abc")};
  for (const SearchOptions options : {kExact, kFolding, kExactWords, kRegex}) {
    EXPECT_FALSE(SearchEngine::find_next(table, "", 0, options));
    EXPECT_TRUE(SearchEngine::find_all(table, "", options).empty());
    EXPECT_TRUE(SearchEngine::find_all_in_range(table, "", 0, 3, options).empty());
  }
  EXPECT_FALSE(SearchEngine::find_next(table, "a", 3, kExact));
  EXPECT_FALSE(SearchEngine::find_next(PieceTable(), "a", 0, kExact));
}

TEST(SearchEngine, RangeSearchOverlapsWhereFindAllDoesNot) {
  const PieceTable table = kiv_test::chopped_table("aaaa", 1);
  EXPECT_EQ(SearchEngine::find_all_in_range(table, "aa", 0, 4, kExact), (Matches{{0, 2}, {1, 3}, {2, 4}}));
  EXPECT_EQ(SearchEngine::find_all(table, "aa", kExact), (Matches{{0, 2}, {2, 4}}));

  const PieceTable words = kiv_test::chopped_table("xxabcxx concat", 2);
  // A match that starts before `to` is reported whole; one starting at `to` is not.
  EXPECT_EQ(SearchEngine::find_all_in_range(words, "abc", 0, 3, kExact), (Matches{{2, 5}}));
  EXPECT_TRUE(SearchEngine::find_all_in_range(words, "abc", 0, 2, kExact).empty());
  EXPECT_TRUE(SearchEngine::find_all_in_range(words, "abc", 3, 99, kExact).empty());
  // The whole-word test looks outside the range: "cat" of "concat" stays rejected.
  EXPECT_TRUE(SearchEngine::find_all_in_range(words, "cat", 11, 14, kExactWords).empty());
  EXPECT_EQ(SearchEngine::find_all_in_range(words, "cat", 11, 14, kExact), (Matches{{11, 14}}));
  // The regex flag is not consulted.
  EXPECT_EQ(SearchEngine::find_all_in_range(words, "a.c", 0, 14, kRegex), Matches{});
}

TEST(SearchEngine, CancelReturnsThePartialListAndNothingCapsTheCount) {
  const std::string text(150'000, 'a');
  const PieceTable table{std::string(text)};
  // More hits than the largest size-mode cap: the engine keeps them all.
  EXPECT_EQ(SearchEngine::find_all(table, "a", kExact).size(), 150'000u);

  // Literal: asked before each match, so the sixth question stops it after
  // five. (A regex asks before each line; this text is one line.)
  int asked = 0;
  const Matches partial = SearchEngine::find_all(table, "aa", kExact, [&asked] { return ++asked > 5; });
  ASSERT_EQ(partial.size(), 5u);
  for (std::size_t i = 0; i < partial.size(); ++i) {
    EXPECT_EQ(partial[i], (SearchMatch{2 * i, 2 * i + 2}));
  }
  for (const SearchOptions options : {kExact, kRegex}) {
    EXPECT_TRUE(SearchEngine::find_all(table, "aa", options, [] { return true; }).empty());
  }
}

TEST(SearchEngine, ThePredicateIsAskedBeforeEachMatchOrLineHoweverTheTextIsCut) {
  // Few literal matches spread over 1 MiB slices: asked once before the
  // search for each match, so one more time than there are matches.
  constexpr std::uint64_t kMiB = 1'048'576;
  std::string sparse(3 * kMiB, 'e');
  const std::uint64_t needles[] = {10, kMiB - 2, kMiB + 500, 2 * kMiB + 7, 3 * kMiB - 6};
  for (const std::uint64_t at : needles) sparse.replace(at, 6, "needle");
  // Two regex matches on each of ten lines.
  std::string lines;
  for (int line = 0; line < 10; ++line) lines += "needle and needle\n";

  struct Case {
    const char* name;
    const std::string& text;
    SearchOptions options;
    int full_asks;     // a predicate that never stops
    int cap;           // answers true once asked more than cap + 1 times
    std::size_t kept;  // matches coming back under that cap
    std::vector<std::size_t> pieces;
  };
  const Case cases[] = {
      {"literal", sparse, kExact, 6, 2, 3, {4093, 300'007, sparse.size()}},
      {"regex", lines, kRegex, 10, 2, 6, {1, 5, lines.size()}},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : c.pieces) {
      const PieceTable table = kiv_test::chopped_table(c.text, piece);
      int asked = 0;
      const Matches all = SearchEngine::find_all(table, "needle", c.options, [&asked] {
        ++asked;
        return false;
      });
      EXPECT_EQ(asked, c.full_asks) << c.name << ", pieces of " << piece;
      asked = 0;
      const Matches capped =
          SearchEngine::find_all(table, "needle", c.options, [&] { return ++asked > c.cap + 1; });
      ASSERT_EQ(capped.size(), c.kept) << c.name << ", pieces of " << piece << ": got " << describe(capped);
      EXPECT_TRUE(std::equal(capped.begin(), capped.end(), all.begin())) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(SearchEngine, TheCancelFlagStopsALongScanThatThePredicateLetsRun) {
  // The predicate raises the flag at its second question and never answers
  // true itself; the scan stops at the next slice (literal) or inside the
  // next line (regex) with the one match found before.
  constexpr std::uint64_t kMiB = 1'048'576;
  std::string text(3 * kMiB, 'e');
  text.replace(10, 6, "needle");
  text.replace(2 * kMiB, 6, "needle");
  text[kMiB] = '\n';
  const PieceTable table{std::string(text)};
  for (const SearchOptions options : {kExact, kRegex}) {
    std::atomic<bool> flag{false};
    int asked = 0;
    const Matches found = SearchEngine::find_all(
        table, "needle", options,
        [&] {
          if (++asked == 2) flag = true;
          return false;
        },
        &flag);
    EXPECT_EQ(found, (Matches{{10, 16}})) << "regex " << options.regex << ": got " << describe(found);
  }
}

TEST(SearchEngine, RegexLinesAndAnchors) {
  struct Case {
    const char* text;
    const char* pattern;
    Matches expected;
  };
  const Case cases[] = {
      {"a\nb", "a$", {{0, 1}}},             // `$` matches before a line's LF
      {"b\na", "a$", {{2, 3}}},
      {"a\nb", "^b", {{2, 3}}},
      {"a\nb", "a\\n", {{0, 2}}},           // the LF itself can be matched
      {"a\nb", "\\n$", {}},                 // ... but `$` after it sees the next line
      {"a\n\nb", "\\n$", {{1, 2}}},
      {"a\nb", "a.b", {}},                  // '.' never matches LF
      {"abc", "x*", {}},                    // empty matches are skipped
      {"xx", "x*", {{0, 2}}},
      {"a\nb", "\\Ab", {}},               // `\A` and `\z` stay the ends of the whole text
      {"a\na", "a\\z", {{2, 3}}},
      {"foo bar\nfoo", "^foo", {{0, 3}, {8, 11}}},
      {"line\n", "^$", {}},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {1, 64}) {
      const PieceTable table = kiv_test::chopped_table(c.text, piece);
      const Matches all = SearchEngine::find_all(table, c.pattern, kRegex);
      EXPECT_EQ(all, c.expected) << "/" << c.pattern << "/ pieces of " << piece << ": got " << describe(all);
      EXPECT_EQ(by_find_next(table, c.pattern, kRegex), c.expected) << "/" << c.pattern << "/ by find_next";
    }
    const Matches plain = TextQuery(c.pattern, kRegex).find_all(c.text);
    EXPECT_EQ(plain, c.expected) << "/" << c.pattern << "/ as a text query: got " << describe(plain);
  }
}

TEST(SearchEngine, RegexFindNextStartsInsideALine) {
  const PieceTable table = kiv_test::chopped_table("foo foo\nfoo", 2);
  EXPECT_EQ(SearchEngine::find_next(table, "foo", 1, kRegex), (SearchMatch{4, 7}));
  // The line is judged whole: the second foo is not at a line start.
  EXPECT_EQ(SearchEngine::find_next(table, "^foo", 1, kRegex), (SearchMatch{8, 11}));
  EXPECT_FALSE(SearchEngine::find_next(table, "^foo", 9, kRegex));
  EXPECT_EQ(SearchEngine::find_next(table, "FOO", 0, SearchOptions{.regex = true}), (SearchMatch{0, 3}));
}

TEST(SearchEngine, RegexReadsLinesAcrossBlocks) {
  // Lines around the 1 MiB block border, and one line longer than a block.
  std::string text(1'048'570, 'x');
  text += "\nhit\n";
  text += std::string(2'500'000, 'y') + "hit\nhit";
  const PieceTable table{std::string(text)};
  const Matches all = SearchEngine::find_all(table, "^hit$|yhit", kRegex);
  EXPECT_EQ(all, (Matches{{1'048'571, 1'048'574}, {3'548'574, 3'548'578}, {3'548'579, 3'548'582}}))
      << describe(all);
  EXPECT_EQ(all, TextQuery("^hit$|yhit", kRegex).find_all(text));
}

TEST(SearchEngine, RegexSlicesResumeAtALineStartAndAddUpToFindAll) {
  // The text of RegexReadsLinesAcrossBlocks, walked in slices of several
  // sizes, some ending inside a line, one inside the long line.
  std::string text(1'048'570, 'x');
  text += "\nhit\n";
  text += std::string(2'500'000, 'y') + "hit\nhit";
  const PieceTable table = kiv_test::chopped_table(text, 300'007);
  const char* const pattern = "^hit$|yhit";
  const Matches all = SearchEngine::find_all(table, pattern, kRegex);
  for (const std::uint64_t slice : {std::uint64_t{1}, std::uint64_t{4096}, std::uint64_t{1'048'575},
                                    std::uint64_t{2'000'000}, std::uint64_t{text.size()}}) {
    Matches joined;
    std::uint64_t from = 0;
    int slices = 0;
    while (from < text.size()) {
      const SearchEngine::RegexLines part = SearchEngine::find_regex_lines(table, pattern, from, from + slice, kRegex);
      ASSERT_FALSE(part.stopped);
      ASSERT_GT(part.next, from) << "slice " << slice;
      ASSERT_TRUE(part.next == text.size() || text[part.next - 1] == '\n') << "slice " << slice << " ends mid-line";
      joined.insert(joined.end(), part.matches.begin(), part.matches.end());
      from = part.next;
      ++slices;
    }
    EXPECT_EQ(joined, all) << "slice " << slice << ": " << describe(joined);
    EXPECT_EQ(slices > 1, slice < text.size()) << "slice " << slice;
  }

  // A predicate that answers true stops before a line and tells where.
  int asked = 0;
  const SearchEngine::RegexLines capped =
      SearchEngine::find_regex_lines(table, pattern, 0, text.size(), kRegex, [&asked] { return ++asked > 2; });
  EXPECT_TRUE(capped.stopped);
  EXPECT_EQ(capped.next, 1'048'575u);
  EXPECT_EQ(capped.matches, (Matches{{1'048'571, 1'048'574}}));
}

TEST(SearchEngine, RegexWalksThatSkipLinesFindWhatTheLineLoopFinds) {
  // Lines of words the patterns below look for, in all cases, with the
  // Kelvin sign and the long s that fold to k and s, over more than one
  // 1 MiB block.
  const char* const words[] = {"error ", "12 ", "timeout", " warning", "Token", "TOKEN", "token", "\xE2\x84\xAA" "en",
                               "user",   "usER", " ",      "\t",       "\xC3\xA9", "\xC5\xBF", "a", "b", "x", ""};
  std::mt19937 random(11);
  std::string text;
  while (text.size() < 1'300'000) {
    const int count = static_cast<int>(random() % 9);
    for (int i = 0; i < count; ++i) text += words[random() % std::size(words)];
    text += '\n';
  }
  text += "user token";  // a last line without a break
  const PieceTable whole{std::string(text)};
  const PieceTable chopped = kiv_test::chopped_table(text, 100'003);
  struct Case {
    const char* pattern;
    bool case_sensitive;
  };
  const Case cases[] = {
      {"error [0-9]+ timeout", true}, {"(?i)warning.*token", true}, {"^user", true},   {"token", false},
      {"(?i)ken", true},              {"(?i)user", true},           {"us(?i)er", true}, {"\\btoken\\b", true},
      {"\xC3\xA9+", true},            {"(?i)\xC3\x89", true},       {"^$", true},       {"a\\n", true},
      {"\\s+x", true},                {"[^a]+b", true},             {"x*", true},       {"(a|b)+", true},
      {"\\Aerror", true},             {"token\\z", true},           {"(?s)a.b", true},  {"a$", true},
      {"timeout$", true},             {"(?i)TIME", true},           {"k|s", false},     {"(?-m)^user", true},
      {"[^a]+", true},                {"\\n", true},
  };
  for (const Case& c : cases) {
    const SearchOptions options{.case_sensitive = c.case_sensitive, .regex = true};
    const Matches expected = TextQuery(c.pattern, options).find_all(text);
    for (const PieceTable* table : {&whole, &chopped}) {
      const char* kind = table == &whole ? "whole" : "chopped";
      EXPECT_EQ(SearchEngine::find_all(*table, c.pattern, options), expected) << "/" << c.pattern << "/ " << kind;
      // Asked before every line, the walk goes line by line.
      EXPECT_EQ(SearchEngine::find_all(*table, c.pattern, options, [] { return false; }), expected)
          << "/" << c.pattern << "/ " << kind << " asked before each line";
      Matches joined;
      for (std::uint64_t from = 0; from < text.size();) {
        const SearchEngine::RegexLines part =
            SearchEngine::find_regex_lines(*table, c.pattern, from, from + 300'000, options);
        ASSERT_GT(part.next, from);
        joined.insert(joined.end(), part.matches.begin(), part.matches.end());
        from = part.next;
      }
      EXPECT_EQ(joined, expected) << "/" << c.pattern << "/ " << kind << " in slices";
    }
  }
}

TEST(SearchEngine, RegexOnALongLineFullOfTheLiteralCostsAPassOverTheLine) {
  // Every place on the first line, which fits in one block read, starts a
  // match that fails only at the line's end: trying each place alone would
  // read the line 50,000 times.
  std::string text;
  for (int i = 0; i < 50'000; ++i) text += "warning ";
  text += "\nwarning 7\n";
  const std::uint64_t second = text.size() - 10;
  const PieceTable table = kiv_test::chopped_table(text, 100'003);
  for (const char* pattern : {"warning.*[0-9]", "(?i)warning.*\\d", "^warn\\w* .*7", "warn(ing )+7"}) {
    const SearchOptions options{.case_sensitive = true, .regex = true};
    const Matches found = SearchEngine::find_all(table, pattern, options);
    ASSERT_EQ(found.size(), 1u) << pattern;
    EXPECT_EQ(found[0].start, second) << pattern;
    const SearchEngine::RegexLines lines = SearchEngine::find_regex_lines(table, pattern, 0, text.size(), options);
    EXPECT_EQ(lines.matches, found) << pattern;
  }
}

TEST(SearchEngine, RegexErrorIsRe2sTextAboutThePatternAsWritten) {
  RE2::Options quiet;
  quiet.set_log_errors(false);
  for (const char* pattern : {"(abc", "a)", "x**", "[z-a]"}) {
    const auto error = SearchEngine::regex_error(pattern, kRegex);
    ASSERT_TRUE(error) << pattern;
    EXPECT_EQ(*error, RE2(pattern, quiet).error()) << pattern;
    EXPECT_TRUE(SearchEngine::find_all(PieceTable(std::string("abc")), pattern, kRegex).empty());
    EXPECT_FALSE(TextQuery(pattern, kRegex).is_valid());
  }
  std::string huge;
  for (int i = 0; i < 5; ++i) huge += "\\pL{1000}";
  const auto too_large = SearchEngine::regex_error(huge, kRegex);
  ASSERT_TRUE(too_large);
  EXPECT_NE(too_large->find("too large"), std::string::npos) << *too_large;
  EXPECT_FALSE(SearchEngine::regex_error("(abc", kExact));
  EXPECT_FALSE(SearchEngine::regex_error("a(b)c$", kRegex));
}

TEST(SearchEngine, SearchesAMappedFileWhileItsLineIndexIsIncomplete) {
  const auto folder = std::filesystem::temp_directory_path() / ("kiv_find_mapped_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto path = (folder / "big.txt").string();
  std::string text;
  for (int i = 0; i < 200'000; ++i) text += "line " + std::to_string(i) + " of filler text\n";
  const std::uint64_t target = text.size();
  text += "the needle\n";
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  PieceTable table;
  ASSERT_TRUE(table.load_from_file(path, kMapThreshold));
  ASSERT_TRUE(table.progressive()) << "the file should be large enough to be indexed in the background";
  EXPECT_EQ(SearchEngine::find_next(table, "^the needle$", 0, kRegex), (SearchMatch{target, target + 10}));
  EXPECT_EQ(SearchEngine::find_next(table, "needle", target - 50, kRegex), (SearchMatch{target + 4, target + 10}));
  EXPECT_EQ(SearchEngine::find_all(table, "NEEDLE", kFolding), (Matches{{target + 4, target + 10}}));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace editor
