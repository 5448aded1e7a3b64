// The read side: the change list against git status, the work-tree status
// of one file, the branch name, and the paths every entry refuses.
#include <filesystem>

#include "GitProviderTest.h"

namespace git_provider_test {
namespace {

using namespace git_provider;

// Adds nothing to the fixture, but gives these tests their own suite name, which
// GitRepoTest::SetUp also puts in the temporary folder's name.
class GitProviderChanges : public GitRepoTest {};

// Builds one repository holding many kinds of change at once and takes git's own status output as
// the expected answer. The conflict is made first, since the later edits must sit on top of the
// unfinished merge.
TEST_F(GitProviderChanges, ListsWhatGitStatusShowsFromASubfolder) {
  write("modified.txt", "one\n");
  write("staged_then_modified.txt", "two\n");
  write("deleted.txt", "three\n");
  write("staged_deletion.txt", "four\n");
  write("becomes_link.txt", "five\n");
  write("sub/clean.txt", "six\n");
  write("conflict.txt", "base\n");
  write(".gitignore", "*.log\n");
  commit_all("base");
  git({"checkout", "-q", "-b", "other"});
  write("conflict.txt", "theirs\n");
  commit_all("theirs");
  git({"checkout", "-q", "main"});
  write("conflict.txt", "ours\n");
  commit_all("ours");
  // Both branches changed conflict.txt, so the merge has to fail and leave the file unmerged.
  // run_git is called directly because the git() helper expects exit code 0.
  EXPECT_NE(run_git(repo(), {"merge", "-q", "other"}).exit_code, 0);

  write("modified.txt", "one changed\n");
  write("staged_new.txt", "new\n");
  git({"add", "staged_new.txt"});
  write("staged_then_modified.txt", "two staged\n");
  git({"add", "staged_then_modified.txt"});
  // The second write after staging makes index and work tree differ too, so this one path carries
  // a status on both sides.
  write("staged_then_modified.txt", "two staged and changed\n");
  fs::remove(at("deleted.txt"));
  git({"rm", "-q", "staged_deletion.txt"});
  fs::remove(at("becomes_link.txt"));
  // A regular file replaced by a link is a type change, which porcelain_codes counts as modified.
  fs::create_symlink("sub/clean.txt", at("becomes_link.txt"));
  write("new_folder/deeper/untracked.txt", "u\n");
  write("new_folder/untracked.txt", "v\n");
  write("debug.log", "ignored\n");

  const std::vector<Change> expected = porcelain_changes(repo());
  // Nine paths: the conflict, three changed or deleted in the work tree only, one staged and
  // changed again, one staged addition, one staged deletion and two untracked files. The ignored
  // log and the clean file are absent.
  ASSERT_EQ(expected.size(), 9u);
  // Taken after porcelain_changes, because git status may itself refresh and rewrite the index; an
  // earlier copy could differ for that reason alone.
  const std::string index_before = read(".git/index");
  // Asked from a subfolder, the provider must still report the whole repository with paths
  // relative to its root.
  const auto listed = list_changes(at("sub"));
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*listed, expected);

  // The single-file status is the work-tree side of the same entry.
  for (const Change& change : expected) {
    // A change that is only staged has no work-tree side, so staged_new.txt and the already
    // removed staged_deletion.txt both expect kStatusNone.
    EXPECT_EQ(file_status(at(change.path)), change.worktree) << change.path;
  }
  EXPECT_EQ(file_status(at("sub/clean.txt")), kStatusNone);

  // Reading, diffing included, leaves the index file as it was.
  EXPECT_TRUE(side_by_side(at("modified.txt"), kModeIndexToWorktree).has_value());
  EXPECT_TRUE(line_hunks(at("modified.txt"), "x\n").has_value());
  EXPECT_EQ(read(".git/index"), index_before);
}

// Thousands of entries are read by several threads, each over a part of the
// tree; a folder that holds most of them is split into its children.
TEST_F(GitProviderChanges, ListsALargeTreeWhole) {
  constexpr int kFolders = 40;
  constexpr int kFilesPerFolder = 150;
  for (int f = 0; f < kFolders; ++f) {
    for (int i = 0; i < kFilesPerFolder; ++i) {
      write("big/s" + std::to_string(f) + "/f" + std::to_string(i) + ".txt", std::to_string(i) + "\n");
    }
  }
  write("top.txt", "top\n");
  commit_all("base");

  write("big/s3/f1.txt", "changed\n");
  fs::remove(at("big/s3/f2.txt"));
  write("big/s3/untracked.txt", "u\n");
  write("big/new/deeper/n.txt", "n\n");
  fs::remove_all(at("big/s5"));
  // The path big/s5 now yields 150 deletions for the files once below it and one untracked entry
  // for the file in its place.
  write("big/s5", "a folder became a file\n");
  write("big/s7/f9.txt", "staged\n");
  git({"add", "big/s7/f9.txt"});
  fs::remove(at("top.txt"));
  write("untracked_top.txt", "t\n");

  const std::vector<Change> expected = porcelain_changes(repo());
  // The eight are f1.txt, f2.txt and untracked.txt in s3, n.txt, the new file s5, the staged
  // f9.txt, top.txt and untracked_top.txt; the 150 are the deletions under s5.
  ASSERT_EQ(expected.size(), 8u + kFilesPerFolder);
  EXPECT_EQ(list_changes(at("big/s1")), expected);
}

TEST_F(GitProviderChanges, NamesTheBranchHeadIsOn) {
  write("sub/a.txt", "a\n");
  commit_all("first");
  EXPECT_EQ(current_branch(repo()), "main");
  EXPECT_EQ(current_branch(at("sub/a.txt")), "main");

  git({"checkout", "-q", "--detach"});
  // A detached HEAD is on no branch, so there is no name to give.
  EXPECT_EQ(current_branch(repo()), std::nullopt);

  const fs::path fresh = make_folder("fresh");
  // No commit is made here: the branch must be named even before it has one, and so no identity is
  // needed.
  init_repo(fresh, "trunk", false);
  EXPECT_EQ(current_branch(fresh), "trunk");
}

TEST_F(GitProviderChanges, RefusesPathsOutsideTheWorkTree) {
  write("a.txt", "a\n");
  commit_all("first");
  const fs::path plain = make_folder("plain");
  // In turn: an empty path, a relative one, a file in a folder without a repository, a file inside
  // .git, and the work-tree root, which is a folder and not a file in it.
  const std::vector<std::string> outside = {
      "",
      "a.txt",
      (plain / "a.txt").string(),
      abs(".git/config"),
      repo().string(),
  };
  for (const std::string& path : outside) {
    SCOPED_TRACE(path);
    EXPECT_EQ(file_status(path), std::nullopt);
    EXPECT_NE(vcs().vcs_stage(path.c_str()), EDITOR_OK);
    EXPECT_NE(vcs().vcs_ignore(path.c_str()), EDITOR_OK);
    EXPECT_EQ(side_by_side(path, kModeIndexToWorktree).has_value(), false);
    EXPECT_EQ(line_hunks(path, "a\n"), std::nullopt);
  }
  EXPECT_EQ(list_changes(plain), std::nullopt);
  EXPECT_EQ(current_branch(plain), std::nullopt);
  EXPECT_EQ(vcs().vcs_stage(nullptr), EDITOR_ERR_INVALID);
  // An empty status and no .gitignore show that the refused stage and ignore calls left nothing
  // behind.
  EXPECT_EQ(git({"status", "--porcelain"}), "");
  EXPECT_FALSE(fs::exists(at(".gitignore")));
}

}  // namespace
}  // namespace git_provider_test
