#include "editor/find/LineRegex.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChoppedTable.h"
#include "editor/find/NonEmptyPattern.h"
#include "editor/find/SearchEngine.h"
#include "editor/find/TextQuery.h"

namespace editor {
namespace {

using Matches = std::vector<SearchMatch>;

constexpr SearchOptions kRegex{.case_sensitive = true, .regex = true};
constexpr std::size_t kMiB = 1'048'576;

std::string describe(const Matches& matches) {
  std::string out;
  for (const SearchMatch& m : matches) out += "[" + std::to_string(m.start) + "," + std::to_string(m.end) + ") ";
  return out.empty() ? "none" : out;
}

// The rule written out plainly: every line with its LF and one byte of
// context on each side; from each start the leftmost match; a non-empty one
// is taken and the search goes on at its end, an empty one moves the start
// one byte on. Quadratic on long lines, which is what the search must avoid.
Matches plain_loop(std::string_view text, std::string_view pattern, bool case_sensitive = true) {
  RE2::Options options;
  options.set_max_mem(kRegexMaxMemory);
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_case_sensitive(case_sensitive);
  options.set_log_errors(false);
  options.set_longest_match(false);
  const RE2 regex("(?m)" + std::string(pattern), options);
  EXPECT_TRUE(regex.ok()) << pattern;
  Matches matches;
  std::size_t line_begin = 0;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n', line_begin);
    const std::size_t line_end = lf == std::string_view::npos ? text.size() : lf + 1;
    const std::size_t context_begin = line_begin > 0 ? line_begin - 1 : 0;
    const re2::StringPiece context(text.data() + context_begin,
                                   std::min(line_end + 1, text.size()) - context_begin);
    std::size_t start = line_begin - context_begin;
    while (start <= line_end - context_begin) {
      re2::StringPiece found;
      if (!regex.Match(context, start, line_end - context_begin, RE2::UNANCHORED, &found, 1)) break;
      const std::size_t at = static_cast<std::size_t>(found.data() - context.data());
      if (found.empty()) {
        start = at + 1;
        continue;
      }
      matches.push_back({context_begin + at, context_begin + at + found.size()});
      start = at + found.size();
    }
    if (line_end >= text.size()) break;
    line_begin = line_end;
  }
  return matches;
}

// Counts the points at which searches ask whether to stop.
std::atomic<std::size_t> g_asked{0};
void count_asks(std::size_t) { ++g_asked; }

class StepProbe {
 public:
  explicit StepProbe(detail::RegexStepProbe probe) { detail::set_regex_step_probe(probe); }
  ~StepProbe() { detail::set_regex_step_probe(nullptr); }
  StepProbe(const StepProbe&) = delete;
  StepProbe& operator=(const StepProbe&) = delete;
};

TEST(LineRegex, EmptyMatchPatternsOnLongLinesGiveThePlainLoopsMatchesInAFewSteps) {
  const std::size_t size = 16 * 1024;
  std::vector<std::string> lines = {std::string(size, 'a')};
  for (const char* marker : {"foo", "b", "y"}) {
    std::string middle(size, 'a');
    middle.replace(size / 2, std::string_view(marker).size(), marker);
    std::string end(size, 'a');
    end.replace(size - std::string_view(marker).size(), std::string_view(marker).size(), marker);
    lines.push_back(middle);
    lines.push_back(end);
  }
  const StepProbe probe(count_asks);
  for (const char* pattern : {"(.*foo)?", "(a*b)?", "(x|.*y)?", "a*", "\\b", "$"}) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const Matches expected = plain_loop(line, pattern);
      g_asked = 0;
      const Matches by_query = TextQuery(pattern, kRegex).find_all(line);
      EXPECT_EQ(by_query, expected) << "/" << pattern << "/ line " << i << ": got " << describe(by_query)
                                    << ", expected " << describe(expected);
      // A run of empty matches costs a few steps, not one per byte.
      EXPECT_LT(g_asked.load(), 16u) << "/" << pattern << "/ line " << i;
      const Matches in_table = SearchEngine::find_all(kiv_test::chopped_table(line, 4096), pattern, kRegex);
      EXPECT_EQ(in_table, expected) << "/" << pattern << "/ line " << i << " in a table";
    }
  }
}

// Patterns that can match empty, in RE2's syntax corners, against the plain
// loop over random short texts: the derived search must never lose a match
// nor report another. Each is read, so none falls back to stepping one byte
// at a time.
TEST(LineRegex, PatternsThatMatchEmptyGiveThePlainLoopsMatches) {
  using Kind = detail::NonEmptyPattern::Kind;
  const char* const matching_empty[] = {
      "a*?",          "(|a)",           "(a|)",          "(\\b|a)",        "(\\B|a)",        "(^|a)",
      "(a|$)",        "a??b?",          "(?:a|b)*c?",    "(?:a?){2}",       "(?i)A*",         "(?i:A)*b?",
      "a(?i)b*|c*",   "x(?i)*",         "[]a]*",         "[^]a]*",          "[[:alpha:]]*",   "[\\]a]*",
      "\\Qa\\E|b*",   "(?P<n>a)*",      "(?U)a*",        "(?U)a*?",         "(?s:.)*",        "\\pL*",
      "\\x{61}*",     "\\141*",         "é*",            "(a*)*",           "(a|b*)*",        "(|a)*",
      "(a*)+b?",      "a{0}",           "(?:a{0,2}b?){2,}", "\\b\\w*",       "\\w*\\b",        "^\\s*",
      "\\s*$",        "(ab|a)*?c?",     "[a-c]{0,3}",    ".{0,2}",          "(?:(?:a|)b|)c?", "(?:\\b|a)(?:|b)",
      "(|a)(|b)c?",   "(?:a|\\b)*b?",   "(a|\\B)+",      "(?:\\Q]\\E|a)*",  "a{0,2}?b??",     "(?:)",
      "()|a",         "(?i)(?-i:A)*a?", "(?:a|\\B){2}",  "(?:a|\\B){2,3}b?", "(?:b|\\b)*?a?",  "(?:|c)(?:a|\\b)",
      "(?:\\B|a)*a??", "[^a]*?b?",       "(?:a+|b)?",     "(?:a{2}|b)*",     "(?:a+|b|)c?",    "\\x61*",
  };
  const char* const never_empty[] = {"(|a)b", "a{2,3}?", "(?:^|b){2}a", "\\Qa*\\E*", "x{1,2}?(?:|b)"};
  const std::string_view alphabet[] = {"a", "b", "c", " ", "\n", "é", "A", "]", "x"};
  std::mt19937 random(7);
  // Empty matches first, so the search has to step over them.
  std::vector<std::string> texts = {"", "bcxa]", "xca a", "bb ab]a", "cc  ba", "xx\nbca a", "x]x b"};
  for (int i = 0; i < 40; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int j = 0; j < length; ++j) text += alphabet[random() % std::size(alphabet)];
    texts.push_back(text);
  }
  const auto check = [&](const char* pattern, bool can_be_empty) {
    const TextQuery query(pattern, kRegex);
    ASSERT_TRUE(query.is_valid()) << pattern;
    const std::string source = "(?m)" + std::string(pattern);
    const detail::NonEmptyPattern derived =
        detail::non_empty_pattern(source, true, RE2(source).NumberOfCapturingGroups());
    if (can_be_empty) {
      EXPECT_TRUE(derived.kind == Kind::Derived || derived.kind == Kind::NeverReported) << pattern;
    } else {
      EXPECT_EQ(derived.kind, Kind::NeverEmpty) << pattern;
    }
    if (derived.kind == Kind::Derived) {
      EXPECT_TRUE(RE2(derived.pattern).ok()) << pattern << " gave " << derived.pattern;
    }
    for (const std::string& text : texts) {
      const Matches expected = plain_loop(text, pattern);
      const Matches got = query.find_all(text);
      EXPECT_EQ(got, expected) << "/" << pattern << "/ over \"" << text << "\": got " << describe(got)
                               << ", expected " << describe(expected);
    }
  };
  for (const char* pattern : matching_empty) check(pattern, true);
  for (const char* pattern : never_empty) check(pattern, false);
  // Folding comes from the option as well as from the pattern.
  for (const char* pattern : {"(?:A|\\b)*b?", "(?-i:x)?a*", "(?i)B*|(?-i)A*"}) {
    const TextQuery folding(pattern, SearchOptions{.regex = true});
    for (const std::string& text : texts) {
      EXPECT_EQ(folding.find_all(text), plain_loop(text, pattern, false))
          << "/" << pattern << "/ over \"" << text << "\"";
    }
  }
}

// The cancel test's hand-over: the probe holds the search at the mark until
// another thread has set the flag, then notes how far the search still gets.
struct CancelAtMark {
  static inline std::size_t mark = 0;
  static inline std::size_t furthest = 0;
  static inline std::mutex mutex;
  static inline std::condition_variable changed;
  static inline bool reached = false;
  static inline bool flag_set = false;

  static void probe(std::size_t offset) {
    furthest = std::max(furthest, offset);
    if (offset < mark || reached) return;
    std::unique_lock lock(mutex);
    reached = true;
    changed.notify_all();
    changed.wait(lock, [] { return flag_set; });
  }

  // Runs `search` with `flag` set from another thread once the mark is
  // reached; returns how far past the mark the search stepped.
  template <class Search>
  static std::size_t run(std::atomic<bool>& flag, Search&& search) {
    mark = kMiB / 4;
    furthest = 0;
    reached = flag_set = false;
    flag = false;
    std::thread canceller([&] {
      std::unique_lock lock(mutex);
      changed.wait(lock, [] { return reached; });
      flag = true;
      flag_set = true;
      changed.notify_all();
    });
    const StepProbe holder(probe);
    search();
    if (!reached) {
      // The search never reached the mark; let the canceller go.
      std::lock_guard lock(mutex);
      reached = true;
      changed.notify_all();
    }
    canceller.join();
    EXPECT_TRUE(flag_set) << "the search ended before the mark";
    return furthest - mark;
  }
};

TEST(LineRegex, ACancelFlagStopsASearchInsideOneHugeLine) {
  // (\B|a) prefers its empty alternative inside the line, so the search
  // steps through every byte of the line.
  const std::string pattern = "(\\B|a)";
  const std::string line(64 * kMiB, 'a');
  const PieceTable table{std::string(line)};
  std::atomic<bool> flag{false};

  std::optional<SearchMatch> next;
  EXPECT_LE(CancelAtMark::run(flag, [&] { next = SearchEngine::find_next(table, pattern, 1, kRegex, &flag); }), kMiB);
  EXPECT_FALSE(next);

  Matches all;
  EXPECT_LE(CancelAtMark::run(flag, [&] { all = SearchEngine::find_all(table, pattern, kRegex, {}, &flag); }), kMiB);
  EXPECT_EQ(all, (Matches{{0, 1}}));

  Matches plain;
  const TextQuery query(pattern, kRegex);
  EXPECT_LE(CancelAtMark::run(flag, [&] { plain = query.find_all(line, [&] { return flag.load(); }); }), kMiB);
  EXPECT_EQ(plain, (Matches{{0, 1}}));
}

TEST(LineRegex, ASetCancelFlagStopsEverySearch) {
  const PieceTable table = kiv_test::chopped_table("find the needle\nand the other needle\n", 5);
  const std::atomic<bool> set{true};
  for (const SearchOptions options : {SearchOptions{.case_sensitive = true}, kRegex}) {
    EXPECT_FALSE(SearchEngine::find_next(table, "needle", 0, options, &set)) << "regex " << options.regex;
    EXPECT_TRUE(SearchEngine::find_all(table, "needle", options, {}, &set).empty()) << "regex " << options.regex;
    EXPECT_EQ(SearchEngine::find_all(table, "needle", options).size(), 2u) << "regex " << options.regex;
  }
  EXPECT_TRUE(SearchEngine::find_all_in_range(table, "needle", 0, table.size(), {}, &set).empty());
  EXPECT_TRUE(TextQuery("needle", kRegex).find_all("the needle", [] { return true; }).empty());
}

}  // namespace
}  // namespace editor
