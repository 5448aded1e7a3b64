#include "editor/search/RegexPrefilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SearchTestSupport.h"
#include "editor/search/FileSearch.h"

namespace editor {
namespace {

TEST(RegexPrefilter, SkipsOnlyTextsWithoutTheNeededLiterals) {
  struct Case {
    std::string pattern;
    std::string raw;
    bool can_match;
  };
  const std::vector<Case> cases = {
      {"\\w+_SUSPEND", "int PM_SUSPEND;", true},
      {"\\w+_SUSPEND", "int pm_suspend;", false},  // spelled one way in the pattern
      {"\\w+_SUSPEND", "nothing here", false},
      {"_SUSPEND|_suspend", "a _Suspend b", true},  // two spellings: folded, so kept
      {"_SUSPEND|_suspend", "zzz", false},
      {"(foo|barbaz)\\d", "xx barbaz1", true},
      {"(foo|barbaz)\\d", "xx bar baz", false},
      {"a.b", "anything", true},  // no literal long enough to test
  };
  for (const auto& c : cases) {
    const detail::RegexPrefilter filter(c.pattern, {.case_sensitive = true, .regex = true});
    EXPECT_EQ(filter.can_match(c.raw), c.can_match) << c.pattern << " on " << c.raw;
  }
  // Folding and inline flags could match characters an ASCII search misses.
  EXPECT_FALSE(detail::RegexPrefilter("\\w+_SUSPEND", {.case_sensitive = false, .regex = true}).active());
  EXPECT_FALSE(detail::RegexPrefilter("(?i)\\w+_SUSPEND", {.case_sensitive = true, .regex = true}).active());
  EXPECT_FALSE(detail::RegexPrefilter("_SUSPEND", {.case_sensitive = true}).active());
}

TEST(RegexPrefilter, FoldingExpressionsGetOnlyAtomsThatFoldWithinAscii) {
  const SearchOptions folding{.case_sensitive = false, .regex = true};
  const detail::RegexPrefilter bar("bar\\d+", folding);
  ASSERT_TRUE(bar.active());
  EXPECT_TRUE(bar.can_match("x BAR1"));
  EXPECT_TRUE(bar.can_match("x bAr1"));
  EXPECT_FALSE(bar.can_match("x ba r1"));
  // RE2 folds k to the Kelvin sign and s to the long s, and letters beyond
  // ASCII further than the literal matcher does: no atoms then.
  EXPECT_FALSE(detail::RegexPrefilter("kelvin\\d", folding).active());
  EXPECT_FALSE(detail::RegexPrefilter("glass\\d", folding).active());
  EXPECT_FALSE(detail::RegexPrefilter("\xD0\xBF\xD1\x80\xD0\xB8\\d", folding).active());

  search_test::TempDir dir;
  dir.write("kelvin.txt", "5 \xE2\x84\xAA" "elvin1\n");  // the Kelvin sign, then "elvin1"
  FileSearchOptions options;
  options.search = folding;
  std::vector<std::string> found;
  file_search(dir.path(), "kelvin\\d", options, [&](FileSearchResult r) { found.push_back(r.path); }, {}, nullptr);
  EXPECT_EQ(found.size(), 1u) << "RE2's fold of k is found";
}

TEST(RegexPrefilter, SearchFindsWhatTheExpressionFinds) {
  search_test::TempDir dir;
  dir.write("a.c", "x = PM_SUSPEND\r\n");
  dir.write("b.c", "pm_suspend();\n");
  dir.write("c.c", "nothing\n");
  dir.write("d.txt", "\xCF\xF0\xE8 HIBERNATE_SUSPEND\n");  // windows-1251 text
  FileSearchOptions options;
  options.search = {.case_sensitive = true, .regex = true};
  std::vector<std::string> found;
  const auto status = file_search(dir.path(), "\\w+_SUSPEND$", options,
                                  [&](FileSearchResult r) { found.push_back(std::filesystem::path(r.path).filename()); },
                                  {}, nullptr);
  EXPECT_EQ(status, FileSearchStatus::Done);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"a.c", "d.txt"}));
}

}  // namespace
}  // namespace editor
