/*
 * Builds small folder trees on disk, runs scan_tree over them and compares the returned table with
 * exact expected lists. Most tests go through scan(), which supplies a progress counter and a
 * cancel flag that stays false; the tests about counting and cancelling call scan_tree themselves
 * to keep hold of both. A finished table can be handed back as the previous one, which is how
 * verdicts and change reports are checked. The last test skips the disk and feeds hand-made
 * listings to build_table. Expected lists depend on order: folders by path, then files by name
 * within their folder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "FilesTestSupport.h"
#include "editor/files/ScanTree.h"
#include "editor/util/UnixTime.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using test::listed_files;
using test::TempFolder;
using Strings = std::vector<std::string>;

// Owns the progress counter and a flag nobody sets, so a cancelled status can't come from here.
// Leaving `previous` null makes it a first scan, with nothing to compare against or carry over.
ScanResult scan(const fs::path& root, const RootRules& rules = default_root_rules(),
                const FileTable* previous = nullptr, unsigned threads = 0) {
  ScanProgress progress;
  std::atomic<bool> cancel{false};
  return scan_tree(root, rules, previous, threads, progress, cancel);
}

TEST(ScanTree, WorkerThreadsFollowProcessorCount) {
  // The pairs fit four fifths of the processors, rounded down and held between 1 and 12: 4 gives
  // 3.2 and so 3, 14 gives 11.2 and so 11, 15 gives exactly 12, and 64 is capped. A count of 0
  // still yields one worker.
  const std::pair<unsigned, unsigned> cases[] = {{0, 1},  {1, 1},  {2, 1},  {3, 2},  {4, 3},
                                                 {8, 6},  {10, 8}, {14, 11}, {15, 12}, {64, 12}};
  for (const auto& [processors, threads] : cases) {
    EXPECT_EQ(worker_threads_for(processors), threads) << processors << " processors";
  }
  EXPECT_GE(default_worker_threads(), 1u);
}

TEST(ScanTree, EmptyRootGivesTheRootFolderOnly) {
  TempFolder temp;
  const ScanResult r = scan(temp.path());
  ASSERT_EQ(r.status, kScanDone) << r.error;
  ASSERT_TRUE(r.table.has_value());
  // Without a previous table a scan counts as changed, even when it found no files.
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.table->dir_count(), 1u);
  EXPECT_EQ(r.table->file_count(), 0u);
  // The root sits at index 0, has an empty name and is its own parent, so a walk up the parents
  // has to stop at index 0; no special value marks the top.
  EXPECT_EQ(r.table->data().dir_parent[0], 0u);
  EXPECT_EQ(r.table->data().dir_name_length[0], 0u);
  EXPECT_EQ(r.table->root(), temp.path());
}

TEST(ScanTree, ListsFilesAndLinksToFilesOnly) {
  TempFolder temp;
  temp.write("target.txt", "twelve bytes");
  temp.write(".hidden");
  temp.mkdir("real/.dot");
  temp.write("real/.dot/in");
  // Three kinds of link: to a file, which is listed under the link's name; to a folder, which is
  // neither listed nor entered; and to nothing, which is left out.
  fs::create_symlink(temp.path() / "target.txt", temp.path() / "link.txt");
  fs::create_directory_symlink(temp.path() / "real", temp.path() / "linkdir");
  fs::create_symlink(temp.path() / "missing", temp.path() / "broken");
  ASSERT_EQ(::mkfifo((temp.path() / "pipe").c_str(), 0600), 0);
  // Binding the socket below creates a name in the folder that is neither a file nor a directory,
  // as mkfifo did for the pipe. Neither name may show up in the results.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (temp.path() / "sock").string();
  // Strictly less, because strcpy also writes the terminating zero byte into sun_path. A long
  // temporary path stops the test here before the copy.
  ASSERT_LT(sock_path.size(), sizeof(addr.sun_path));
  std::strcpy(addr.sun_path, sock_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

  ScanProgress progress;
  std::atomic<bool> cancel{false};
  const ScanResult r = scan_tree(temp.path(), default_root_rules(), nullptr, 0, progress, cancel);
  ::close(sock);
  ASSERT_EQ(r.status, kScanDone) << r.error;
  // The root's files come before those of its subfolders, and names sort by byte value, so
  // link.txt has index 1 and target.txt index 2. The checks on `d` below use these positions.
  EXPECT_EQ(listed_files(*r.table), (Strings{".hidden", "link.txt", "target.txt", "real/.dot/in"}));
  EXPECT_EQ(r.table->dir_paths(), (Strings{"", "real", "real/.dot"}));
  EXPECT_EQ(progress.files.load(), 4u);
  const FileTableData& d = r.table->data();
  // Index 1 is the link, yet its size is the 12 bytes of "twelve bytes" and its time is the
  // target's: a link is described by the file it leads to.
  EXPECT_EQ(d.file_size[1], 12);
  EXPECT_EQ(d.file_mtime[1], *mtime_unix_ns(temp.path() / "target.txt"));
  EXPECT_EQ(d.file_mtime[1], d.file_mtime[2]);
}

TEST(ScanTree, LeavesOutExcludedFoldersAndIndexFilesWhateverTheRules) {
  TempFolder temp;
  for (const char* file :
       {"keep.c", ".gitignore", ".git/config", "node_modules/m.js", "a/build/out.o", "a/src/x.c",
        "t.kivftab", ".t.kivftab.3.tmp", "x.kivcidx/seg", "a/y.kivcidx", ".kiv/index-report.txt",
        ".kiv/.index-report.txt.5.tmp", ".kiv/notes.txt", "a/index-report.txt"}) {
    temp.write(file);
  }
  fs::create_directories(temp.path() / ".git/info");
  // Gives the .gitignore a rule against C files. The first two scans still list keep.c and
  // a/src/x.c, so the rule counts only once use_gitignore is on.
  temp.write(".gitignore", "*.c\n");

  const ScanResult by_default = scan(temp.path());
  ASSERT_EQ(by_default.status, kScanDone) << by_default.error;
  // The index files are gone wherever they lie, but the report is left out by its place as well as
  // its name: .kiv/index-report.txt is dropped while a/index-report.txt stays. Other files in
  // .kiv, such as notes.txt, are kept.
  EXPECT_EQ(listed_files(*by_default.table),
            (Strings{".gitignore", "keep.c", ".kiv/notes.txt", "a/index-report.txt", "a/src/x.c"}));

  // With no excludes, build and node_modules come back. The .git folder and the index files stay
  // out, so their absence can't come from the default excludes.
  const RootRules nothing_excluded;
  const ScanResult open = scan(temp.path(), nothing_excluded);
  ASSERT_EQ(open.status, kScanDone) << open.error;
  EXPECT_EQ(listed_files(*open.table),
            (Strings{".gitignore", "keep.c", ".kiv/notes.txt", "a/index-report.txt", "a/build/out.o",
                     "a/src/x.c", "node_modules/m.js"}));

  RulesConfig config;
  config.use_gitignore = true;
  // Copies the default excludes in, so this scan differs from the first one only by reading
  // .gitignore. That alone removes keep.c and a/src/x.c.
  config.excludes.assign(kDefaultExcludes.begin(), kDefaultExcludes.end());
  const ScanResult with_gitignore = scan(temp.path(), RootRules(config));
  ASSERT_EQ(with_gitignore.status, kScanDone) << with_gitignore.error;
  EXPECT_EQ(listed_files(*with_gitignore.table),
            (Strings{".gitignore", ".kiv/notes.txt", "a/index-report.txt"}));
}

TEST(ScanTree, IgnoreFilesFoldCaseOnlyWhereTheVolumeFolds) {
  TempFolder temp;
  struct Case {
    const char* what;
    std::string gitignore;
    std::string info_exclude;
    std::vector<std::string> excludes;
    bool folding_volume;
    Strings listed;
  };
  // "*.s" in an ignore file drops a.s but keeps b.S and c.S, whereas the same pattern among the
  // rules' own excludes drops all three. On a folding volume the ignore file behaves like the
  // excludes, leaving only the two names of the ignore file itself.
  const Case cases[] = {
      {".gitignore", "*.s\n", "", {}, false, {".gitignore", "b.S", "sub/c.S"}},
      {".git/info/exclude", "", "*.s\n", {}, false, {"b.S", "sub/c.S"}},
      {"the rules' own excludes", "", "", {"*.s"}, false, {}},
      {".gitignore on a folding volume", "*.s\n", "", {}, true, {".GITIGNORE", ".gitignore"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A numbered folder per case keeps one case's ignore files and hard link out of the next scan.
    const std::string root = std::to_string(i) + "/";
    for (const char* file : {"a.s", "b.S", "sub/c.S"}) temp.write(root + file);
    temp.mkdir(root + ".git/info");
    if (!c.gitignore.empty()) temp.write(root + ".gitignore", c.gitignore);
    if (!c.info_exclude.empty()) temp.write(root + ".git/info/exclude", c.info_exclude);
    // A second name for the same file is what a volume that folds names shows.
    if (c.folding_volume) fs::create_hard_link(temp.path() / root / ".gitignore", temp.path() / root / ".GITIGNORE");
    RulesConfig config;
    config.use_gitignore = true;
    config.excludes = c.excludes;
    const ScanResult r = scan(temp.path() / root, RootRules(config));
    ASSERT_EQ(r.status, kScanDone) << r.error;
    EXPECT_EQ(listed_files(*r.table), c.listed) << c.what;
  }
}

TEST(ScanTree, NeverListsAGitFolderEvenWhenIgnoreFilesReincludeIt) {
  TempFolder temp;
  // Makes two real repositories, one inside the other, so there is a .git folder at the root and
  // another one level down.
  if (!test::run_git(temp.path(), "init -q") || !test::run_git(temp.path(), "init -q nested")) {
    GTEST_SKIP() << "git is not installed";
  }
  // The first pattern ignores names that start with a dot; the second takes back those starting
  // with .git, which matches the .git folders as well as .gitignore. The folders must stay out all
  // the same, while .hidden remains ignored.
  temp.write(".gitignore", ".*\n!.git*\n");
  temp.write(".hidden");
  temp.write("nested/x.c");
  temp.write("wt/.git", "gitdir: ../.git/worktrees/wt\n");  // a worktree's pointer file
  RulesConfig config;
  config.use_gitignore = true;
  const ScanResult with_gitignore = scan(temp.path(), RootRules(config));
  ASSERT_EQ(with_gitignore.status, kScanDone) << with_gitignore.error;
  // wt/.git is listed because it is a plain file. Only a folder of that name is held back.
  EXPECT_EQ(listed_files(*with_gitignore.table), (Strings{".gitignore", "nested/x.c", "wt/.git"}));
  EXPECT_EQ(with_gitignore.table->dir_paths(), (Strings{"", "nested", "wt"}));

  const ScanResult no_rules = scan(temp.path(), RootRules());
  ASSERT_EQ(no_rules.status, kScanDone) << no_rules.error;
  EXPECT_EQ(listed_files(*no_rules.table), (Strings{".gitignore", ".hidden", "nested/x.c", "wt/.git"}));
}

TEST(ScanTree, OrdersFoldersByPathAndFilesByName) {
  TempFolder temp;
  for (const char* file : {"a0/z", "a/b/y", "a/b/x", "a-b/w", "a/v", "Z", "B", "c"}) temp.write(file);
  // Three workers may finish folders in any order, so the sorted result has to come from the
  // table's own ordering.
  const ScanResult r = scan(temp.path(), default_root_rules(), nullptr, 3);
  ASSERT_EQ(r.status, kScanDone) << r.error;
  // Whole paths compare byte by byte: '-' is below '/', and '/' is below '0'. That puts a-b
  // between a and its child a/b, so a folder's children need not follow it directly.
  EXPECT_EQ(r.table->dir_paths(), (Strings{"", "a", "a-b", "a/b", "a0"}));
  // One string holds all names, folder by folder: the folder's own last name, then its sorted
  // files. The root's name is empty, so its part is just "BZc", and a/b contributes "b", "x", "y".
  // The literals are split at the folders.
  EXPECT_EQ(r.table->data().names, "BZc" "av" "a-bw" "bxy" "a0z");
  // Entries are indexes in the same order. Only a/b, at index 3, has a parent other than the root:
  // index 1, which is a.
  EXPECT_EQ(r.table->data().dir_parent, (std::vector<std::uint32_t>{0, 0, 0, 1, 0}));
}

TEST(ScanTree, UnlistableRootFailsWithItsText) {
  TempFolder temp;
  temp.write("plain");
  // A missing path and a plain file give the same text, so a caller can't tell them apart by it.
  for (const fs::path& root : {temp.path() / "missing", temp.path() / "plain"}) {
    const ScanResult r = scan(root);
    EXPECT_EQ(r.status, kScanFailed) << root;
    EXPECT_EQ(r.error, "the folder cannot be listed") << root;
    EXPECT_FALSE(r.table.has_value());
    EXPECT_TRUE(r.changed);
  }
}

TEST(ScanTree, RescanCarriesVerdictsAndReportsChanges) {
  TempFolder temp;
  for (const char* file : {"a.txt", "b.bin", "d/c.txt", "d/e/f.txt"}) temp.write(file);
  const ScanResult first = scan(temp.path());
  ASSERT_EQ(first.status, kScanDone) << first.error;
  const FileTable& table = *first.table;
  for (std::size_t j = 0; j < table.file_count(); ++j) {
    // The files are a.txt, b.bin, d/c.txt and d/e/f.txt in that order, so index 1 is b.bin.
    // Verdicts can be set through a const table.
    table.set_verdict(j, j == 1 ? FileVerdict::Binary : FileVerdict::Text);
  }

  const ScanResult same = scan(temp.path(), default_root_rules(), &table);
  ASSERT_EQ(same.status, kScanDone);
  EXPECT_FALSE(same.changed);
  for (std::size_t j = 0; j < table.file_count(); ++j) {
    EXPECT_EQ(same.table->verdict(j), table.verdict(j)) << j;
  }
  // Verdicts taken over from the previous table don't count as learned by the new one.
  EXPECT_EQ(same.table->verdicts_learned(), 0u);

  const fs::path touched = temp.path() / "d/c.txt";
  // Moves the time backwards with the contents untouched. Any difference in time has to count as a
  // change, not just a newer one, and the file at index 2 must lose its verdict while the other
  // three keep theirs.
  fs::last_write_time(touched, fs::last_write_time(touched) - std::chrono::hours(1));
  const ScanResult after_touch = scan(temp.path(), default_root_rules(), &table);
  ASSERT_EQ(after_touch.status, kScanDone);
  EXPECT_TRUE(after_touch.changed);
  const FileVerdict expected[] = {FileVerdict::Text, FileVerdict::Binary, FileVerdict::Unknown,
                                  FileVerdict::Text};
  for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(after_touch.table->verdict(j), expected[j]) << j;

  temp.mkdir("d/new");
  // Compares against the table made after the touch, so the moved time is no longer a difference.
  // The new empty folder is enough to report a change, although no file was added.
  EXPECT_TRUE(scan(temp.path(), default_root_rules(), &*after_touch.table).changed);
}

TEST(ScanTree, OneThreadGivesTheSameTable) {
  TempFolder temp;
  // The remainders by 7 and 3 spread 40 files over 21 inner folders in 7 outer ones, enough for
  // eight workers to finish out of order.
  for (int i = 0; i < 40; ++i) temp.write("d" + std::to_string(i % 7) + "/s" + std::to_string(i % 3) + "/f" + std::to_string(i));
  const ScanResult many = scan(temp.path(), default_root_rules(), nullptr, 8);
  const ScanResult one = scan(temp.path(), default_root_rules(), nullptr, 1);
  ASSERT_EQ(one.status, kScanDone);
  EXPECT_EQ(one.table->dir_paths(), many.table->dir_paths());
  EXPECT_EQ(listed_files(*one.table), listed_files(*many.table));
  EXPECT_EQ(one.table->file_count(), 40u);
}

TEST(ScanTree, CancelStopsTheWalkPromptly) {
  TempFolder temp;
  {
    ScanProgress progress;
    std::atomic<bool> cancel{true};
    const ScanResult r = scan_tree(temp.path(), default_root_rules(), nullptr, 4, progress, cancel);
    EXPECT_EQ(r.status, kScanCancelled);
    // Being cancelled is not a failure: there is no table, but no error text either.
    EXPECT_TRUE(r.error.empty());
    EXPECT_FALSE(r.table.has_value());
  }
  // The root's one file is counted as soon as the root is listed; the
  // canceller then stops a walk that still has its folders to do.
  temp.write("first");
  for (int i = 0; i < 200; ++i) temp.mkdir("d" + std::to_string(i % 10) + "/s" + std::to_string(i));
  for (int attempt = 0; attempt < 5; ++attempt) {
    ScanProgress progress;
    std::atomic<bool> cancel{false};
    std::atomic<std::int64_t> cancelled_at{0};
    std::thread canceller([&] {
      while (progress.files.load() == 0) std::this_thread::yield();
      // The time is stored before the flag is set, so a walk that saw the flag always has a valid
      // start for its latency.
      cancelled_at = std::chrono::steady_clock::now().time_since_epoch().count();
      cancel = true;
    });
    const ScanResult r = scan_tree(temp.path(), default_root_rules(), nullptr, 4, progress, cancel);
    const auto returned_at = std::chrono::steady_clock::now().time_since_epoch().count();
    // Must come before the `continue` below, since destroying a thread that was not joined ends
    // the process. It also completes the write of cancelled_at before that is read.
    canceller.join();
    if (r.status == kScanDone) continue;  // the walk won the race; try again
    EXPECT_EQ(r.status, kScanCancelled);
    EXPECT_FALSE(r.table.has_value());
    const auto latency = std::chrono::steady_clock::duration(returned_at - cancelled_at.load());
    // Idle workers wake every 50 ms; the bound leaves room for a loaded machine.
    EXPECT_LT(latency, std::chrono::milliseconds(250))
        << std::chrono::duration_cast<std::chrono::milliseconds>(latency).count() << " ms";
    return;
  }
  FAIL() << "every walk finished before its cancel flag was set";
}

// Scans a tree holding a folder without read permission as an unprivileged
// user; root reads every folder, so a root process drops privileges in a child.
TEST(ScanTree, UnreadableFolderIsListedEmpty) {
  TempFolder temp;
  temp.write("open/a");
  temp.write("closed/b");
  temp.write("closed/inner/c");
  // The unprivileged user must be able to walk everything but "closed",
  // whatever the umask made of the folders.
  const auto walkable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(temp.path(), walkable);
  fs::permissions(temp.path() / "open", walkable);
  fs::permissions(temp.path() / "closed", fs::perms::none);
  // Reports by number rather than through test macros, because a failure recorded in a forked
  // child would never reach the parent. Only an exit status crosses over.
  auto check = [&]() -> int {
    const ScanResult r = scan(temp.path());
    if (r.status != kScanDone) return 10;
    // The closed folder itself stays in the table and the scan still succeeds, but closed/inner is
    // unknown to it because its parent could not be read.
    if (r.table->dir_paths() != Strings{"", "closed", "open"}) return 11;
    if (listed_files(*r.table) != Strings{"open/a"}) return 12;
    return 0;
  };
  if (::geteuid() != 0) {
    EXPECT_EQ(check(), 0);
    return;
  }
  // Differs from the results of check(), so a child that could not change user is skipped and not
  // taken for a failure.
  constexpr int kCannotDrop = 77;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on both paths, so it neither goes on with the other tests nor
  // runs the destructor that belongs to the parent's `temp`.
  if (child == 0) {
    // The group goes first: once the user id is dropped, the process no longer has the right to
    // change its group.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
      ::_exit(kCannotDrop);
    }
    ::_exit(check());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotDrop) GTEST_SKIP() << "cannot drop to user 65534";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: scan failed, 11: wrong folders, 12: wrong files";
}

TEST(BuildTable, RejectsInconsistentListings) {
  // The number of verdicts is given apart from the files so that a listing can be made to disagree
  // with itself.
  auto listing = [](std::string rel, Strings files, std::size_t verdicts) {
    detail::Listing l;
    l.rel_path = std::move(rel);
    for (const std::string& f : files) detail::push_file(l, f, 1, 1);
    l.verdict.assign(verdicts, 0);
    return l;
  };
  struct Case {
    const char* what;
    std::vector<detail::Listing> listings;
    const char* error;
  };
  std::vector<Case> cases;
  cases.push_back({"verdicts of another length", {listing("", {"a", "b"}, 1)},
                   "a listing's verdicts do not match its files"});
  // The folder x itself has no listing, so x/y has nothing to hang from even though the root is
  // there.
  cases.push_back({"a folder without its parent", {listing("", {}, 0), listing("x/y", {}, 0)},
                   "a directory's parent is missing"});
  cases.push_back({"no root", {listing("x", {}, 0)}, "a directory's parent is missing"});
  cases.push_back({"an unstorable file name", {listing("", {"a\xFF"}, 0)},
                   "the folder holds a name the table cannot store"});
  cases.push_back({"no listing at all", {}, "the folder holds a name the table cannot store"});
  for (Case& c : cases) {
    const detail::Built built = detail::build_table(std::move(c.listings), nullptr);
    EXPECT_FALSE(built.table.has_value()) << c.what;
    EXPECT_EQ(built.error, c.error) << c.what;
  }
  std::vector<detail::Listing> with_verdicts;
  with_verdicts.push_back(listing("", {"b", "a"}, 2));
  // Listing order is b, a, so b has 2 and a has 1. Sorting by name must move the verdicts along
  // with their files, giving "ab" with {1, 2}.
  with_verdicts[0].verdict = {2, 1};
  const detail::Built built = detail::build_table(std::move(with_verdicts), nullptr);
  ASSERT_TRUE(built.table.has_value()) << built.error;
  EXPECT_EQ(built.table->names, "ab");
  EXPECT_EQ(built.table->file_verdict, (std::vector<std::uint8_t>{1, 2}));
}

}  // namespace
}  // namespace editor
