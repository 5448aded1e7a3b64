#include "editor/find/TextQuery.h"

#include <gtest/gtest.h>

#include "editor/find/LineRegex.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace editor {
namespace {

using Matches = std::vector<SearchMatch>;

constexpr SearchOptions kExact{.case_sensitive = true};
constexpr SearchOptions kFolding{.case_sensitive = false};
constexpr SearchOptions kFoldingWords{.case_sensitive = false, .whole_word = true};
constexpr SearchOptions kRegex{.case_sensitive = true, .regex = true};

TEST(TextQuery, ValidityAndMatchShape) {
  struct Case {
    const char* pattern;
    SearchOptions options;
    bool valid;
    std::uint64_t max_newlines;
    std::uint64_t match_bytes;
  };
  const Case cases[] = {
      {"", kExact, false, 0, 0},
      {"", kRegex, false, 0, 0},
      {"needle", kFolding, true, 0, 6},
      {"a\r\nb", kExact, true, 1, 4},    // CR LF counts as one line break
      {"a\rb\nc\r", kExact, true, 3, 6}, // lone CRs count too
      {"a\\nb", kRegex, true, 0, 0},     // a regular expression never runs past its line
      {"(a", kRegex, false, 0, 0},
  };
  for (const Case& c : cases) {
    const TextQuery query(c.pattern, c.options);
    EXPECT_EQ(query.is_valid(), c.valid) << "\"" << c.pattern << "\"";
    EXPECT_EQ(query.max_newlines(), c.max_newlines) << "\"" << c.pattern << "\"";
    EXPECT_EQ(query.match_bytes(), c.match_bytes) << "\"" << c.pattern << "\"";
  }
}

TEST(TextQuery, FindsLiteralsFromAStart) {
  const std::string text = "Cat cat concat CAT_x cat";
  const TextQuery words("cat", kFoldingWords);
  EXPECT_EQ(words.find_all(text), (Matches{{0, 3}, {4, 7}, {21, 24}}));
  EXPECT_EQ(words.find_all_from(text, 1), (Matches{{4, 7}, {21, 24}}));
  EXPECT_EQ(words.find_all_from(text, 24), Matches{});
  EXPECT_EQ(words.find_all_from(text, 25), Matches{});
  EXPECT_EQ(TextQuery("aa", kExact).find_all("aaaaa"), (Matches{{0, 2}, {2, 4}}));
  EXPECT_EQ(TextQuery("", kExact).find_all(text), Matches{});
}

TEST(TextQuery, RegexFromAStartSeesTheWholeLine) {
  const std::string text = "foo foo\nfoo";
  const TextQuery anchored("^foo", kRegex);
  EXPECT_EQ(anchored.find_all_from(text, 1), (Matches{{8, 11}}));
  const TextQuery bounded("\\bfoo", kRegex);
  EXPECT_EQ(bounded.find_all_from(text, 1), (Matches{{4, 7}, {8, 11}}));
  EXPECT_EQ(TextQuery("o*", kRegex).find_all_from(text, 2), (Matches{{2, 3}, {5, 7}, {9, 11}}));
  EXPECT_EQ(TextQuery("(a", kRegex).find_all(text), Matches{});
  // An empty file's text: a view without data.
  EXPECT_EQ(TextQuery("a*", kRegex).find_all(std::string_view{}), Matches{});
  EXPECT_EQ(TextQuery("^$", kRegex).find_all_from(std::string_view{}, 0), Matches{});
}

// The matches of `regex` line by line, each line with one byte of context on
// either side, as a search that looks at every line finds them.
Matches every_line(const LineRegex& regex, std::string_view text, std::size_t from) {
  Matches out;
  std::size_t begin = text.rfind('\n', from == 0 ? 0 : from - 1);
  begin = from == 0 || begin == std::string_view::npos ? 0 : begin + 1;
  while (begin < text.size()) {
    const std::size_t lf = text.find('\n', begin);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    const std::size_t context = begin > 0 ? begin - 1 : 0;
    const std::string_view line = text.substr(context, std::min(end + 1, text.size()) - context);
    regex.for_each_match(line, begin - context, end - context, std::max(from, begin) - context,
                         [&](SearchMatch m) {
                           out.push_back({m.start + context, m.end + context});
                           return true;
                         },
                         {});
    begin = end;
  }
  return out;
}

TEST(TextQuery, RegexWithNeededLiteralsFindsWhatEveryLineSearchFinds) {
  // Lines with the literals at their starts and ends, a literal cut by a
  // line break, lines without them, and a last line without a break.
  const std::string text =
      "PM_SUSPEND x\nfoo1 barbaz2\n\nabbbc\nno literal here\nxx_SUS\nPEND\n"
      "  HIBERNATE_SUSPEND\nBARBAZ9 foo\nab\nBar77 bar8\nlast_SUSPEND";
  struct Case {
    const char* pattern;
    SearchOptions options;
  };
  const Case cases[] = {
      {"\\w+_SUSPEND", kRegex},
      {"(foo|barbaz)\\d", kRegex},
      {"^ab+c$", kRegex},
      {"_SUSPEND$", kRegex},
      {"bar\\d+", {.case_sensitive = false, .regex = true}},
      {"(?i)barbaz\\d", kRegex},  // inline flags: every line is searched
  };
  for (const Case& c : cases) {
    const TextQuery query(c.pattern, c.options);
    const LineRegex regex(c.pattern, c.options.case_sensitive);
    for (std::size_t from : {0u, 1u, 13u, 40u, 90u}) {
      const Matches expected = every_line(regex, text, from);
      EXPECT_EQ(query.find_all_from(text, from), expected) << c.pattern << " from " << from;
    }
  }
}

TEST(TextQuery, RawPrefilterRulesOutOnlyCertainMisses) {
  struct Case {
    const char* pattern;
    SearchOptions options;
    const char* bytes;
    bool can_match;
  };
  const Case cases[] = {
      {"needle", kExact, "a needle here", true},
      {"needle", kExact, "a NEEDLE here", false},
      {"needle", kFolding, "a NeEdLe here", true},
      {"needle", kFolding, "a needl", false},
      {"abc", kExact, "ab", false},
      {"cat", kFoldingWords, "concat", true},        // whole words are not judged on raw bytes
      {"é", kExact, "plain ascii", true},            // non-ASCII: raw bytes may be another encoding
      {"a\nb", kExact, "nothing alike", true},       // line breaks: raw bytes may hold CR LF
      {"zzz", kRegex, "abc", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextQuery(c.pattern, c.options).can_match_raw(c.bytes), c.can_match)
        << "\"" << c.pattern << "\" over \"" << c.bytes << "\"";
  }
}

TEST(TextQuery, MovedFromQueryIsEmpty) {
  TextQuery query("x", kExact);
  TextQuery other = std::move(query);
  EXPECT_TRUE(other.is_valid());
  EXPECT_FALSE(query.is_valid());  // NOLINT(bugprone-use-after-move): the moved-from state is the contract
  EXPECT_EQ(query.find_all("xx"), Matches{});
  EXPECT_TRUE(query.can_match_raw("abc"));
}

// Find in files shares one query among its workers. Run under ASan in CI and
// by hand under ThreadSanitizer.
TEST(TextQuery, OneQueryServesManyThreadsAtOnce) {
  std::string text;
  for (int i = 0; i < 2'000; ++i) text += "line " + std::to_string(i) + ": Needle and needle_x\n";
  const TextQuery literal("needle", kFoldingWords);
  const TextQuery regex("^line \\d*7:|needle_\\w$", kRegex);
  const Matches literal_expected = literal.find_all(text);
  const Matches regex_expected = regex.find_all(text);
  ASSERT_EQ(literal_expected.size(), 2'000u);
  ASSERT_EQ(regex_expected.size(), 2'200u);

  constexpr int kThreads = 8;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        if (literal.find_all(text) != literal_expected) ++failures[t];
        if (regex.find_all(text) != regex_expected) ++failures[t];
        if (!literal.can_match_raw(text)) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace editor
