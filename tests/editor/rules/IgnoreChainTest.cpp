/*
 * Tests how ignore rules from several places combine into one decision. A list gives the verdict
 * of its last matching line, and a chain stacks such lists by folder: the deepest level whose base
 * contains the path is asked first, and a level without a match passes the question to its parent.
 * Override lists are consulted ahead of the levels and shared along the chain. A folder named
 * ".git" is settled before any pattern counts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/rules/IgnoreChain.h"
#include "editor/rules/IgnoreList.h"

namespace editor {
namespace {

TEST(IgnoreList, LastMatchingLineDecides) {
  const IgnoreList reinclude({"*.txt", "!keep.txt"}, false);
  EXPECT_EQ(reinclude.match("a.txt", false), IgnoreList::kIgnored);
  // A pattern without a slash matches the name at any depth, so "keep.txt" also reaches into "d".
  EXPECT_EQ(reinclude.match("d/keep.txt", false), IgnoreList::kReincluded);
  EXPECT_EQ(reinclude.match("a.c", false), IgnoreList::kNoMatch);

  const IgnoreList reversed({"!keep.txt", "*.txt"}, false);
  // With the lines swapped, the broader pattern comes last and wins for both names.
  EXPECT_EQ(reversed.match("a.txt", false), IgnoreList::kIgnored);
  EXPECT_EQ(reversed.match("keep.txt", false), IgnoreList::kIgnored);
}

TEST(IgnoreList, FromTextDropsByteOrderMarkCommentsAndCarriageReturns) {
  const IgnoreList list =
      IgnoreList::from_text("\xEF\xBB\xBF*.o\r\n# comment\n\n  \nbuild/\r\nlast", true);
  // Three of the six lines survive. Comments, empty lines and lines of blanks are dropped, and the
  // last line counts although no newline ends it.
  ASSERT_EQ(list.patterns.size(), 3u);
  EXPECT_EQ(list.patterns[0].text, "*.o");
  EXPECT_EQ(list.patterns[1].text, "build/");
  EXPECT_EQ(list.patterns[2].text, "last");
  EXPECT_TRUE(list.ignore_case);
  EXPECT_EQ(list.match("X.O", false), IgnoreList::kIgnored);
}

// Builds the root level of a chain, with each inner vector of overrides becoming one list. Its
// matching is case-sensitive.
std::shared_ptr<const IgnoreChain> root_level(std::vector<std::string> lines,
                                              std::vector<std::vector<std::string>> overrides = {}) {
  auto lists = std::make_shared<IgnoreOverrides>();
  for (const auto& o : overrides) lists->emplace_back(o, false);
  return std::make_shared<const IgnoreChain>(IgnoreList(lines, false), lists);
}

TEST(IgnoreChain, DeeperLevelDecidesBelowItsBase) {
  // The slash in front ties a pattern to the base of its own level: "/top" means "top" at the
  // root, and "/only" in the other level means "sub/only".
  const auto root = root_level({"*.log", "/top"});
  const auto sub = std::make_shared<const IgnoreChain>(
      root, "sub", IgnoreList(std::vector<std::string>{"!x.log", "/only"}, false));
  struct Case {
    const char* path;
    bool ignored;
  };
  const Case cases[] = {
      {"x.log", true},          // root level only
      {"sub/x.log", false},     // re-included by the sub-folder
      {"sub/deep/x.log", false},
      {"sub/y.log", true},      // the sub level has no match: the root decides
      {"subx/x.log", true},     // "subx" does not lie below "sub"
      {"sub", false},           // the folder itself is not below its base
      {"sub/only", true},       // anchored to the level's base
      {"sub/a/only", false},
      {"top", true},
      {"sub/top", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sub->is_ignored(c.path, false), c.ignored) << c.path;
  }
}

// The level's list ignores case, so "x" matches "X", but its base does not. "sub/x" is therefore
// not below "Sub", and the root has no pattern that could ignore it.
TEST(IgnoreChain, BaseIsComparedWithoutFolding) {
  const auto root = root_level({});
  const auto sub = std::make_shared<const IgnoreChain>(
      root, "Sub", IgnoreList(std::vector<std::string>{"x"}, true));
  EXPECT_TRUE(sub->is_ignored("Sub/X", false));
  EXPECT_FALSE(sub->is_ignored("sub/x", false));
}

TEST(IgnoreChain, OverrideListsExcludeAloneAndReincludeOnlyTogether) {
  struct Case {
    std::vector<std::string> levels;
    std::vector<std::vector<std::string>> overrides;
    bool ignored;
  };
  // One override list that ignores the path is enough to exclude it. Re-including it takes all the
  // lists: with "!a.tmp" beside a list that has no match, the overrides leave the matter open and
  // the levels decide. That is why the path stays ignored under "*.tmp" there but not when
  // "!a.tmp" is the only list.
  const Case cases[] = {
      {{}, {{"*.tmp"}}, true},
      {{}, {{"!a.tmp"}, {"*.tmp"}}, true},
      {{}, {{"!a.tmp"}, {"!*.tmp"}}, false},
      {{"*.tmp"}, {{"!a.tmp"}}, false},
      {{"*.tmp"}, {{"!a.tmp"}, {"!*.tmp"}}, false},
      {{"*.tmp"}, {{"!a.tmp"}, {}}, true},
      {{"*.tmp"}, {{"!a.tmp"}, {"x"}}, true},
      {{"*.tmp"}, {{"!a.tmp"}, {"*.tmp"}}, true},
      {{"*.tmp", "!a.tmp"}, {{"a.tmp"}}, true},
      {{"*.tmp"}, {}, true},
  };
  for (const Case& c : cases) {
    const auto chain = root_level(c.levels, c.overrides);
    EXPECT_EQ(chain->is_ignored("d/a.tmp", false), c.ignored)
        << "levels " << c.levels.size() << " overrides " << c.overrides.size();
  }
}

TEST(IgnoreChain, FolderLevelsShareTheRootsOverrides) {
  const auto empty_overrides = root_level({"x"}, {});
  // An empty set of overrides is stored as null, so later checks need to test only the pointer.
  EXPECT_EQ(empty_overrides->overrides, nullptr);
  const auto root = root_level({}, {{"*.o"}});
  ASSERT_NE(root->overrides, nullptr);
  const auto sub = std::make_shared<const IgnoreChain>(
      root, "a", IgnoreList(std::vector<std::string>{"!*.o"}, false));
  // Compares pointers: the sub-folder's level holds the same object as the root, not a copy.
  EXPECT_EQ(sub->overrides, root->overrides);
  // The level re-includes, but an override list still excludes.
  EXPECT_TRUE(sub->is_ignored("a/x.o", false));
  // A level without a parent has nowhere to take overrides from and must not follow the null
  // pointer.
  const IgnoreChain orphan(nullptr, "a", IgnoreList());
  EXPECT_EQ(orphan.overrides, nullptr);
}

TEST(IgnoreChain, GitFolderIsIgnoredWhateverThePatternsSay) {
  // ".*" then "!.git*" is the dotfiles idiom that re-includes ".git".
  const auto root = root_level({".*", "!.git*"}, {{"!.git"}});
  const auto sub = std::make_shared<const IgnoreChain>(
      root, "sub", IgnoreList(std::vector<std::string>{"!.git/"}, false));
  struct Case {
    const char* path;
    bool is_dir;
    bool ignored;
  };
  const Case cases[] = {
      {".git", true, true},
      {"sub/.git", true, true},
      {"a/b/.git", true, true},
      {".git", false, false},  // a worktree's pointer file stays with the patterns
      {".gitignore", false, false},
      {".github", true, false},
      {".hidden", true, true},
      {"x.git", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sub->is_ignored(c.path, c.is_dir), c.ignored) << c.path << (c.is_dir ? " (folder)" : " (file)");
  }
  // The rule also holds with no patterns at all, and at any depth.
  const auto open = root_level({});
  EXPECT_TRUE(open->is_ignored("a/.git", true));
  EXPECT_FALSE(open->is_ignored("a/.GIT", true)) << "compared byte for byte, as git does on Linux";
}

TEST(IgnoreFileNames, RecogniseExactNamesWithOptionalFolding) {
  EXPECT_TRUE(is_gitignore_name(".gitignore", false));
  EXPECT_TRUE(is_gitignore_name(".GitIgnore", true));
  EXPECT_FALSE(is_gitignore_name(".GitIgnore", false));
  // This check takes a bare file name, so a path that ends in the right name does not count.
  EXPECT_FALSE(is_gitignore_name("a/.gitignore", true));
  EXPECT_TRUE(is_git_info_exclude(".git/info/exclude", false));
  EXPECT_TRUE(is_git_info_exclude(".GIT/Info/Exclude", true));
  EXPECT_FALSE(is_git_info_exclude(".GIT/Info/Exclude", false));
  // Here the whole path from the root is compared, so the same file inside a nested repository is
  // not recognised.
  EXPECT_FALSE(is_git_info_exclude("a/.git/info/exclude", true));
}

}  // namespace
}  // namespace editor
