/*
 * Checks how a RulesConfig is turned into RootRules: a chain of ignore levels, a cleaned whitelist
 * and a fingerprint over the effective patterns. Tests on plain configurations compare the
 * fingerprint with a hash of the exact text it is built from, then show which edits change it. The
 * fixture-based tests write real ignore files and extend the chain folder by folder, where a cache
 * shares the chains already built. Chains are compared by pointer to show that a folder with
 * nothing usable adds no level.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor/rules/RootRules.h"
#include "editor/util/Fnv1a.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder on disk, removed again afterwards.
class RootRulesFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side out of each
    // other's folders. The removal below clears what an earlier run under the same name may have
    // left, so stale ignore files cannot affect a result.
    root_ = fs::temp_directory_path() /
            ("kiv-rules-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& rel, const std::string& content) {
    const fs::path file = root_ / rel;
    fs::create_directories(file.parent_path());
    // Binary mode keeps line ends and NUL bytes as given. The temporary stream closes at the end
    // of the statement, so the content is on disk before the test reads it.
    std::ofstream(file, std::ios::binary) << content;
  }

  fs::path root_;
};

TEST(RootRules, DefaultExcludesAreTheFactoryList) {
  const std::vector<std::string> expected = {
      ".git/",  ".idea/",     ".vs/",          ".claude/",          ".codex/",
      "build/", "build_log/", "node_modules/", "cmake-build-debug/", "cmake-build-release/"};
  const std::vector<std::string> actual(kDefaultExcludes.begin(), kDefaultExcludes.end());
  EXPECT_EQ(actual, expected);

  const RootRules& rules = default_root_rules();
  // Both calls must return the same object, so callers share one instance.
  EXPECT_EQ(&rules, &default_root_rules());
  EXPECT_TRUE(rules.ignore_case);
  EXPECT_FALSE(rules.use_gitignore);
  EXPECT_FALSE(rules.whitelist);
  EXPECT_TRUE(rules.overrides->empty());
  // The hashed text is a header line, a line of flags and one "x" line per exclude in list order.
  // A change to this layout changes the fingerprints of unchanged rules.
  std::string text = "kiv-rules 1\nci=1 gi=0 wl=0 ne=0\n";
  for (const std::string& line : expected) text += "x " + line + "\n";
  EXPECT_EQ(rules.fingerprint, fnv1a64(text, kFnvPublishedBasis));

  struct Case {
    const char* path;
    bool is_dir;
    bool ignored;
  };
  // "x/Build" is ignored because the defaults fold case. The plain file "build" is not, since the
  // trailing slash in "build/" limits the pattern to directories.
  const Case cases[] = {
      {".git", true, true},         {"a/b/node_modules", true, true}, {"x/Build", true, true},
      {"build", false, false},      {".gitignore", false, false},     {"src", true, false},
      {".github", true, false},     {"cmake-build-debug", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rules.chain->is_ignored(c.path, c.is_dir), c.ignored) << c.path;
  }
}

TEST(RootRules, FingerprintTextCoversExcludesWhitelistAndOverrides) {
  RulesConfig config;
  // Comment and blank excludes leave no trace in the text, and "/out/" loses its trailing spaces.
  // Whitelist entries are trimmed, lowercased, sorted and made unique, so three entries become
  // "*.c" and "*.h".
  config.excludes = {"*.o", "# comment", "", "/out/  "};
  config.whitelist_patterns = {" *.H ", "*.c", "*.c"};
  // The empty middle list adds no line but still counts: n is 3 and the last list keeps the index
  // 2. Its comment line is dropped.
  config.overrides = {{"tmp/"}, {}, {"!keep", "# c"}};
  config.use_gitignore = true;
  config.ignore_case = false;
  const RootRules rules(config);
  const std::string text =
      "kiv-rules 1\nci=0 gi=1 wl=1 ne=0\n"
      "x *.o\nx /out/\n"
      "w *.c\nw *.h\n"
      "ov n=3\nov0=tmp/\nov2=!keep\n";
  EXPECT_EQ(rules.fingerprint, fnv1a64(text, kFnvPublishedBasis));
  EXPECT_EQ(rules.compute_fingerprint(), rules.fingerprint);
  EXPECT_EQ(rules.overrides->size(), 3u);
}

TEST(RootRules, FingerprintFollowsPatternsNotTheirSpelling) {
  RulesConfig base;
  base.excludes = {"*.o", "build/"};
  base.overrides = {};
  const std::uint64_t reference = RootRules(base).fingerprint;

  struct Case {
    const char* what;
    RulesConfig config;
    bool same;
  };
  // Applies one change to a copy of the base, so each row differs from the reference in a single
  // respect.
  auto with = [&](auto change) {
    RulesConfig c = base;
    change(c);
    return c;
  };
  // Override lists without a pattern hash like no lists at all, so their count enters the text
  // only when some list has a pattern. Reordered excludes must differ, because order decides which
  // pattern has the last word. An escaped trailing space is part of the pattern, unlike a bare
  // one.
  const Case cases[] = {
      {"blank lines, comments, trailing spaces",
       with([](RulesConfig& c) { c.excludes = {"", "*.o  ", "# note", "build/ \r"}; }), true},
      {"override lists of comments only",
       with([](RulesConfig& c) { c.overrides = {{"# a", ""}, {}}; }), true},
      {"blank whitelist entries", with([](RulesConfig& c) { c.whitelist_patterns = {" ", "\t"}; }),
       true},
      {"reordered excludes", with([](RulesConfig& c) { c.excludes = {"build/", "*.o"}; }), false},
      {"an escaped trailing space", with([](RulesConfig& c) { c.excludes = {"*.o\\ ", "build/"}; }),
       false},
      {"an override pattern", with([](RulesConfig& c) { c.overrides = {{"x"}}; }), false},
      {"ignore_case", with([](RulesConfig& c) { c.ignore_case = false; }), false},
      {"use_gitignore", with([](RulesConfig& c) { c.use_gitignore = true; }), false},
      {"whitelist flag", with([](RulesConfig& c) { c.whitelist = true; }), false},
      {"no_extension", with([](RulesConfig& c) { c.no_extension = true; }), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RootRules(c.config).fingerprint == reference, c.same) << c.what;
  }
}

TEST(RootRules, WhitelistAndNoExtensionAdmitFileNames) {
  struct Case {
    std::vector<std::string> patterns;
    bool no_extension;
    const char* name;
    bool admitted;
  };
  const Case cases[] = {
      {{}, false, "anything.bin", true},
      {{"*.TXT"}, false, "a.txt", true},
      {{"*.TXT"}, false, "b.Txt", true},
      {{"*.TXT"}, false, "a.c", false},
      {{"src/*.c"}, false, "a.c", false},
      {{}, true, "Makefile", true},
      {{}, true, ".bashrc", true},
      {{}, true, "", true},
      {{}, true, "a.c", false},
      {{}, true, "a.", false},
      {{"*.c"}, true, "a.c", true},
      {{"*.c"}, true, "README", true},
      {{"*.c"}, true, "a.h", false},
  };
  for (const Case& c : cases) {
    RulesConfig config;
    config.whitelist_patterns = c.patterns;
    config.no_extension = c.no_extension;
    config.ignore_case = false;  // whitelists fold case regardless
    EXPECT_EQ(RootRules(config).admits_file(c.name), c.admitted) << "name '" << c.name << "'";
  }

  RulesConfig config;
  // Five entries shrink to two: the blank one and the one with a folder are dropped, and "*.H"
  // folds into "*.h".
  config.whitelist_patterns = {" *.H\t", "", "src/*.c", "*.c", "*.h"};
  const RootRules rules(config);
  EXPECT_TRUE(rules.whitelist);
  EXPECT_EQ(rules.whitelist_patterns, (std::vector<std::string>{"*.c", "*.h"}));

  // A folder pattern still turns the whitelist on although no usable pattern remains, so an empty
  // list does not mean that everything is admitted. Entries made of blanks alone leave it off.
  RulesConfig folder_only;
  folder_only.whitelist_patterns = {"src/*.c"};
  EXPECT_TRUE(RootRules(folder_only).whitelist);
  EXPECT_TRUE(RootRules(folder_only).whitelist_patterns.empty());

  RulesConfig blank_only;
  blank_only.whitelist_patterns = {"  ", "\n"};
  EXPECT_FALSE(RootRules(blank_only).whitelist);
}

// Deeper ignore files take precedence over shallower ones, and the overrides take part as well.
TEST_F(RootRulesFiles, IgnoreFilesStackFromDeepestFolderToOverrides) {
  write(".gitignore", "*.log\n/rootonly\n");
  write(".git/info/exclude", "secret\n");
  write("sub/.gitignore", "!keep.log\n");
  write("sub/.git/info/exclude", "other\n");
  RulesConfig config;
  config.use_gitignore = true;
  config.excludes = {"*.tmp"};
  config.overrides = {{"forced"}};
  const RootRules rules(config);

  // One chain is cached per folder on the way down: "", "sub" and "sub/deep". Repeated calls
  // return the cached pointer.
  ChainCache cache;
  const auto chain = chain_for_dir(rules, root_, "sub/deep", cache);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(chain_for_dir(rules, root_, "sub/deep", cache), chain);
  EXPECT_EQ(chain_for_dir(rules, root_, "sub", cache), cache.at("sub"));
  struct Case {
    const char* path;
    bool ignored;
  };
  // The negation in "sub" rescues "sub/deep/keep.log" from the root's "*.log" but does not reach
  // "keep.log" outside that folder. "/rootonly" holds at the root alone. "sub/other" stays visible
  // because the info/exclude file is read for the root, not for subfolders.
  const Case cases[] = {
      {"sub/deep/keep.log", false}, {"sub/a.log", true},   {"a.log", true},
      {"keep.log", true},           {"secret", true},      {"sub/secret", true},
      {"sub/other", false},         {"rootonly", true},    {"sub/rootonly", false},
      {"x.tmp", true},              {"sub/forced", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chain->is_ignored(c.path, false), c.ignored) << c.path;
  }
}

TEST_F(RootRulesFiles, WithoutGitignoreNoFileIsRead) {
  // This pattern would ignore everything, so a file that is not ignored shows that the ignore file
  // was left unread.
  write(".gitignore", "*\n");
  const RootRules rules;
  const auto chain = extend_chain(rules.chain, rules, root_, "");
  EXPECT_EQ(chain, rules.chain);
  ChainCache cache;
  EXPECT_FALSE(chain_for_dir(default_root_rules(), root_, "", cache)->is_ignored("a.c", false));
}

TEST_F(RootRulesFiles, UnusableIgnoreFilesAddNoLevel) {
  write("empty/.gitignore", "");
  // The explicit length of 7 carries the bytes after the NUL; without it the string would end
  // after "*.c\n" and look like a usable file.
  write("binary/.gitignore", std::string("*.c\n\0x\n", 7));
  write("comments/.gitignore", "# only\n\n");
  fs::create_directories(root_ / "missing");
  fs::create_directories(root_ / "folder/.gitignore");
  RulesConfig config;
  config.use_gitignore = true;
  const RootRules rules(config);
  // Getting the very same pointer back, and not just an equal chain, shows that no level was
  // added.
  for (const char* folder : {"empty", "binary", "comments", "missing", "folder"}) {
    EXPECT_EQ(extend_chain(rules.chain, rules, root_, folder), rules.chain) << folder;
  }
}

TEST_F(RootRulesFiles, IgnoreFileIsCutAtOneMebibyte) {
  // Filler comments up to three bytes before the cap, then a line that the
  // cap cuts after "abc", then a pattern that lies wholly beyond it.
  std::string content;
  // Each filler line is 100 bytes. With a cap of 1048576 bytes, 10485 of them give 1048500, and
  // the line after the loop adds 72 signs and a newline to reach 1048573, exactly three below the
  // cap.
  const std::string filler = "#" + std::string(98, '-') + "\n";
  while (content.size() + filler.size() <= kIgnoreFileReadCap - 3) content += filler;
  content += std::string(kIgnoreFileReadCap - 3 - content.size() - 1, '#') + "\n";
  content += "abcdef\nbeyond\n";
  write("big", content);
  const IgnoreList list = read_ignore_file(root_ / "big", false);
  // The cut line still counts as a pattern, shortened to the bytes that were read.
  ASSERT_EQ(list.patterns.size(), 1u);
  EXPECT_EQ(list.patterns[0].text, "abc");
  // A missing file reads as an empty list, so callers need no separate existence check.
  EXPECT_TRUE(read_ignore_file(root_ / "nothing-here", true).empty());
}

}  // namespace
}  // namespace editor
