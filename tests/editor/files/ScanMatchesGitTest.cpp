// The scan with ignore files on must list exactly what git lists as
// untracked and not ignored (`git ls-files --others --exclude-standard`) in
// the same tree, for a table of ignore files and for all of them at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>
#include <sstream>

#include "FilesTestSupport.h"
#include "editor/files/ScanTree.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using Paths = std::set<std::string>;

const char* const kFolders[] = {"",  "src", "src/lib", "src/lib/deep", "doc", "doc/api", "build", "src/build",
                                "a", "a/b", "a/b/c",   "x/a/b",        "Temp", "temp",   "logs"};
// The pairs that differ in case test case-sensitive matching, and "trail " ends in a blank to tell
// an escaped trailing blank from one that git strips.
const char* const kNames[] = {"main.c", "main.o", "README.md", "x.log", "keep.log", "a.s",       "b.S",
                              "foo",    "Foo",    "#hash",     "!bang", "trail ",   "data1.txt", "dataZ.txt"};

// One ignore file's content, by its path in the tree.
struct IgnoreFile {
  std::string path;
  // Ends in a newline, since the combined run appends the lines of several cases to one file and
  // would otherwise fuse two patterns.
  std::string lines;
};

// Left out on purpose, because our matcher differs from git there: POSIX
// character classes ("[[:digit:]]"), a line that ends in a backslash, and an
// unclosed "[" (matched as a literal byte here, never matching in git).
const std::vector<std::vector<IgnoreFile>> kCases = {
    {{".gitignore", "*.o\n"}},
    {{".gitignore", "*.log\n!keep.log\n"}},
    {{".gitignore", "/foo\n"}},
    {{".gitignore", "foo\n"}},
    {{".gitignore", "a/b\n"}},
    {{".gitignore", "a/b/\n"}},
    {{".gitignore", "**/b\n"}},
    {{".gitignore", "**/a/b\n"}},
    {{".gitignore", "a/**\n"}},
    {{".gitignore", "a/**/c\n"}},
    {{".gitignore", "src/**/*.c\n"}},
    {{".gitignore", "build/\n"}},
    {{".gitignore", "main.o/\n"}},
    {{".gitignore", "lib/\n"}},
    {{".gitignore", "src/lib\n"}},
    {{".gitignore", "/src/*.c\n"}},
    {{".gitignore", "doc/*\n!doc/api/\n"}},
    {{".gitignore", "/*\n!/src/\n"}},
    {{".gitignore", "*\n!*/\n!*.c\n"}},
    {{".gitignore", "\\#hash\n\\!bang\n"}},
    {{".gitignore", "trail\\ \n"}},
    {{".gitignore", "trail  \nREADME.md \n"}},
    {{".gitignore", "data?.txt\n"}},
    {{".gitignore", "data[0-9].txt\n[Ff]oo\n"}},
    {{".gitignore", "data[!0-9].txt\n*.[oc]\n"}},
    {{".gitignore", "*.s\nTemp/\n"}},
    {{".gitignore", "# a comment\n\n*.md\r\n"}},
    {{".gitignore", "*.log\n"}, {"src/.gitignore", "!x.log\n/lib/deep\n*.c\n"}},
    {{".gitignore", "!data1.txt\n"}, {".git/info/exclude", "*.txt\n"}},
    {{"a/.gitignore", "/b/\nc\n"}, {"a/b/.gitignore", "!c/\n"}},
};

// Uses EXPECT because the ASSERT macros need a function that returns void. A scan without a table
// gives an empty set, which then also fails the comparison with git.
Paths scanned_files(const fs::path& root) {
  RulesConfig config;
  config.use_gitignore = true;
  ScanProgress progress;
  std::atomic<bool> cancel{false};
  const ScanResult r = scan_tree(root, RootRules(config), nullptr, 0, progress, cancel);
  EXPECT_EQ(r.status, kScanDone) << r.error;
  if (!r.table) return {};
  const auto listed = test::listed_files(*r.table);
  return Paths(listed.begin(), listed.end());
}

// Each path ends in a NUL, so the last read finds nothing and adds no empty entry. Names with
// blanks or a leading "#" arrive unquoted.
Paths split_nul(const std::string& text) {
  Paths out;
  std::istringstream in(text);
  for (std::string path; std::getline(in, path, '\0');) out.insert(path);
  return out;
}

std::string describe(const std::vector<IgnoreFile>& files) {
  std::string out;
  for (const IgnoreFile& f : files) out += "[" + f.path + "] " + f.lines;
  return out;
}

// Works in one direction, so the caller asks twice with the arguments swapped. The quotes make the
// blank at the end of 'trail ' visible.
std::string only_in(const Paths& a, const Paths& b) {
  std::vector<std::string> diff;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(diff));
  std::string out;
  for (const std::string& p : diff) out += " '" + p + "'";
  return out;
}

TEST(ScanMatchesGit, ListsWhatGitListsAsUntrackedAndNotIgnored) {
  TempFolder temp;
  if (!test::run_git(temp.path(), "init -q")) GTEST_SKIP() << "git is not installed";
  // Keeps a failed git command apart from an empty list, which would be a valid answer.
  const auto git_files = [&]() -> std::optional<Paths> {
    const auto out = test::run_git(temp.path(), "ls-files -z --others --exclude-standard");
    if (!out) return std::nullopt;
    return split_nul(*out);
  };
  for (const char* folder : kFolders) {
    // The root folder must not get a leading slash: joining "/main.c" to a path replaces the whole
    // path, and the file would land outside the temporary folder.
    for (const char* name : kNames) temp.write(std::string(folder).empty() ? name : std::string(folder) + "/" + name);
  }
  // Read after init and before the first case, because one case overwrites this file and each run
  // has to end with git's own content.
  const std::string info_exclude = test::read_bytes(temp.path() / ".git/info/exclude");

  std::vector<IgnoreFile> everything;
  for (const auto& files : kCases) everything.insert(everything.end(), files.begin(), files.end());
  std::vector<std::vector<IgnoreFile>> runs = kCases;
  runs.push_back(everything);

  for (const auto& files : runs) {
    std::map<std::string, std::string> content;
    // Appends, because in the combined run many cases name the same .gitignore and a plain write
    // would keep just the last one.
    for (const IgnoreFile& f : files) content[f.path] += f.lines;
    for (const auto& [path, lines] : content) temp.write(path, lines);
    const Paths scanned = scanned_files(temp.path());
    const auto git = git_files();
    ASSERT_TRUE(git.has_value()) << "git ls-files failed";
    // Compares with == so that a failure prints the differing paths and not both full lists.
    EXPECT_TRUE(scanned == *git) << describe(files) << "\n  only in the scan:" << only_in(scanned, *git)
                                 << "\n  only in git's list:" << only_in(*git, scanned);
    for (const auto& [path, lines] : content) fs::remove(temp.path() / path);
    // Has to follow the removal above, which deletes the exclude file when the case supplied one.
    // Leftover rules would change the next case's result.
    test::write_bytes(temp.path() / ".git/info/exclude", info_exclude);
  }
}

}  // namespace
}  // namespace editor
