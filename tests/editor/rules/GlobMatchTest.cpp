/*
 * Fixes the glob rules used for ignore patterns, from plain matches to the outcome codes behind
 * them. The yes or no answer rests on a matcher that also tells why it stopped, and that reason
 * lets a caller give up early instead of trying further positions for a star. The last tests use
 * patterns and texts that would take far too long, or nest far too deep, without this.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/rules/GlobMatch.h"

namespace editor {
namespace {

struct GlobCase {
  const char* pattern;
  const char* text;
  bool ignore_case;
  bool expected;
};

TEST(GlobMatch, MatchesTableOfCases) {
  const GlobCase cases[] = {
      {"", "", false, true},
      {"", "a", false, false},
      {"*", "abc", false, true},
      {"*", "", false, true},
      {"*", "a/b", false, false},
      {"a*c", "abbc", false, true},
      {"a*c", "ab/c", false, false},
      {"**/x", "x", false, true},
      {"**/x", "a/x", false, true},
      {"**/x", "a/b/x", false, true},
      {"**/x", "a/xb", false, false},
      {"**/x", "ax", false, false},
      {"a/**", "a/b", false, true},
      {"a/**", "a/b/c", false, true},
      {"a/**", "a", false, false},
      {"a/**/b", "a/b", false, true},
      {"a/**/b", "a/x/y/b", false, true},
      {"a/**/b", "a/xb", false, false},
      {"a**b", "axxb", false, true},
      {"a**b", "ax/b", false, false},
      {"**b", "xb", false, true},
      {"**b", "x/b", false, false},
      {"?", "a", false, true},
      {"?", "/", false, false},
      {"[a-c]", "B", true, true},
      {"[a-c]", "B", false, false},
      {"[A-C]", "b", true, true},
      {"[!a]", "/", false, false},
      {"[!a]", "b", false, true},
      {"[!a]", "a", false, false},
      {"[^a]", "b", false, true},
      {"[a/]", "/", false, false},
      {"[abc", "[abc", false, true},
      {"[abc", "a", false, false},
      {"[]]", "]", false, true},
      {"[]a]", "a", false, true},
      {"[a-]", "a", false, true},
      {"[a-]", "-", false, true},
      {"[a-]", "b", false, false},
      {"x[\\]]y", "x]y", false, true},
      {"[a-\\z]", "q", false, true},
      {"\\*", "*", false, true},
      {"\\*", "a", false, false},
      {"a\\", "a\\", false, true},
      {"ABC", "abc", true, true},
      {"ABC", "abc", false, false},
      {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", false, true},
  };
  for (const GlobCase& c : cases) {
    EXPECT_EQ(glob_match(c.pattern, c.text, c.ignore_case), c.expected)
        << "pattern '" << c.pattern << "' text '" << c.text << "' ignore_case " << c.ignore_case;
  }
}

TEST(GlobMatch, ReportsStopOutcomes) {
  struct StopCase {
    const char* pattern;
    const char* text;
    GlobResult expected;
  };
  // StopAtSlash means that a star met a slash it may not cross, so moving an earlier star within
  // the segment is no use. TextEnded means that the text ran out while the pattern still needed
  // more, so starting later cannot help. NoMatch is an ordinary mismatch.
  const StopCase cases[] = {
      {"*", "a/b", GlobResult::StopAtSlash},
      {"*c", "ab/c", GlobResult::StopAtSlash},
      {"a*c", "ab", GlobResult::TextEnded},
      {"abc", "ab", GlobResult::TextEnded},
      {"abc", "abd", GlobResult::NoMatch},
      {"**/b/c", "a/b", GlobResult::TextEnded},
      {"**/q", "a/b", GlobResult::TextEnded},
      {"a/**/*c", "a/b/x", GlobResult::TextEnded},
  };
  for (const StopCase& c : cases) {
    // The outcomes are compared as integers so that a failure prints readable numbers.
    EXPECT_EQ(static_cast<int>(glob_at(c.pattern, c.text, false)), static_cast<int>(c.expected))
        << "pattern '" << c.pattern << "' text '" << c.text << "'";
  }
}

TEST(GlobMatch, ManyStarsAgainstLongTextStayFast) {
  // Without the stop outcomes this pattern explores every split of the text.
  const std::string text(2000, 'a');
  // Eight letters can be placed among 2000 in more than 10^21 ways. Nothing here measures time; a
  // matcher that tried them all would simply never finish.
  EXPECT_FALSE(glob_match("*a*a*a*a*a*a*a*a*b", text, false));
  EXPECT_FALSE(glob_match("**/**/**/**/**/x", std::string(200, '/') + "y", false));
}

TEST(GlobMatch, RepeatedLeadingSegmentsDoNotDeepenTheSearch) {
  // An ignore file line may be up to 1 MiB; each "**/" that matched no
  // segment used to add a level of recursion without using up any text.
  std::string pattern;
  // Makes a pattern of 900,000 bytes, just within that limit. One call level for each repetition
  // would mean 300,000 nested calls.
  for (int i = 0; i < 300000; ++i) pattern += "**/";
  EXPECT_TRUE(glob_match(pattern + "x", "a/b/x", false));
  EXPECT_TRUE(glob_match(pattern + "x", "x", false));
  EXPECT_FALSE(glob_match(pattern + "x", "a/b/y", false));
  // The whole run of repeated segments may also match nothing in the middle of a pattern.
  EXPECT_TRUE(glob_match("a/" + pattern + "b", "a/b", false));
  EXPECT_EQ(static_cast<int>(glob_at(pattern + "b/c", "a/b", false)),
            static_cast<int>(GlobResult::TextEnded));
}

}  // namespace
}  // namespace editor
