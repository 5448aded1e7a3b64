/*
 * Pins down how one ignore line becomes an IgnorePattern and how that pattern then matches paths.
 * Parsing rows are compared field by field, so they fix the stripped text, the body without its
 * markers, the literal part and the chosen kind together. Another test lists lines that yield an
 * empty optional, and the matching test parses its pattern first, so it depends on the same
 * parser. The directory flag and case folding come from the caller of matches(), not from the
 * pattern.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editor/rules/IgnorePattern.h"

namespace editor {
namespace {

using Kind = IgnorePattern::Kind;

// Expected result for one line. The text keeps the markers, while the body has lost a leading "!",
// a leading slash and a trailing slash. For "!/x/" the text stays "!/x/", the body is "x", and all
// three flags are true.
struct ParseCase {
  std::string line;
  std::string text;
  std::string body;
  std::string literal;
  Kind kind;
  bool negated;
  bool dir_only;
  // Set by a slash at the start or in the middle of the line, so "a/b" is anchored without a
  // leading slash.
  bool anchored;
};

TEST(IgnorePattern, ParsesFlagsAndChoosesKind) {
  const ParseCase cases[] = {
      {"*.log", "*.log", "*.log", ".log", Kind::Suffix, false, false, false},
      {"**.log", "**.log", "**.log", ".log", Kind::Suffix, false, false, false},
      {"*", "*", "*", "", Kind::Any, false, false, false},
      {"**", "**", "**", "", Kind::Any, false, false, false},
      {"foo*", "foo*", "foo*", "foo", Kind::Prefix, false, false, false},
      {"foo**", "foo**", "foo**", "foo", Kind::Prefix, false, false, false},
      {"foo*bar", "foo*bar", "foo*bar", "foo", Kind::Glob, false, false, false},
      {"fo?*", "fo?*", "fo?*", "fo", Kind::Glob, false, false, false},
      {"*.t?t", "*.t?t", "*.t?t", "", Kind::Glob, false, false, false},
      {"/*", "/*", "*", "", Kind::Glob, false, false, true},
      {"logs/*.log", "logs/*.log", "logs/*.log", "logs/", Kind::Glob, false, false, true},
      {"/build/", "/build/", "build", "build", Kind::Exact, false, true, true},
      {"a/b", "a/b", "a/b", "a/b", Kind::Exact, false, false, true},
      {"!keep.txt", "!keep.txt", "keep.txt", "keep.txt", Kind::Exact, true, false, false},
      {"!/x/", "!/x/", "x", "x", Kind::Exact, true, true, true},
      {"\\#x", "\\#x", "\\#x", "", Kind::Glob, false, false, false},
      {" #x", " #x", " #x", " #x", Kind::Exact, false, false, false},
      {"x.log\r", "x.log", "x.log", "x.log", Kind::Exact, false, false, false},
      {"foo  ", "foo", "foo", "foo", Kind::Exact, false, false, false},
      {"foo\\ ", "foo\\ ", "foo\\ ", "foo", Kind::Glob, false, false, false},
      {"foo\\  ", "foo\\ ", "foo\\ ", "foo", Kind::Glob, false, false, false},
      {"foo\\\\ ", "foo\\\\", "foo\\\\", "foo", Kind::Glob, false, false, false},
  };
  for (const ParseCase& c : cases) {
    const auto p = IgnorePattern::parse(c.line);
    // Stops the test here, because the checks below dereference the optional.
    ASSERT_TRUE(p.has_value()) << "line '" << c.line << "' gave no pattern";
    EXPECT_EQ(p->text, c.text) << c.line;
    EXPECT_EQ(p->body, c.body) << c.line;
    EXPECT_EQ(p->literal, c.literal) << c.line;
    EXPECT_EQ(static_cast<int>(p->kind), static_cast<int>(c.kind)) << c.line;
    EXPECT_EQ(p->negated, c.negated) << c.line;
    EXPECT_EQ(p->dir_only, c.dir_only) << c.line;
    EXPECT_EQ(p->anchored, c.anchored) << c.line;
  }
}

// Stripping comes before the emptiness check: "! " loses its space and then its marker, and "/\r"
// its carriage return and then its slash, which leaves nothing to match.
TEST(IgnorePattern, LinesWithNothingAfterTheirMarkersGiveNoPattern) {
  for (const char* line : {"", "\r", "   ", "#x", "# comment", "!", "/", "!/", "//", "! ", "/\r"}) {
    EXPECT_FALSE(IgnorePattern::parse(line).has_value()) << "line '" << line << "'";
  }
}

struct MatchCase {
  const char* pattern;
  const char* path;
  bool is_dir;
  bool ignore_case;
  bool expected;
};

TEST(IgnorePattern, MatchesLastSegmentOrWholePath) {
  const MatchCase cases[] = {
      {"*.log", "a/b/x.log", false, false, true},
      {"*.log", "x.log.txt", false, false, false},
      {"/x*.log", "x1.log", false, false, true},
      {"/x*.log", "a/x1.log", false, false, false},
      {"logs/*.log", "logs/a.log", false, false, true},
      {"logs/*.log", "a/logs/a.log", false, false, false},
      {"logs/*.log", "logs/sub/a.log", false, false, false},
      {"**/x", "a/b/x", false, false, true},
      {"build/", "a/build", true, false, true},
      {"build/", "a/build", false, false, false},
      {"build/", "build", true, false, true},
      {"foo*", "a/foobar", false, false, true},
      {"foo*", "a/fo", false, false, false},
      {"*", "a/b", false, false, true},
      {"A.TXT", "dir/a.txt", false, true, true},
      {"A.TXT", "dir/a.txt", false, false, false},
      {"*.LOG", "x.log", false, true, true},
      {"LOG*", "logs", false, true, true},
      {"a/B", "A/b", false, true, true},
      {"a/*.c", "a/x.c", false, false, true},
      {"a/*.c", "b/x.c", false, false, false},
      {"\\#x", "#x", false, false, true},
      {"foo\\ ", "foo ", false, false, true},
      {"!keep", "keep", false, false, true},
  };
  for (const MatchCase& c : cases) {
    const auto p = IgnorePattern::parse(c.pattern);
    ASSERT_TRUE(p.has_value()) << c.pattern;
    // The result ignores negation: "!keep" returns true for "keep", so a caller has to look at the
    // negated flag itself. A directory-only pattern such as "build/" needs is_dir to be true.
    EXPECT_EQ(p->matches(c.path, c.is_dir, c.ignore_case), c.expected)
        << "pattern '" << c.pattern << "' path '" << c.path << "' is_dir " << c.is_dir
        << " ignore_case " << c.ignore_case;
  }
}

}  // namespace
}  // namespace editor
