// The write side: staging, unstaging, committing, discarding and ignoring,
// each checked with the git program.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "GitProviderTest.h"

namespace git_provider_test {
namespace {

using namespace git_provider;

// Drives the provider's write entries by absolute path and then asks the git program what really
// happened to the repository. The wrappers return the entry's raw result code, so a test can tell
// success from one particular refusal. Tests build a state with the fixture's files and commits,
// act through the wrappers, then look at index, HEAD and worktree separately, because an action
// that is right for one of them may still have damaged another. Refused calls are followed by a
// check that the old state is still there.
class GitProviderIndex : public GitRepoTest {
 protected:
  int stage(const std::string& relative) { return vcs().vcs_stage(abs(relative).c_str()); }
  int unstage(const std::string& relative) { return vcs().vcs_unstage(abs(relative).c_str()); }
  int discard(const std::string& relative) { return vcs().vcs_discard(abs(relative).c_str()); }
  int ignore(const std::string& relative) { return vcs().vcs_ignore(abs(relative).c_str()); }
  // The root is passed on without joining it to repo(), so a test can name a second repository or
  // a missing folder; the raw pointer lets a null message through.
  int commit(const fs::path& root, const char* message) { return vcs().vcs_commit(root.c_str(), message); }
  std::string staged_names() { return git({"diff", "--cached", "--name-only"}); }
  // check-ignore takes path names, not pathspecs, and refuses --literal-pathspecs.
  bool ignored(const std::string& relative) {
    // Exit code 1 is a normal answer here, meaning "not ignored", so this bypasses git(), which
    // would fail the test on it.
    return run_command({"git", "-C", repo().string(), "check-ignore", "-q", relative}).exit_code == 0;
  }
};

TEST_F(GitProviderIndex, StagesAndUnstagesOneEntryEach) {
  write("modified.txt", "old\n");
  write("deleted.txt", "gone soon\n");
  commit_all("first");
  write("modified.txt", "new\n");
  fs::remove(at("deleted.txt"));
  write("added.txt", "added\n");

  for (const char* name : {"modified.txt", "deleted.txt", "added.txt"}) EXPECT_EQ(stage(name), EDITOR_OK) << name;
  EXPECT_EQ(staged_names(), "added.txt\ndeleted.txt\nmodified.txt\n");
  // ":modified.txt" names the index copy, which shows that the new bytes were staged and not just
  // the name.
  EXPECT_EQ(git({"show", ":modified.txt"}), "new\n");

  // Unstaging puts the entry back to what HEAD has: added.txt has none there and becomes untracked
  // again, while deleted.txt regains its entry without its file returning to disk.
  for (const char* name : {"modified.txt", "deleted.txt", "added.txt"}) EXPECT_EQ(unstage(name), EDITOR_OK) << name;
  EXPECT_EQ(staged_names(), "");
  EXPECT_EQ(read("modified.txt"), "new\n");
  EXPECT_FALSE(fs::exists(at("deleted.txt")));
  // The first status column is the index against HEAD, the second the worktree against the index;
  // a blank first column means nothing is left staged.
  EXPECT_EQ(git({"status", "--porcelain"}), " D deleted.txt\n M modified.txt\n?? added.txt\n");
}

TEST_F(GitProviderIndex, TreatsPathsLiterally) {
  write("*.txt", "star\n");
  write("a.txt", "a\n");
  commit_all("first");
  write("*.txt", "star changed\n");
  write("a.txt", "a changed\n");

  // Both files are modified, so a path read as a glob would stage a.txt as well and give two
  // names.
  EXPECT_EQ(stage("*.txt"), EDITOR_OK);
  EXPECT_EQ(staged_names(), "*.txt\n");
  EXPECT_EQ(file_status(at("*.txt")), kStatusNone);
  EXPECT_EQ(file_status(at("a.txt")), kStatusModified);

  EXPECT_EQ(stage("a.txt"), EDITOR_OK);
  // With both files staged, a glob would empty the index of changes instead of leaving a.txt.
  EXPECT_EQ(unstage("*.txt"), EDITOR_OK);
  EXPECT_EQ(staged_names(), "a.txt\n");
  EXPECT_EQ(unstage("a.txt"), EDITOR_OK);

  EXPECT_EQ(discard("*.txt"), EDITOR_OK);
  EXPECT_EQ(read("*.txt"), "star\n");
  EXPECT_EQ(read("a.txt"), "a changed\n");
}

TEST_F(GitProviderIndex, CommitsTheIndex) {
  write("keep.txt", "keep\n");
  write("remove.txt", "remove\n");
  // The branch has no commit yet, so staging must work without a HEAD tree and the commit below
  // has no parent.
  EXPECT_EQ(stage("keep.txt"), EDITOR_OK);
  EXPECT_EQ(stage("remove.txt"), EDITOR_OK);
  ASSERT_EQ(commit(repo(), "First commit"), EDITOR_OK);
  EXPECT_EQ(git({"log", "-1", "--format=%s|%an"}), "First commit|Tester\n");
  EXPECT_EQ(git({"rev-parse", "--abbrev-ref", "HEAD"}), "main\n");

  fs::remove(at("remove.txt"));
  EXPECT_EQ(stage("remove.txt"), EDITOR_OK);
  // The folder does not exist, so the repository has to be found from a folder above it. The
  // trailing blank lines must not upset the subject.
  ASSERT_EQ(commit(at("sub-folder-that-does-not-exist"), "Drop remove.txt\n\n"), EDITOR_OK);
  EXPECT_EQ(git({"log", "-1", "--format=%s|%P"}).find("Drop remove.txt|"), 0u);
  EXPECT_EQ(git({"ls-tree", "--name-only", "HEAD"}), "keep.txt\n");
  // A second commit made without its parent would count 1 here.
  EXPECT_EQ(git({"rev-list", "--count", "HEAD"}), "2\n");
}

TEST_F(GitProviderIndex, RefusesACommitWithoutWritingAnything) {
  write("a.txt", "a\n");
  commit_all("first");
  const std::string head = git({"rev-parse", "HEAD"});

  EXPECT_EQ(commit(repo(), "nothing"), EDITOR_ERR_NOTHING_STAGED);
  write("a.txt", "changed\n");
  // With a change staged, the refusals below can come only from the message, not from an empty
  // index.
  EXPECT_EQ(stage("a.txt"), EDITOR_OK);
  EXPECT_NE(commit(repo(), ""), EDITOR_OK);
  EXPECT_NE(commit(repo(), " \n\n"), EDITOR_OK);
  EXPECT_NE(commit(repo(), nullptr), EDITOR_OK);
  EXPECT_EQ(git({"rev-parse", "HEAD"}), head);

  const fs::path anonymous = make_folder("anonymous");
  init_repo(anonymous, "main", false);
  std::ofstream(anonymous / "a.txt") << "a\n";
  EXPECT_EQ(vcs().vcs_stage((anonymous / "a.txt").c_str()), EDITOR_OK);
  EXPECT_EQ(commit(anonymous, "first"), EDITOR_ERR_VCS_IDENTITY);
  // HEAD names a branch without commits, so --verify fails as long as the refused commit left
  // nothing behind.
  EXPECT_NE(run_git(anonymous, {"rev-parse", "-q", "--verify", "HEAD"}).exit_code, 0);
}

TEST_F(GitProviderIndex, ConcludesAMergeWithBothParents) {
  write("a.txt", "base\n");
  commit_all("base");
  // Both branches change the same line of a.txt, which forces the merge to stop with a conflict.
  git({"checkout", "-q", "-b", "other"});
  write("a.txt", "theirs\n");
  commit_all("theirs");
  const std::string theirs = git({"rev-parse", "HEAD"});
  git({"checkout", "-q", "main"});
  write("a.txt", "ours\n");
  commit_all("ours");
  const std::string ours = git({"rev-parse", "HEAD"});
  EXPECT_NE(run_git(repo(), {"merge", "-q", "other"}).exit_code, 0);

  EXPECT_NE(commit(repo(), "unresolved"), EDITOR_OK);
  write("a.txt", "ours\n");
  // Staging replaces the unmerged entries with one. Its text equals HEAD's, so the index shows no
  // change against HEAD, and the commit must still go through because it concludes a merge.
  EXPECT_EQ(stage("a.txt"), EDITOR_OK);
  ASSERT_EQ(commit(repo(), "Merge other"), EDITOR_OK);
  // Parent order matters: the current branch comes first. The first id is cut to its 40 digits to
  // drop its newline; the second keeps its own to match the end of the log output.
  EXPECT_EQ(git({"log", "-1", "--format=%P"}), ours.substr(0, 40) + " " + theirs);
  // If MERGE_HEAD stayed, git would still consider the merge unfinished.
  EXPECT_FALSE(fs::exists(at(".git/MERGE_HEAD")));
}

TEST_F(GitProviderIndex, DiscardRestoresTheIndexCopy) {
  write("a.txt", "committed\n");
  write("b.txt", "b\n");
  commit_all("first");
  write("a.txt", "staged\n");
  EXPECT_EQ(stage("a.txt"), EDITOR_OK);
  // HEAD, index and worktree now hold three different texts, so the bytes read back tell which
  // copy discard used.
  write("a.txt", "unstaged\n");
  fs::remove(at("b.txt"));
  write("untracked.txt", "mine\n");

  EXPECT_EQ(discard("a.txt"), EDITOR_OK);
  EXPECT_EQ(read("a.txt"), "staged\n");
  EXPECT_EQ(discard("b.txt"), EDITOR_OK);
  EXPECT_EQ(read("b.txt"), "b\n");
  // An untracked file has no index copy to return to, so discarding it would lose its only
  // content.
  EXPECT_NE(discard("untracked.txt"), EDITOR_OK);
  EXPECT_EQ(read("untracked.txt"), "mine\n");
  EXPECT_EQ(git({"status", "--porcelain"}), "M  a.txt\n?? untracked.txt\n");
}

TEST_F(GitProviderIndex, IgnoresExactlyTheGivenPath) {
  struct Case {
    const char* ignored;
    const char* lookalike;
  };
  // Each lookalike would be caught by a rule written without care: a bare "*.log" also matches
  // b.log, unescaped trailing spaces are dropped, and a bare backslash escapes the next character.
  // The last pair checks that the rule is tied to its folder.
  const Case cases[] = {
      {"*.log", "b.log"},
      {"trailing  ", "trailing"},
      {"[ab].txt", "a.txt"},
      {"q?.txt", "qx.txt"},
      {"back\\slash", "backslash"},
      {"sub/dir name.txt", "other/sub/dir name.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ignored);
    write(c.ignored, "x\n");
    write(c.lookalike, "x\n");
    EXPECT_EQ(ignore(c.ignored), EDITOR_OK);
    EXPECT_TRUE(ignored(c.ignored));
    EXPECT_FALSE(ignored(c.lookalike));
  }
}

TEST_F(GitProviderIndex, AppendsToAnOldIgnoreFileOnce) {
  // The old text mixes a CRLF ending with a last line that has no line break. Without a newline
  // added first, the new rule would merge into "build/out.bin"; the old bytes must stay as they
  // are.
  const std::string old = "# old rules\r\nbuild";
  write(".gitignore", old);
  ::chmod(at(".gitignore").c_str(), 0640);

  EXPECT_EQ(ignore("out.bin"), EDITOR_OK);
  EXPECT_EQ(read(".gitignore"), old + "\n/out.bin\n");
  EXPECT_EQ(fs::status(at(".gitignore")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // Equal bytes alone would not reveal a rewrite, so the time stamp is compared too.
  const auto written = fs::last_write_time(at(".gitignore"));
  EXPECT_EQ(ignore("out.bin"), EDITOR_OK);
  EXPECT_EQ(read(".gitignore"), old + "\n/out.bin\n");
  EXPECT_EQ(fs::last_write_time(at(".gitignore")), written);

  // An ignore rule ends at the line break, so this name would turn into two unrelated rules.
  EXPECT_NE(ignore("two\nlines"), EDITOR_OK);
  EXPECT_EQ(read(".gitignore"), old + "\n/out.bin\n");
}

}  // namespace
}  // namespace git_provider_test
