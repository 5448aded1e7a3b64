/*
 * Checks which file paths a QueryFilter lets through. A path passes when it hits some include
 * pattern, or none is given, and hits no exclude pattern. Strings are trimmed and escaped before
 * they become patterns, and equality works on those normalised strings, so stray blanks do not
 * make two filters differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/rules/QueryFilter.h"

namespace editor {
namespace {

using Strings = std::vector<std::string>;

TEST(QueryFilter, AdmitsByIncludeAndExcludeHits) {
  struct Case {
    Strings include;
    Strings exclude;
    bool ignore_case;
    const char* path;
    bool admitted;
  };
  // A hit on a parent folder counts for the files below it: "src" admits "src/a/b.c". The last
  // segment is taken as a file, so "test/" excludes "a/test/x.c" but not "a/test". An exclude hit
  // beats an include hit, as for "x/gen/a.h".
  const Case cases[] = {
      {{}, {}, true, "any/path.c", true},
      {{"", "  \t"}, {}, true, "any/path.c", true},
      {{}, {"*.min.js"}, true, "a/b/x.min.js", false},
      {{}, {"*.min.js"}, true, "a/b/x.js", true},
      {{"src"}, {}, true, "src/a/b.c", true},
      {{"src"}, {}, true, "x/y/src", true},
      {{"src"}, {}, true, "x/y.c", false},
      {{"/src"}, {}, true, "src/a.c", true},
      {{"/src"}, {}, true, "x/src/a.c", false},
      {{}, {"test/"}, true, "a/test/x.c", false},
      {{}, {"test/"}, true, "a/test", true},
      {{"#notes"}, {}, true, "a/#notes", true},
      {{"#notes"}, {}, true, "notes", false},
      {{"!x"}, {}, true, "!x", true},
      {{"!x"}, {}, true, "x", false},
      {{"A.TXT"}, {}, true, "dir/a.txt", true},
      {{"A.TXT"}, {}, false, "dir/a.txt", false},
      {{" *.c\r\n"}, {}, true, "a/b.c", true},
      {{"*.c", "*.h"}, {"gen/"}, true, "x/gen/a.h", false},
      {{"*.c", "*.h"}, {"gen/"}, true, "x/a.h", true},
      {{"lib/*.c"}, {}, true, "lib/a.c", true},
      {{"lib/*.c"}, {}, true, "x/lib/a.c", false},
  };
  for (const Case& c : cases) {
    const QueryFilter filter(c.include, c.exclude, c.ignore_case);
    EXPECT_EQ(filter.admits(c.path), c.admitted)
        << "path '" << c.path << "' include " << ::testing::PrintToString(c.include)
        << " exclude " << ::testing::PrintToString(c.exclude);
  }
}

TEST(QueryFilter, NormalisesStringsBeforeParsing) {
  // Leading "#" and "!" get a backslash so that the pattern parser reads them as plain characters.
  // Of six include strings only the tab vanishes; the vertical tab is not trimmed and the
  // duplicate "x" stays, which leaves five.
  const QueryFilter filter({"  #a ", "!b", "\t", "\v", "x", "x"}, {" /out/ "}, true);
  EXPECT_EQ(filter.include, (Strings{"\\#a", "\\!b", "\v", "x", "x"}));
  EXPECT_EQ(filter.exclude, (Strings{"/out/"}));
  EXPECT_EQ(filter.include_patterns.size(), 5u);
  EXPECT_FALSE(filter.include_patterns[1].negated);
}

TEST(QueryFilter, EqualityComparesNormalisedStringsInOrder) {
  EXPECT_EQ(QueryFilter({" *.c ", ""}, {}, true), QueryFilter({"*.c"}, {}, true));
  // Order, list membership, case flag and duplicates all count, even where two filters would admit
  // the same paths.
  EXPECT_FALSE(QueryFilter({"*.c", "*.h"}, {}, true) == QueryFilter({"*.h", "*.c"}, {}, true));
  EXPECT_FALSE(QueryFilter({"*.c"}, {}, true) == QueryFilter({}, {"*.c"}, true));
  EXPECT_FALSE(QueryFilter({"*.c"}, {}, true) == QueryFilter({"*.c"}, {}, false));
  EXPECT_FALSE(QueryFilter({"*.c"}, {}, true) == QueryFilter({"*.c", "*.c"}, {}, true));
}

}  // namespace
}  // namespace editor
