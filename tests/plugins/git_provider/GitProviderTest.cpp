/*
 * Loads the git provider plug-in for the test program and wraps its C interface in functions that
 * return plain C++ values. Each wrapper calls through vcs(), checks what the plug-in left in its
 * out parameters, copies the data and hands the plug-in's memory back to it, so tests never hold a
 * plug-in pointer. porcelain_changes builds the same Change list from the git program, sorted the
 * same way, to compare against. GitRepoTest gives each test a fresh repository. The wrappers work
 * only while the global environment is set up, that is, inside running tests.
 */
#include "GitProviderTest.h"

#include <git2.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "editor/plugins/PluginManager.h"

namespace git_provider_test {
namespace {

// Loads the provider once per program into a home where git and libgit2
// find no configuration at all. The plug-in and this program share one
// libgit2, so the search paths set here are the ones the plug-in reads.
class ProviderHost : public ::testing::Environment {
 public:
  // The order matters: the environment and the search paths are set before the plug-in is loaded,
  // so it cannot see the machine's own configuration.
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("kiv-git-home-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    isolate_git_config(home_);
    // libgit2 counts its initialisations and returns that count, so a negative value alone means
    // failure. This one is paired with the shutdown in TearDown.
    ASSERT_GE(git_libgit2_init(), 0);
    for (int level : {GIT_CONFIG_LEVEL_PROGRAMDATA, GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG,
                      GIT_CONFIG_LEVEL_GLOBAL}) {
      ASSERT_EQ(git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, home_.c_str()), 0);
    }
    const fs::path library = fs::path(KIV_PLUGIN_DIR) / "git_provider.so";
    ASSERT_NE(manager_.load_one(library), nullptr) << library;
    found_ = manager_.find_vcs_provider();
    ASSERT_NE(found_, nullptr);
  }

  void TearDown() override {
    // Unloaded while libgit2 is still initialised here, because the plug-in shares that library.
    manager_.unload_all();
    git_libgit2_shutdown();
    fs::remove_all(home_);
  }

  const editor::LoadedPlugin* found() const { return found_; }

 private:
  fs::path home_;
  editor::PluginManager manager_;
  // Null until SetUp has succeeded; provider() and vcs() dereference it without a check.
  const editor::LoadedPlugin* found_ = nullptr;
};

// Registered during static initialisation, so it is in place before the tests run. GoogleTest owns
// and deletes the object; this pointer only gives access to it.
ProviderHost* const host = static_cast<ProviderHost*>(::testing::AddGlobalTestEnvironment(new ProviderHost));

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Turns the two status letters of a porcelain entry into index and work-tree codes. " M" gives
// none and modified, "MM" gives modified on both sides.
std::pair<int, int> porcelain_codes(char x, char y) {
  auto code = [](char letter) {
    switch (letter) {
      case 'M':
      case 'T': return int{git_provider::kStatusModified};
      case 'A': return int{git_provider::kStatusAdded};
      case 'D': return int{git_provider::kStatusDeleted};
      default: return int{git_provider::kStatusNone};
    }
  };
  if (x == '?' && y == '?') return {git_provider::kStatusNone, git_provider::kStatusUntracked};
  // Tested before the single letters are mapped, because "AA" and "DD" mean a conflict and would
  // otherwise read as added or deleted on both sides. A conflict is reported on the work-tree side
  // only.
  const bool unmerged = x == 'U' || y == 'U' || (x == 'A' && y == 'A') || (x == 'D' && y == 'D');
  if (unmerged) return {git_provider::kStatusNone, git_provider::kStatusConflicted};
  return {code(x), code(y)};
}

}  // namespace

const editor::LoadedPlugin& provider() { return *host->found(); }
const EditorPluginInfo& vcs() { return *host->found()->info; }

// Gives nullopt when the call fails, which is distinct from an empty list for a repository without
// changes. Sorting by path makes the result comparable with porcelain_changes.
std::optional<std::vector<Change>> list_changes(const fs::path& folder) {
  EditorVcsChangeList* list = nullptr;
  if (vcs().vcs_list_changes(folder.c_str(), &list) != EDITOR_OK) {
    EXPECT_EQ(list, nullptr) << "a failing list_changes must leave *out null";
    return std::nullopt;
  }
  EXPECT_NE(list, nullptr);
  if (list == nullptr) return std::nullopt;
  std::vector<Change> changes;
  for (std::size_t i = 0; i < list->count; ++i) {
    const EditorVcsChange& item = list->items[i];
    changes.push_back({item.path ? item.path : "", item.index_status, item.worktree_status});
  }
  vcs().vcs_free_changes(list);
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.path < b.path; });
  return changes;
}

std::optional<int> file_status(const fs::path& path) {
  int status = 0;
  if (vcs().vcs_file_status(path.c_str(), &status) != EDITOR_OK) return std::nullopt;
  return status;
}

// Gives nullopt when the call fails or supplies no data.
std::optional<std::string> current_branch(const fs::path& path) {
  EditorBuffer buffer{};
  const int result = vcs().vcs_current_branch(path.c_str(), &buffer);
  std::optional<std::string> name;
  if (result == EDITOR_OK && buffer.data != nullptr) {
    name.emplace(reinterpret_cast<const char*>(buffer.data), buffer.size);
    // The terminator sits one past the reported size: "main" has size 4 and a zero at index 4.
    EXPECT_EQ(buffer.data[buffer.size], '\0');
  }
  if (result != EDITOR_OK) {
    EXPECT_EQ(buffer.data, nullptr) << "a failing call must leave the buffer empty";
  }
  // The buffer brings its own release function; it started zeroed, so a call that never filled it
  // in leaves nothing to run.
  if (buffer.free != nullptr) buffer.free(&buffer);
  return name;
}

// Both results come together or not at all: on failure both pointers must still be null. Rows,
// spans and hunks are copied in full before the two lists are freed, each with its own function.
std::optional<SideBySide> side_by_side(const fs::path& path, int mode) {
  EditorSideBySideDiff* diff = nullptr;
  EditorVcsHunkList* hunks = nullptr;
  if (vcs().vcs_side_by_side(path.c_str(), mode, &diff, &hunks) != EDITOR_OK) {
    EXPECT_EQ(diff, nullptr);
    EXPECT_EQ(hunks, nullptr);
    return std::nullopt;
  }
  EXPECT_NE(diff, nullptr);
  EXPECT_NE(hunks, nullptr);
  if (diff == nullptr || hunks == nullptr) return std::nullopt;
  SideBySide copy;
  for (std::size_t i = 0; i < diff->row_count; ++i) {
    const EditorVcsDiffRow& row = diff->rows[i];
    Row out{row.kind, row.old_line, row.new_line, row.text ? row.text : "", {}};
    for (std::size_t s = 0; s < row.span_count; ++s) out.spans.push_back({row.spans[s].offset, row.spans[s].length});
    copy.rows.push_back(std::move(out));
  }
  copy.additions = diff->additions;
  copy.deletions = diff->deletions;
  // The label is a fixed-size array, so the read is bounded by its size in case no terminator is
  // found.
  copy.head_label.assign(diff->head_label, strnlen(diff->head_label, sizeof diff->head_label));
  for (std::size_t i = 0; i < hunks->count; ++i) {
    const EditorVcsHunk& hunk = hunks->hunks[i];
    copy.hunks.push_back({hunk.old_start, hunk.old_count, hunk.new_start, hunk.new_count, hunk.header ? hunk.header : ""});
  }
  vcs().vcs_free_diff(diff);
  vcs().vcs_free_hunks(hunks);
  return copy;
}

std::optional<std::vector<Block>> line_hunks(const fs::path& path, const std::string& buffer) {
  EditorVcsLineHunk* hunks = nullptr;
  std::size_t count = 0;
  const int result = vcs().vcs_line_hunks(path.c_str(), buffer.data(), buffer.size(), &hunks, &count);
  std::vector<Block> blocks;
  // The array is read only after success, though it is released below whenever the pointer is set.
  for (std::size_t i = 0; result == EDITOR_OK && i < count; ++i) {
    blocks.push_back({hunks[i].kind, hunks[i].first_line, hunks[i].line_count});
  }
  if (hunks != nullptr) vcs().vcs_free_line_hunks(hunks);
  if (result != EDITOR_OK) return std::nullopt;
  return blocks;
}

// The record belongs to the caller and only its contents are released. vcs_free_peek is called
// after a failure as well, and must reset old_text to null in both cases.
std::optional<Peek> peek_hunk(const fs::path& path, const std::string& buffer, int line) {
  EditorVcsPeekHunk record{};
  const int result = vcs().vcs_peek_hunk(path.c_str(), buffer.data(), buffer.size(), line, &record);
  std::optional<Peek> peek;
  if (result == EDITOR_OK) {
    EXPECT_NE(record.old_text, nullptr) << "success needs old_text";
    peek = Peek{record.kind, record.first_line, record.line_count, record.old_text ? record.old_text : "",
                std::string(record.head_label, strnlen(record.head_label, sizeof record.head_label))};
  } else {
    EXPECT_EQ(record.old_text, nullptr) << "a failing peek must leave old_text null";
  }
  vcs().vcs_free_peek(&record);
  EXPECT_EQ(record.old_text, nullptr);
  return peek;
}

std::vector<Change> porcelain_changes(const fs::path& repo) {
  // The options keep parsing simple: -z ends entries with a zero byte and leaves paths unquoted,
  // --no-renames keeps one path per entry, and -uall names each untracked file instead of its
  // folder.
  const CommandResult status = run_git(repo, {"status", "--porcelain=v1", "-uall", "-z", "--no-renames"});
  EXPECT_EQ(status.exit_code, 0);
  std::vector<Change> changes;
  std::size_t at = 0;
  // An entry is two letters, a space and the path, so at least four characters must remain. For "
  // M a.txt" the letters are at 0 and 1 and the path starts at 3.
  while (at + 3 < status.out.size()) {
    const std::size_t end = status.out.find('\0', at);
    const std::string entry = status.out.substr(at, end - at);
    const auto [index, worktree] = porcelain_codes(entry[0], entry[1]);
    changes.push_back({entry.substr(3), index, worktree});
    at = end + 1;
  }
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.path < b.path; });
  return changes;
}

// The process id and test name keep the folders of parallel runs apart, and a leftover folder of
// the same name is removed first. Parameterised tests have '/' in their names, which would
// otherwise create nested folders.
void GitRepoTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  std::replace(name.begin(), name.end(), '/', '-');
  root_ = fs::temp_directory_path() / ("kiv-git-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(root_);
  fs::create_directories(root_);
  repo_ = make_folder("repo");
  init_repo(repo_, "main", true);
}

void GitRepoTest::TearDown() { fs::remove_all(root_); }

fs::path GitRepoTest::make_folder(const std::string& name) {
  const fs::path folder = root_ / name;
  fs::create_directories(folder);
  return folder;
}

// The isolated home holds no user name or email, so a repository that will get commits needs them
// in its own configuration. A failed ASSERT leaves only this function; the calling test goes on.
void GitRepoTest::init_repo(const fs::path& dir, const std::string& branch, bool identity) {
  ASSERT_EQ(run_git(dir, {"init", "-q", "-b", branch}).exit_code, 0);
  if (!identity) return;
  ASSERT_EQ(run_git(dir, {"config", "user.name", "Tester"}).exit_code, 0);
  ASSERT_EQ(run_git(dir, {"config", "user.email", "tester@example.com"}).exit_code, 0);
}

void GitRepoTest::write(const std::string& relative, const std::string& bytes) const {
  const fs::path path = at(relative);
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are written out before a
  // following git command reads the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string GitRepoTest::read(const std::string& relative) const { return read_file(at(relative)); }

// Runs in the main repository and returns standard output. A non-zero exit is recorded as a test
// failure without stopping the test, so a command meant to fail has to use run_git.
std::string GitRepoTest::git(const std::vector<std::string>& args) const {
  const CommandResult result = run_git(repo_, args);
  std::ostringstream command;
  for (const std::string& arg : args) command << ' ' << arg;
  EXPECT_EQ(result.exit_code, 0) << "git" << command.str();
  return result.out;
}

// Stages new, changed and deleted files alike. With nothing to commit git exits with an error,
// which git() reports as a failure.
void GitRepoTest::commit_all(const std::string& message) const {
  git({"add", "-A"});
  git({"commit", "-q", "-m", message});
}

}  // namespace git_provider_test
