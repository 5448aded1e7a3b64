// The side-by-side diff against git diff, and the hunk actions that apply
// its hunks one at a time.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "GitProviderTest.h"

namespace git_provider_test {
namespace {

using namespace git_provider;

// Compares the provider's hunks, counts and rows with git diff, then applies single hunks and lets
// git show what moved between worktree, index and HEAD. The text helpers build a numbered file and
// an edit that yields two separate hunks; the fixture cuts the headers of both sides down to their
// ranges so that they compare as strings. Rows are checked by rebuilding both file versions from
// them, with line endings stripped. Hunk numbers start at 0 in the diff an action works on, so
// they shift after each successful action.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // getline stops at LF and leaves the CR of a CRLF ending in the line, while the provider's
    // rows carry neither.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "@@ -a,b +c,d @@" of a header, without the function context after it.
std::string ranges_of(const std::string& header) {
  // The search starts after the opening "@@", and the 3 keeps the closing " @@": "@@ -1,6 +1,8 @@
  // text" becomes "@@ -1,6 +1,8 @@".
  const std::size_t end = header.find(" @@", 2);
  return end == std::string::npos ? header : header.substr(0, end + 3);
}

// Thirty numbered lines; hunk 0 turns line 3 into three lines, hunk 1
// changes line 25, far enough apart for two hunks of three context lines.
std::string numbered_lines() {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

std::string with_two_changes(std::string text) {
  text.replace(text.find("line 3\n"), 7, "line 3a\nline 3b\nline 3c\n");
  text.replace(text.find("line 25\n"), 8, "line 25 changed\n");
  return text;
}

class GitProviderDiff : public GitRepoTest {
 protected:
  std::vector<std::string> git_hunks(std::vector<std::string> args) {
    args.insert(args.begin(), "diff");
    std::vector<std::string> headers;
    for (const std::string& line : lines_of(git(args))) {
      // In a diff, content lines start with a space, plus or minus, so "@@" in the first column
      // marks a hunk header even if the file itself contains that text.
      if (line.rfind("@@", 0) == 0) headers.push_back(ranges_of(line));
    }
    return headers;
  }

  std::vector<std::string> provider_hunks(const SideBySide& diff) {
    std::vector<std::string> headers;
    for (const Hunk& hunk : diff.hunks) {
      headers.push_back(ranges_of(hunk.header));
      std::ostringstream numbers;
      numbers << "@@ -" << hunk.old_start << ',' << hunk.old_count << " +" << hunk.new_start << ',' << hunk.new_count;
      // The numeric fields must agree with the header text. Both counts are spelled out here,
      // whereas git's format leaves out a count of 1, so this helper suits diffs whose hunks have
      // other counts.
      EXPECT_EQ(hunk.header.rfind(numbers.str(), 0), 0u) << hunk.header << " vs " << numbers.str();
    }
    return headers;
  }

  // Every line of both versions appears once, in order, with its number.
  void expect_whole_file(const SideBySide& diff, const std::string& old_text, const std::string& new_text) {
    std::vector<std::string> old_side;
    std::vector<std::string> new_side;
    int added = 0;
    int removed = 0;
    for (const Row& row : diff.rows) {
      // An unchanged row belongs to both versions and passes both tests below; a removed row
      // counts only for the old side and an added one only for the new.
      if (row.kind != kRowAdded) {
        old_side.push_back(row.text);
        // The row is pushed first, so the size is its expected number counted from 1; a skipped,
        // repeated or misplaced row breaks the sequence.
        EXPECT_EQ(row.old_line, static_cast<std::int64_t>(old_side.size())) << row.text;
      } else {
        // A side that lacks the line must not carry a valid line number.
        EXPECT_LT(row.old_line, 1) << row.text;
        ++added;
      }
      if (row.kind != kRowRemoved) {
        new_side.push_back(row.text);
        EXPECT_EQ(row.new_line, static_cast<std::int64_t>(new_side.size())) << row.text;
      } else {
        EXPECT_LT(row.new_line, 1) << row.text;
        ++removed;
      }
    }
    EXPECT_EQ(old_side, lines_of(old_text));
    EXPECT_EQ(new_side, lines_of(new_text));
    EXPECT_EQ(diff.additions, added);
    EXPECT_EQ(diff.deletions, removed);
  }

  std::pair<int, int> numstat(std::vector<std::string> args) {
    args.insert(args.begin(), {"diff", "--numstat"});
    std::istringstream in(git(args));
    // Stays -1 when git prints nothing, a value no real count can equal.
    int additions = -1;
    int deletions = -1;
    in >> additions >> deletions;
    return {additions, deletions};
  }

  // Action and hunk stay plain ints so that tests can pass values outside the valid range.
  int apply(const std::string& relative, int action, int hunk) {
    return vcs().vcs_apply_hunk(abs(relative).c_str(), action, hunk);
  }
};

TEST_F(GitProviderDiff, MatchesGitDiffInBothModes) {
  const std::string committed = numbered_lines();
  const std::string staged = with_two_changes(committed);
  // HEAD, index and worktree get three different texts: two hunks between the first pair and one
  // changed line between the second. A provider that mixed up the modes could not match git in
  // either.
  std::string worktree = staged;
  worktree.replace(worktree.find("line 12\n"), 8, "line 12 unstaged\n");
  write("f.txt", committed);
  commit_all("first");
  write("f.txt", staged);
  git({"add", "f.txt"});
  write("f.txt", worktree);

  const auto unstaged = side_by_side(at("f.txt"), kModeIndexToWorktree);
  ASSERT_TRUE(unstaged.has_value());
  // -U3 fixes the context size, so a configured default cannot change git's hunks.
  EXPECT_EQ(provider_hunks(*unstaged), git_hunks({"-U3", "--", "f.txt"}));
  EXPECT_EQ(std::make_pair(unstaged->additions, unstaged->deletions), numstat({"--", "f.txt"}));
  expect_whole_file(*unstaged, staged, worktree);

  const auto cached = side_by_side(at("f.txt"), kModeHeadToIndex);
  ASSERT_TRUE(cached.has_value());
  // Guards the comparison below from passing on two empty lists.
  ASSERT_EQ(cached->hunks.size(), 2u);
  EXPECT_EQ(provider_hunks(*cached), git_hunks({"--cached", "-U3", "--", "f.txt"}));
  EXPECT_EQ(std::make_pair(cached->additions, cached->deletions), numstat({"--cached", "--", "f.txt"}));
  expect_whole_file(*cached, committed, staged);
  EXPECT_EQ(cached->head_label, git({"rev-parse", "HEAD"}).substr(0, kHeadLabelDigits));
}

TEST_F(GitProviderDiff, MarksTheChangedMiddleOfPairedRows) {
  struct Case {
    const char* before;
    const char* after;
    std::vector<Span> removed;
    std::vector<Span> added;
  };
  // Offsets and lengths count UTF-8 bytes. "x = 1;" and "x = 2;" share 4 bytes in front and one
  // behind, leaving {4,1}. "ä" and "ö" share their first byte, yet the span covers the whole
  // character, {0,2}. In "abc" against "abXc" the removed middle is empty, so that row gets no
  // span.
  const std::vector<Case> cases = {
      {"a+b", "ä+b", {{0, 1}}, {{0, 2}}},
      {"ä+b", "ö+b", {{0, 2}}, {{0, 2}}},         // the shared lead byte is not a boundary
      {"aä", "aĤ", {{1, 2}}, {{1, 2}}},           // nor is the shared last byte
      {"x = 1;", "x = 2;", {{4, 1}}, {{4, 1}}},
      {"abc", "abXc", {}, {{2, 1}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    write("case" + std::to_string(i) + ".txt", std::string("above\n") + cases[i].before + "\nbelow\n");
  }
  commit_all("first");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    write("case" + std::to_string(i) + ".txt", std::string("above\n") + cases[i].after + "\nbelow\n");
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].after);
    const auto diff = side_by_side(at("case" + std::to_string(i) + ".txt"), kModeIndexToWorktree);
    ASSERT_TRUE(diff.has_value());
    // Expected are the unchanged "above", the removed row, the added row and "below"; the fixed
    // indexes that follow need all four.
    ASSERT_EQ(diff->rows.size(), 4u);
    EXPECT_EQ(diff->rows[0].spans, std::vector<Span>{});
    EXPECT_EQ(diff->rows[1].kind, kRowRemoved);
    EXPECT_EQ(diff->rows[1].spans, cases[i].removed);
    EXPECT_EQ(diff->rows[2].kind, kRowAdded);
    EXPECT_EQ(diff->rows[2].spans, cases[i].added);
  }
}

TEST_F(GitProviderDiff, ShowsRowsWithoutLineBreaks) {
  write("crlf.txt", "one\r\ntwo\r\nthree\r\n");
  commit_all("first");
  // Just the middle line changes and the endings stay CRLF, so the outer lines remain unchanged
  // rows.
  write("crlf.txt", "one\r\nTWO\r\nthree\r\n");
  const auto diff = side_by_side(at("crlf.txt"), kModeIndexToWorktree);
  ASSERT_TRUE(diff.has_value());
  std::vector<std::string> texts;
  for (const Row& row : diff->rows) texts.push_back(row.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "TWO", "three"}));
}

TEST_F(GitProviderDiff, ShowsNewFilesAsAllAdded) {
  write("staged.txt", "x\ny\n");
  EXPECT_EQ(vcs().vcs_stage(abs("staged.txt").c_str()), EDITOR_OK);
  write("untracked/new.txt", "z\n");

  // Without any commit the old side is empty, and so is the label that otherwise names HEAD.
  const auto unborn = side_by_side(at("staged.txt"), kModeHeadToIndex);
  ASSERT_TRUE(unborn.has_value());
  expect_whole_file(*unborn, "", "x\ny\n");
  EXPECT_EQ(unborn->head_label, "");
  // An empty side has start 0 and count 0.
  EXPECT_EQ(provider_hunks(*unborn), std::vector<std::string>{"@@ -0,0 +1,2 @@"});

  // The file was never staged and lies in a folder that is itself untracked, yet it must diff as
  // one whole addition.
  const auto untracked = side_by_side(at("untracked/new.txt"), kModeIndexToWorktree);
  ASSERT_TRUE(untracked.has_value());
  expect_whole_file(*untracked, "", "z\n");
}

TEST_F(GitProviderDiff, ShowsAnUnchangedFileWholeAndRefusesBinaryOnes) {
  write("same.txt", "a\nb\n");
  // The length 4 keeps the leading NUL, which is what makes the content binary.
  write("data.bin", std::string("\0\1\2\n", 4));
  commit_all("first");
  write("data.bin", std::string("\0\1\3\n", 4));

  // Worktree, index and HEAD hold the same text, so both modes must give whole-file rows without
  // any hunk.
  for (int mode : {kModeIndexToWorktree, kModeHeadToIndex}) {
    const auto same = side_by_side(at("same.txt"), mode);
    ASSERT_TRUE(same.has_value());
    expect_whole_file(*same, "a\nb\n", "a\nb\n");
    EXPECT_EQ(same->additions + same->deletions, 0);
    EXPECT_TRUE(same->hunks.empty());
  }
  EXPECT_EQ(side_by_side(at("data.bin"), kModeIndexToWorktree).has_value(), false);
  EXPECT_EQ(side_by_side(at("same.txt"), 2).has_value(), false);
  EXPECT_EQ(side_by_side(at("never-existed.txt"), kModeIndexToWorktree).has_value(), false);
}

TEST_F(GitProviderDiff, AppliesOneHunkAtATime) {
  const std::string committed = numbered_lines();
  const std::string changed = with_two_changes(committed);
  write("f.sh", committed);
  ::chmod(at("f.sh").c_str(), 0755);
  commit_all("first");
  write("f.sh", changed);
  // Keeps the original headers, because the hunks are renumbered as they are staged.
  const std::vector<std::string> both = git_hunks({"-U3"});
  ASSERT_EQ(both.size(), 2u);

  // The later hunk goes first on purpose: it leaves the position of hunk 0 unchanged, so the
  // remaining header still equals both[0]. Staging hunk 0 first would move the other's old start
  // from 22 to 24.
  ASSERT_EQ(apply("f.sh", kActionStage, 1), EDITOR_OK);
  EXPECT_EQ(git_hunks({"-U3"}), std::vector<std::string>{both[0]});
  EXPECT_EQ(git_hunks({"--cached", "-U3"}).size(), 1u);

  ASSERT_EQ(apply("f.sh", kActionStage, 0), EDITOR_OK);
  EXPECT_EQ(git({"diff"}), "");
  ASSERT_EQ(apply("f.sh", kActionUnstage, 0), EDITOR_OK);
  EXPECT_EQ(git_hunks({"-U3"}), std::vector<std::string>{both[0]});
  EXPECT_EQ(git_hunks({"--cached", "-U3"}), std::vector<std::string>{"@@ -22,7 +22,7 @@"});

  // Discarding counts in the diff from index to worktree, whose one remaining hunk is number 0.
  // Afterwards the file equals its index copy, with the staged change still in it.
  ASSERT_EQ(apply("f.sh", kActionDiscard, 0), EDITOR_OK);
  EXPECT_EQ(git({"diff"}), "");
  EXPECT_EQ(read("f.sh"), git({"show", ":f.sh"}));
  struct stat info {};
  ASSERT_EQ(::stat(abs("f.sh").c_str(), &info), 0);
  // Discarding writes the file, and the executable bits must survive that; the mask drops the file
  // type bits.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(GitProviderDiff, DiscardsAHunkOfAnotherFileDuringAMerge) {
  write("h.txt", numbered_lines());
  write("c.txt", "base\n");
  commit_all("first");
  git({"checkout", "-q", "-b", "other"});
  write("c.txt", "theirs\n");
  commit_all("theirs");
  git({"checkout", "-q", "main"});
  write("c.txt", "ours\n");
  commit_all("ours");
  // The merge is meant to fail, so it goes through run_git, whose exit code the test can inspect.
  ASSERT_NE(run_git(repo(), {"merge", "-q", "other"}).exit_code, 0);
  // ls-files -u lists unmerged entries; this makes sure that the index really holds a conflict
  // while h.txt is worked on.
  ASSERT_EQ(git({"ls-files", "-u", "--", "c.txt"}).empty(), false);
  const std::string conflicted = read("c.txt");
  write("h.txt", with_two_changes(numbered_lines()));
  const std::vector<std::string> both = git_hunks({"-U3", "--", "h.txt"});
  ASSERT_EQ(both.size(), 2u);
  // The entry's mode, blob id and stage are kept to show later that a discard leaves the index
  // alone.
  const std::string h_entry = git({"ls-files", "-s", "--", "h.txt"});

  ASSERT_EQ(apply("h.txt", kActionDiscard, 0), EDITOR_OK);
  // With the two extra lines gone, the second change starts at 22 on both sides.
  EXPECT_EQ(git_hunks({"-U3", "--", "h.txt"}), std::vector<std::string>{"@@ -22,7 +22,7 @@"});
  std::string second_change_only = numbered_lines();
  second_change_only.replace(second_change_only.find("line 25\n"), 8, "line 25 changed\n");
  EXPECT_EQ(read("h.txt"), second_change_only);
  // The conflicted file's own hunks are refused, and the merge goes on.
  EXPECT_EQ(apply("c.txt", kActionDiscard, 0), EDITOR_ERR_INVALID);
  EXPECT_EQ(read("c.txt"), conflicted);
  EXPECT_EQ(git({"ls-files", "-u", "--", "c.txt"}).empty(), false);
  EXPECT_EQ(git({"ls-files", "-s", "--", "h.txt"}), h_entry);
  // An open conflict in one file must not block staging in another; the last change moves to the
  // index and h.txt has no hunks left.
  ASSERT_EQ(apply("h.txt", kActionStage, 0), EDITOR_OK);
  EXPECT_EQ(git_hunks({"-U3", "--", "h.txt"}), std::vector<std::string>{});
}

TEST_F(GitProviderDiff, RefusesABadHunkOrActionWithoutWriting) {
  write("f.txt", numbered_lines());
  commit_all("first");
  write("f.txt", with_two_changes(numbered_lines()));
  write("new.txt", "new\n");
  // Joins the unstaged diff, the staged diff and the file's bytes, so a write to index or worktree
  // by a refused call would show in the comparison below.
  const std::string before = git({"diff"}) + git({"diff", "--cached"}) + read("f.txt");

  // The file has hunks 0 and 1, so 5 lies past the end and -1 before the start.
  EXPECT_NE(apply("f.txt", kActionStage, 5), EDITOR_OK);
  EXPECT_NE(apply("f.txt", kActionStage, -1), EDITOR_OK);
  EXPECT_NE(apply("f.txt", kActionUnstage, 0), EDITOR_OK);  // nothing staged
  EXPECT_NE(apply("f.txt", 3, 0), EDITOR_OK);
  // No index version exists to go back to, so the file must keep its content. git diff does not
  // list untracked files, which is why its bytes are checked separately.
  EXPECT_NE(apply("new.txt", kActionDiscard, 0), EDITOR_OK);
  EXPECT_EQ(git({"diff"}) + git({"diff", "--cached"}) + read("f.txt"), before);
  EXPECT_EQ(read("new.txt"), "new\n");

  // An untracked file's one hunk is the whole file.
  EXPECT_EQ(apply("new.txt", kActionStage, 0), EDITOR_OK);
  EXPECT_EQ(git({"diff", "--cached", "--name-status"}), "A\tnew.txt\n");
}

}  // namespace
}  // namespace git_provider_test
