// What the git provider's tests share: the one plug-in host of the program
// (the real git_provider.so from bin/plugins, found by find_vcs_provider),
// a fresh repository per test made with the git program, and copies of the
// provider's records as plain values, each released through its own free
// entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "GitCommand.h"
#include "editor/PluginAPI.h"
#include "editor/plugins/LoadedPlugin.h"
#include "plugins/git_provider/VcsCodes.h"

namespace git_provider_test {

namespace fs = std::filesystem;

// The provider the host found; valid for the whole test program.
const editor::LoadedPlugin& provider();
const EditorPluginInfo& vcs();

struct Change {
  std::string path;
  int index = 0;
  int worktree = 0;
  bool operator==(const Change&) const = default;
};

struct Span {
  int offset = 0;
  int length = 0;
  bool operator==(const Span&) const = default;
};

struct Row {
  int kind = 0;
  std::int64_t old_line = 0;
  std::int64_t new_line = 0;
  std::string text;
  std::vector<Span> spans;
};

struct Hunk {
  int old_start = 0;
  int old_count = 0;
  int new_start = 0;
  int new_count = 0;
  std::string header;
};

struct SideBySide {
  std::vector<Row> rows;
  int additions = 0;
  int deletions = 0;
  std::string head_label;
  std::vector<Hunk> hunks;
};

struct Block {
  int kind = 0;
  std::int64_t first_line = 0;
  std::int64_t line_count = 0;
  bool operator==(const Block&) const = default;
};

struct Peek {
  int kind = 0;
  int first_line = 0;
  int line_count = 0;
  std::string old_text;
  std::string head_label;
};

inline std::ostream& operator<<(std::ostream& out, const Change& c) {
  return out << '{' << c.path << ' ' << c.index << ' ' << c.worktree << '}';
}
inline std::ostream& operator<<(std::ostream& out, const Span& s) {
  return out << '{' << s.offset << ',' << s.length << '}';
}
inline std::ostream& operator<<(std::ostream& out, const Block& b) {
  return out << "{kind " << b.kind << " first " << b.first_line << " count " << b.line_count << '}';
}

// The entry points, with their outputs copied and freed. A failure gives
// nullopt after checking that the provider left its outputs empty.
std::optional<std::vector<Change>> list_changes(const fs::path& folder);  // sorted by path
std::optional<int> file_status(const fs::path& path);
std::optional<std::string> current_branch(const fs::path& path);
std::optional<SideBySide> side_by_side(const fs::path& path, int mode);
std::optional<std::vector<Block>> line_hunks(const fs::path& path, const std::string& buffer);
std::optional<Peek> peek_hunk(const fs::path& path, const std::string& buffer, int line);

// `git status --porcelain=v1 -uall` read as the provider's codes: M and T
// 1, A 2, D 3, "??" (0, 4), unmerged (0, 5). Sorted by path.
std::vector<Change> porcelain_changes(const fs::path& repo);

// A fresh temporary folder per test, removed after it; `repo()` is a git
// repository on branch "main" with an identity, made in SetUp.
class GitRepoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new empty folder under the test's folder.
  fs::path make_folder(const std::string& name);
  // `git init -b <branch>` in `dir`, with user.name "Tester" when asked.
  void init_repo(const fs::path& dir, const std::string& branch, bool identity);

  const fs::path& repo() const { return repo_; }
  fs::path at(const std::string& relative) const { return repo_ / relative; }
  std::string abs(const std::string& relative) const { return at(relative).string(); }
  void write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;
  // Runs git in repo() and returns its output; a failing git fails the test.
  std::string git(const std::vector<std::string>& args) const;
  // git add -A and git commit.
  void commit_all(const std::string& message) const;

 private:
  fs::path root_;
  fs::path repo_;
};

}  // namespace git_provider_test
