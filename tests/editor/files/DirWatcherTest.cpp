/*
 * Checks which file system changes reach a callback, in what batches, and what is reported when
 * watching breaks down. Most tests start a DirWatcher on a temporary folder, change the disk and
 * wait on a Collector, which stores the batches arriving on the watcher's thread. To show that
 * something is not reported, a marker file is written last and awaited, and then all stored
 * batches are searched. Objects used by a callback are declared before the watcher, so they are
 * destroyed after it. The tests of limits and overflow depend on kernel settings and skip where
 * those do not fit.
 */
#include "editor/files/DirWatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <sched.h>
#include <sys/wait.h>
#include <fstream>
#include <mutex>
#include <thread>

#include "FilesTestSupport.h"

namespace editor {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;

std::shared_ptr<const RootRules> rules_with(bool use_gitignore) {
  RulesConfig config;
  // The default excludes are needed here because a plain RulesConfig is filled by the caller;
  // NeverWatchesBelowAGitFolder leaves them out on purpose.
  config.excludes.assign(kDefaultExcludes.begin(), kDefaultExcludes.end());
  config.use_gitignore = use_gitignore;
  return std::make_shared<const RootRules>(std::move(config));
}

TEST(IsReportedChange, FiltersByAncestorsIndexFilesAndTableFiles) {
  const auto plain = rules_with(false);
  const auto gitignore = rules_with(true);
  const struct {
    std::string path;
    // The expected answers for rules that do not read ignore files and for rules that do.
    bool plain, gitignore;
  } cases[] = {
      {"", false, false},
      {"src/main.cpp", true, true},
      {".git/info/exclude", false, true},
      {".git/HEAD", false, false},
      {"node_modules/pkg/index.js", false, false},
      {"node_modules", true, true},  // the last segment is the receiver's to judge
      {"sub/build/out.o", false, false},
      {"root.kivftab", false, false},
      {"sub/.root.kivftab.12.tmp", false, false},
      {"project.kivcidx/manifest", false, false},
      {"a.kivcidx", false, false},
      {".kiv/index-report.txt", false, false},
      {".kiv/.index-report.txt.3.tmp", false, false},
      {"other/index-report.txt", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_reported_change(c.path, *plain), c.plain) << c.path;
    EXPECT_EQ(is_reported_change(c.path, *gitignore), c.gitignore) << c.path << " (reading ignore files)";
  }
  // Without rules the answer is that of rules which do not read ignore files.
  EXPECT_FALSE(is_reported_change(".git/info/exclude"));
  EXPECT_TRUE(is_reported_change("notes.txt"));
}

// Collects batches from the watcher's thread.
class Collector {
 public:
  // The callback keeps a pointer to this collector, so the collector has to outlive the watcher.
  DirWatcher::Callback callback() {
    return [this](DirWatcher::Batch batch) {
      std::lock_guard lock(mutex_);
      batches_.push_back(std::move(batch));
      changed_.notify_all();
    };
  }
  // Waits until some batch satisfies `pred`; true when one did in time.
  template <typename Pred>
  bool wait_for(Pred pred, std::chrono::milliseconds limit = 3s) {
    // Batches are kept for good and all of them are searched on each wake-up, so one that came
    // before the call counts as well. A path seen earlier in a test therefore satisfies a later
    // wait at once.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return std::any_of(batches_.begin(), batches_.end(), pred); });
  }
  bool wait_for_path(const std::string& path) {
    return wait_for([&](const DirWatcher::Batch& b) {
      return std::find(b.paths.begin(), b.paths.end(), path) != b.paths.end();
    });
  }
  // Returns a copy, so a test can loop over it while the watcher's thread goes on adding batches.
  std::vector<DirWatcher::Batch> batches() {
    std::lock_guard lock(mutex_);
    return batches_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<DirWatcher::Batch> batches_;
};

// inotify watches held by this process, from /proc/self/fdinfo.
int inotify_watch_count() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fdinfo");
  // -1 means the count could not be taken.
  if (!dir) return -1;
  while (const dirent* entry = ::readdir(dir)) {
    std::ifstream info(std::string("/proc/self/fdinfo/") + entry->d_name);
    // Each watch has its own line starting with "inotify wd:", and rfind with position 0 tests
    // only the start of the line. Other descriptors may hold watches too, so tests compare counts
    // before and after.
    for (std::string line; std::getline(info, line);) count += line.rfind("inotify wd:", 0) == 0;
  }
  ::closedir(dir);
  return count;
}

TEST(DirWatcher, StartFailsOnAMissingFolder) {
  std::string error;
  EXPECT_EQ(DirWatcher::start("/nonexistent/kiv/folder", rules_with(false), [](DirWatcher::Batch) {}, &error),
            nullptr);
  EXPECT_EQ(error, "realpath failed");
  // Neither the rules nor the error text are needed to get a plain null back for a missing folder.
  EXPECT_EQ(DirWatcher::start("/nonexistent/kiv/folder", nullptr, [](DirWatcher::Batch) {}, nullptr), nullptr);
}

TEST(DirWatcher, ReportsACreatedFileAsCreated) {
  TempFolder root;
  Collector collector;
  std::string error;
  auto watcher = DirWatcher::start(root.path().string(), rules_with(false), collector.callback(), &error);
  ASSERT_NE(watcher, nullptr) << error;
  root.write("new.txt");
  ASSERT_TRUE(collector.wait_for_path("new.txt"));
  const auto batches = collector.batches();
  // Being in `paths` only says that something changed; a new file must also appear among the
  // created or moved ones.
  const bool created = std::any_of(batches.begin(), batches.end(), [](const DirWatcher::Batch& b) {
    return std::find(b.created_or_moved.begin(), b.created_or_moved.end(), "new.txt") != b.created_or_moved.end();
  });
  EXPECT_TRUE(created);
}

TEST(DirWatcher, SkipsGitInternalsAndIndexFiles) {
  TempFolder root;
  root.mkdir(".git/info");
  root.mkdir(".kiv");
  Collector collector;
  auto watcher = DirWatcher::start(root.path().string(), rules_with(true), collector.callback(), nullptr);
  ASSERT_NE(watcher, nullptr);
  root.write(".git/HEAD");
  root.write("root.kivftab");
  root.write(".kiv/index-report.txt");
  root.write(".git/info/exclude", "*.log\n");
  // Written last: inotify delivers events in order, so once the marker arrives, the events of the
  // earlier writes have been read too.
  root.write("marker.txt");
  ASSERT_TRUE(collector.wait_for_path("marker.txt"));
  ASSERT_TRUE(collector.wait_for_path(".git/info/exclude"));
  for (const auto& batch : collector.batches()) {
    for (const auto& path : batch.paths) {
      // ".kiv" itself may be reported, since filtering goes by the folders above a path, but
      // nothing inside it may.
      EXPECT_TRUE(path == "marker.txt" || path == ".git/info/exclude" || path == ".kiv") << path;
    }
  }
}

TEST(DirWatcher, WatchesFoldersMadeAfterTheStartButNotExcludedOnes) {
  TempFolder root;
  root.mkdir("src/lib");
  root.mkdir("node_modules/pkg/deep");
  root.mkdir(".git/objects");
  const int before = inotify_watch_count();
  Collector collector;
  auto watcher = DirWatcher::start(root.path().string(), rules_with(false), collector.callback(), nullptr);
  ASSERT_NE(watcher, nullptr);
  EXPECT_EQ(inotify_watch_count() - before, 3) << "the root, src and src/lib only";

  root.mkdir("later");
  // Waiting for the folder first means that inside.txt is written once the watcher knows about it.
  ASSERT_TRUE(collector.wait_for_path("later"));
  root.write("later/inside.txt");
  EXPECT_TRUE(collector.wait_for_path("later/inside.txt"));
  root.write("node_modules/pkg/deep/x.js");
  root.write("marker");
  ASSERT_TRUE(collector.wait_for_path("marker"));
  for (const auto& batch : collector.batches()) {
    // The trailing slash matters: node_modules itself may be reported, only paths below it may
    // not.
    for (const auto& path : batch.paths) EXPECT_EQ(path.find("node_modules/"), std::string::npos) << path;
  }
}

TEST(DirWatcher, NeverWatchesBelowAGitFolder) {
  TempFolder root;
  root.mkdir(".git/objects/ab");
  root.mkdir(".git/info");
  root.mkdir("src");
  root.mkdir("nested/.git/objects");
  root.mkdir("nested/.git/info");
  RulesConfig config;  // no ".git/" exclude of its own
  // Reading ignore files is what earns .git/info at the root a watch, because its exclude file
  // matters then. The nested .git/info gets none.
  config.use_gitignore = true;
  const int before = inotify_watch_count();
  Collector collector;
  auto watcher = DirWatcher::start(root.path().string(), std::make_shared<const RootRules>(config),
                                   collector.callback(), nullptr);
  ASSERT_NE(watcher, nullptr);
  EXPECT_EQ(inotify_watch_count() - before, 4) << "the root, src, nested and the root's .git/info only";

  // Two more folders appear below "later", but only "later" itself adds a watch, so the count goes
  // from 4 to 5.
  root.mkdir("later/.git/objects");
  root.write("marker");
  ASSERT_TRUE(collector.wait_for_path("marker"));
  EXPECT_EQ(inotify_watch_count() - before, 5) << "and the new folder, not its .git";
}

TEST(DirWatcher, ReportsPathsRelativeToALinkedRootsTarget) {
  TempFolder base;
  base.mkdir("target");
  std::filesystem::create_directory_symlink(base.path() / "target", base.path() / "link");
  Collector collector;
  // The start path is the link, while the file below is written through the target. The reported
  // path is relative to the resolved folder, with neither "link" nor "target" in it.
  auto watcher = DirWatcher::start((base.path() / "link").string(), rules_with(false), collector.callback(), nullptr);
  ASSERT_NE(watcher, nullptr);
  base.write("target/a.txt");
  EXPECT_TRUE(collector.wait_for_path("a.txt"));
}

TEST(DirWatcher, LosingTheRootAsksForARescanAndReportsTheWatchFailed) {
  const struct {
    const char* what;
    void (*lose)(const std::filesystem::path& root);
  } cases[] = {
      {"moved", [](const std::filesystem::path& root) { std::filesystem::rename(root, root.string() + "-moved"); }},
      {"deleted", [](const std::filesystem::path& root) { std::filesystem::remove_all(root); }},
  };
  for (const auto& c : cases) {
    TempFolder base;
    // The watched root sits inside the temporary folder, so it can be renamed or deleted while its
    // parent stays.
    base.mkdir("root");
    Collector collector;
    auto watcher =
        DirWatcher::start((base.path() / "root").string(), rules_with(false), collector.callback(), nullptr);
    ASSERT_NE(watcher, nullptr);
    c.lose(base.path() / "root");
    // Both flags must be set in one batch; two batches with one flag each do not satisfy this.
    EXPECT_TRUE(collector.wait_for([](const DirWatcher::Batch& b) { return b.rescan && b.watch_failed; })) << c.what;
  }
}

// Runs `check` in a child process whose inotify watches are limited to
// `limit`: the child enters a user namespace of its own, where the limit
// binds nobody else. The child's exit code: the check's (0 passed), or
// kNoWatchLimit when the limit could not be set.
constexpr int kNoWatchLimit = 77;

int with_watch_limit(int limit, int (*check)()) {
  // The child has a single thread, which unshare requires for a new user namespace.
  const pid_t child = ::fork();
  if (child < 0) return kNoWatchLimit;
  if (child == 0) {
    // The id must be read before unshare, because inside the new namespace it has no mapping yet.
    const std::string uid_map = "0 " + std::to_string(::geteuid()) + " 1";
    if (::unshare(CLONE_NEWUSER) != 0) ::_exit(kNoWatchLimit);
    // The temporary stream is closed at the end of this statement, so the mapping is in force
    // before the limit is written.
    std::ofstream(std::string("/proc/self/uid_map")) << uid_map;
    std::ofstream limit_file("/proc/sys/user/max_inotify_watches");
    limit_file << limit;
    // Closing flushes the write, so a refusal by the kernel shows in the stream state checked
    // below.
    limit_file.close();
    long set = 0;
    std::ifstream("/proc/sys/user/max_inotify_watches") >> set;
    // The limit is read back, because a check running under a different limit would give a
    // meaningless result. _exit leaves without running the parent's test framework and exit
    // handlers in the child.
    if (!limit_file || set != limit) ::_exit(kNoWatchLimit);
    ::_exit(check());
  }
  int status = 0;
  // -1 covers a child ended by a signal, so a crash is not mistaken for a pass.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(DirWatcher, RunningOutOfWatchesReportsTheWatchFailed) {
  // At the start: the root and two of its four folders get watches.
  const int at_start = with_watch_limit(3, [] {
    // A failed expectation in the child would not reach the parent's results, so each outcome is
    // returned as a small number distinct from kNoWatchLimit.
    TempFolder root;
    for (const char* folder : {"a", "b", "c", "d"}) root.mkdir(folder);
    Collector collector;
    auto watcher = DirWatcher::start(root.path().string(), rules_with(false), collector.callback(), nullptr);
    if (!watcher) return 1;
    // Nothing changed on disk, so the batch must carry the flag alone, without paths or a rescan.
    const bool reported = collector.wait_for(
        [](const DirWatcher::Batch& b) { return b.watch_failed && !b.rescan && b.paths.empty(); });
    return reported ? 0 : 2;
  });
  if (at_start == kNoWatchLimit) GTEST_SKIP() << "no user namespace with its own inotify watch limit";
  EXPECT_EQ(at_start, 0) << "1: the watcher did not start, 2: no batch with only the flag";

  // Later: the second new folder finds no watch left.
  const int later = with_watch_limit(3, [] {
    TempFolder root;
    root.mkdir("a");
    Collector collector;
    auto watcher = DirWatcher::start(root.path().string(), rules_with(false), collector.callback(), nullptr);
    if (!watcher) return 1;
    root.write("first.txt");
    if (!collector.wait_for_path("first.txt")) return 2;
    // The root and "a" use two of the three watches, so no failure may be reported yet. "b" then
    // takes the third and "c" is refused.
    if (!collector.batches().empty() && collector.batches().front().watch_failed) return 3;
    root.mkdir("b");
    root.mkdir("c");
    // Unlike a shortage at the start, a refusal while running also asks for a rescan.
    return collector.wait_for([](const DirWatcher::Batch& b) { return b.watch_failed && b.rescan; }) ? 0 : 4;
  });
  EXPECT_EQ(later, 0) << "1: the watcher did not start, 2: no change seen, 3: a failure reported at the start, "
                         "4: the refused watch not reported";
}

TEST(DirWatcher, ABurstOfWritesArrivesInAFewBatches) {
  TempFolder root;
  Collector collector;
  auto watcher = DirWatcher::start(root.path().string(), rules_with(false), collector.callback(), nullptr);
  ASSERT_NE(watcher, nullptr);
  {
    std::ofstream out(root.path() / "burst.log", std::ios::binary);
    // Each flush is a separate write to the file, so the kernel sees about a thousand changes of
    // one path.
    for (int i = 0; i < 1000; ++i) out.write("line\n", 5).flush();
  }
  root.write("end");
  ASSERT_TRUE(collector.wait_for_path("end"));
  // Gives late batches time to arrive, so the upper limit below is not met just by looking too
  // early.
  std::this_thread::sleep_for(500ms);
  const auto batches = collector.batches();
  EXPECT_LE(batches.size(), 4u);
  std::size_t burst_paths = 0;
  for (const auto& batch : batches) burst_paths += std::count(batch.paths.begin(), batch.paths.end(), "burst.log");
  EXPECT_GE(burst_paths, 1u);
}

TEST(DirWatcher, WatchesFoldersMadeWhileEventsWereLost) {
  long queue_limit = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue_limit;
  // A failed read leaves 0 and skips as well. A very large queue would take too many files to
  // overflow.
  if (queue_limit <= 0 || queue_limit > 65536) GTEST_SKIP() << "inotify queue limit " << queue_limit;
  TempFolder root;
  std::mutex mutex;
  std::condition_variable changed;
  bool hold = true;
  Collector collector;
  auto forward = collector.callback();
  // The first batch keeps the watcher's thread busy, so the kernel queue
  // fills and overflows behind it.
  auto watcher = DirWatcher::start(root.path().string(), rules_with(false),
                                   [&](DirWatcher::Batch batch) {
                                     std::unique_lock lock(mutex);
                                     // Holds back only while `hold` is true; after the release,
                                     // later batches pass straight through to the collector.
                                     changed.wait(lock, [&] { return !hold; });
                                     lock.unlock();
                                     forward(std::move(batch));
                                   },
                                   nullptr);
  ASSERT_NE(watcher, nullptr);
  root.write("poke");
  // Gives the watcher time to deliver the first batch and block in the callback before the flood
  // starts.
  std::this_thread::sleep_for(100ms);
  // Half the limit in files at three events each is one and a half times the queue: with a limit
  // of 16384, 8192 files make 24576 events.
  for (long i = 0; i < queue_limit / 2; ++i) root.write("f" + std::to_string(i));  // three events each
  root.mkdir("fresh");  // its creation is among the lost events
  {
    std::lock_guard lock(mutex);
    hold = false;
  }
  changed.notify_all();
  // The overflow must show as a request to rescan, since the lost paths cannot be named.
  ASSERT_TRUE(collector.wait_for([](const DirWatcher::Batch& b) { return b.rescan; }, 10s));
  // Under a loaded machine the watcher may still be working through the
  // events that followed the overflow; give the new file a few tries.
  bool seen = false;
  for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
    // The path can only be reported if "fresh" got a watch, and as its creation event was lost,
    // the watcher must have found the folder by looking through the tree again.
    root.write("fresh/inside.txt", std::to_string(attempt));
    seen = collector.wait_for_path("fresh/inside.txt");
  }
  EXPECT_TRUE(seen);
}

TEST(DirWatcher, DestructionWaitsForTheRunningCallback) {
  TempFolder root;
  std::atomic<bool> started{false}, finished{false};
  auto watcher = DirWatcher::start(root.path().string(), rules_with(false),
                                   [&](DirWatcher::Batch) {
                                     started = true;
                                     // The long sleep keeps the callback running while the watcher
                                     // is destroyed below.
                                     std::this_thread::sleep_for(300ms);
                                     finished = true;
                                   },
                                   nullptr);
  ASSERT_NE(watcher, nullptr);
  root.write("poke");
  // Waits up to 3 seconds for the callback to begin; destroying the watcher earlier would prove
  // nothing.
  for (int i = 0; i < 300 && !started; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(started);
  // Must block until the callback returns. The callback writes to locals of this test, so
  // returning early would let it touch them after they are gone.
  watcher.reset();
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace editor
