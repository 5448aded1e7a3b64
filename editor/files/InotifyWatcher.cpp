/*
 * Turns inotify events below one root folder into batches of changed paths. DirWatcher::start
 * checks the folder, opens the descriptors and places the watches before run() starts the thread,
 * so the watch maps and pending_ pass from one thread to the other and need no lock. From then on
 * loop() polls, drain_events() cuts the bytes it reads into events, handle_event() updates the
 * watches and adds to pending_, and deliver() hands the batch to the callback. What cannot be told
 * path by path becomes a rescan flag.
 */
#include "editor/files/InotifyWatcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/encoding/Utf8Step.h"
#include "editor/util/Log.h"

namespace editor {
namespace {

// The last three flags are not events. IN_ONLYDIR makes a watch on anything but a folder fail with
// ENOTDIR, IN_DONT_FOLLOW keeps a link from leading outside the tree, and IN_EXCL_UNLINK stops
// events for files that are unlinked but still open.
constexpr std::uint32_t kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                        IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// statfs f_type values of network file systems, which are not watched: their
// changes made by other machines never reach inotify.
constexpr unsigned long kNetworkFileSystems[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x564C,      // NCP
    0x5346414F,  // AFS
    0x73757245,  // Coda
    0x01021997,  // 9P
    0x00C36400,  // Ceph
};

// A folder whose file system cannot be queried counts as not local, so start() refuses it.
bool is_local_volume(const std::string& path) {
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return false;
  for (unsigned long type : kNetworkFileSystems) {
    if (static_cast<unsigned long>(info.f_type) == type) return false;
  }
  return true;
}

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto step = encoding::detail::utf8_step(text, at);
    if (step.status != encoding::detail::Utf8Status::Ok) return false;
    at += step.length;
  }
  return true;
}

// An empty folder stands for the root, so join("", "a") is "a" without a leading slash, and
// join("a", "b") is "a/b".
std::string join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out = folder;
  out.push_back('/');
  out.append(name);
  return out;
}

void set_error(std::string* error, const char* text) {
  if (error) *error = text;
}

}  // namespace

// Returns null on failure, with a reason in `error` unless that is null. The path is resolved
// first because the watches are placed with IN_DONT_FOLLOW, which would refuse a root that is
// itself a link.
std::unique_ptr<DirWatcher> DirWatcher::start(const std::string& folder, std::shared_ptr<const RootRules> rules,
                                              Callback on_batch, std::string* error) {
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) {
    set_error(error, "realpath failed");
    return nullptr;
  }
  const std::string root(resolved);
  if (!is_local_volume(root)) {
    set_error(error, "not a local volume");
    return nullptr;
  }
  if (!is_utf8(root)) {
    set_error(error, "the folder path is not UTF-8");
    return nullptr;
  }
  const int inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd < 0) {
    set_error(error, "inotify_init1 failed");
    return nullptr;
  }
  const int wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd < 0) {
    ::close(inotify_fd);
    set_error(error, "inotify_init1 failed");
    return nullptr;
  }
  // Shares no ownership: the pointer is aliased to an empty shared_ptr, so releasing it never
  // deletes the default rules.
  if (!rules) rules = std::shared_ptr<const RootRules>(std::shared_ptr<const RootRules>{}, &default_root_rules());
  // From here the watcher owns both descriptors, so a failure below closes them through its
  // destructor and not by hand.
  auto watcher = std::make_unique<InotifyWatcher>(root, std::move(rules), std::move(on_batch), inotify_fd, wake_fd);
  if (!watcher->watch_tree()) {
    set_error(error, "inotify_add_watch failed");
    return nullptr;
  }
  watcher->run();
  return watcher;
}

InotifyWatcher::InotifyWatcher(std::string root, std::shared_ptr<const RootRules> rules, Callback on_batch,
                               int inotify_fd, int wake_fd)
    : root_(std::move(root)),
      rules_(std::move(rules)),
      on_batch_(std::move(on_batch)),
      inotify_fd_(inotify_fd),
      wake_fd_(wake_fd) {}

// The join comes before the closes because the loop polls and reads these descriptors until it
// ends. When run() was never called there is no thread to wake. The callback runs on the joined
// thread, so it must not destroy the watcher.
InotifyWatcher::~InotifyWatcher() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
    thread_.join();
  }
  ::close(inotify_fd_);
  ::close(wake_fd_);
}

bool InotifyWatcher::watch_tree() {
  if (!add_watch("")) return false;
  pending_.rescan = false;
  watch_subtree("");
  // A failed watch below the root already asked for a rescan, but nothing
  // was listed yet, so the receiver has nothing stale: start clean. Running
  // out of watches is still news: those folders will never report.
  const bool out_of_watches = pending_.watch_failed;
  pending_ = Batch{};
  pending_.watch_failed = out_of_watches;
  return true;
}

void InotifyWatcher::run() {
  // Dating the last delivery one latency back makes the first change after the start go out
  // without a wait.
  last_delivery_ = Clock::now() - std::chrono::milliseconds(kLatencyMs);
  thread_ = std::thread([this] { loop(); });
}

bool InotifyWatcher::is_watchable_folder(const std::string& rel) const {
  if (rel.empty()) return true;
  // ".git/info" is watched (and ".git" only as its parent's entry) so a change
  // of ".git/info/exclude" reaches the receiver when the rules read it.
  if (rules_->use_gitignore && is_git_info_exclude(rel + "/exclude", rules_->ignore_case)) return true;
  // An exclusion may match just a parent, so each one is tested from the top: for "a/b/c" first
  // "a", then "a/b", and the full path last.
  for (std::size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
    if (rules_->chain->is_ignored(std::string_view(rel).substr(0, slash), true)) return false;
  }
  return !rules_->chain->is_ignored(rel, true);
}

bool InotifyWatcher::add_watch(const std::string& rel) {
  const std::string path = rel.empty() ? root_ : root_ + "/" + rel;
  const int wd = ::inotify_add_watch(inotify_fd_, path.c_str(), kFolderEvents);
  if (wd < 0) {
    // ENOENT and ENOTDIR: the folder went away again; its parent reports that.
    if (errno != ENOENT && errno != ENOTDIR) {
      if (errno == ENOSPC) {
        // Shared by every watcher's thread.
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true)) {
          log_line(LogLevel::Warn, "dirwatcher", "inotify watch limit reached; changes below " + path + " need rescans");
        }
        pending_.watch_failed = true;
      }
      pending_.rescan = true;
    }
    return false;
  }
  // The kernel gives back the existing number for a folder it already watches, even under a new
  // path. The old path must go then, or two paths would claim one watch.
  const auto known = wd_paths_.find(wd);
  if (known != wd_paths_.end()) path_wds_.erase(known->second);
  wd_paths_[wd] = rel;
  path_wds_[rel] = wd;
  return true;
}

// Each folder is watched before it is listed: a subfolder made in between then shows up in the
// listing, as an event, or as both, but is not missed. The root is only listed, since watch_tree()
// has already placed its watch. Adding a watch twice does no harm, so this can also run over a
// tree that is partly watched.
void InotifyWatcher::watch_subtree(const std::string& rel) {
  std::vector<std::string> stack{rel};
  while (!stack.empty()) {
    const std::string folder = std::move(stack.back());
    stack.pop_back();
    if (!folder.empty() && !add_watch(folder)) continue;
    const std::string path = folder.empty() ? root_ : root_ + "/" + folder;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) continue;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      bool is_dir = entry->d_type == DT_DIR;
      // Some file systems do not tell the type here. lstat keeps a link to a folder out, just as
      // an entry typed DT_LNK is.
      if (entry->d_type == DT_UNKNOWN) {
        struct stat st {};
        const std::string child_path = path + "/" + std::string(name);
        is_dir = ::lstat(child_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      if (!is_dir) continue;
      std::string child = join(folder, name);
      // An excluded "node_modules" fails both tests, as its "info" has an excluded parent; ".git"
      // can pass the second through its exclude file.
      if (is_watchable_folder(child)) {
        stack.push_back(std::move(child));
      } else if (rules_->use_gitignore && is_watchable_folder(child + "/info")) {
        // An excluded ".git" still leads to its watched "info" folder.
        stack.push_back(child + "/info");
      }
    }
    ::closedir(dir);
  }
}

void InotifyWatcher::drop_subtree(const std::string& rel, bool remove_from_kernel) {
  auto it = path_wds_.lower_bound(rel);
  while (it != path_wds_.end()) {
    const std::string& path = it->first;
    // Siblings can sort between a folder and its children, since '-' comes before '/': for "src"
    // the order is "src", "src-old", "src/a". So "src-old" is stepped over, and the walk ends only
    // at a path that does not begin with "src".
    const bool inside = path == rel || (path.size() > rel.size() && path.compare(0, rel.size(), rel) == 0 &&
                                        (rel.empty() || path[rel.size()] == '/'));
    if (!inside) {
      if (path.compare(0, rel.size(), rel) != 0) break;
      ++it;
      continue;
    }
    if (remove_from_kernel) ::inotify_rm_watch(inotify_fd_, it->second);
    wd_paths_.erase(it->second);
    it = path_wds_.erase(it);
  }
}

void InotifyWatcher::handle_event(int wd, std::uint32_t mask, std::string_view name) {
  // Must come before the lookup: an overflow event carries no watch number, so it would be dropped
  // as unknown.
  if (mask & IN_Q_OVERFLOW) {
    pending_.rescan = true;
    // Folders made while events were lost have no watch yet; without one,
    // their later changes would never be reported.
    watch_subtree("");
    return;
  }
  const auto known = wd_paths_.find(wd);
  if (known == wd_paths_.end()) return;  // a watch already dropped
  // A copy, because the IN_IGNORED branch erases the map entry that holds this string and still
  // needs the path.
  const std::string folder = known->second;
  if (mask & IN_IGNORED) {
    wd_paths_.erase(known);
    path_wds_.erase(folder);
    if (folder.empty()) lose_root();
    return;
  }
  if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
    // The parent reports a folder below the root; the root itself going away
    // leaves nothing to patch.
    if (folder.empty()) lose_root();
    return;
  }
  if (name.empty()) return;
  const std::string rel = join(folder, name);
  const bool is_dir = (mask & IN_ISDIR) != 0;
  // A watch follows the folder and not its path, so after a move it would go on reporting under
  // the old name. If the folder lands inside the tree, its IN_MOVED_TO event adds new watches
  // under the new path.
  if (is_dir && (mask & IN_MOVED_FROM)) drop_subtree(rel, true);
  if (is_dir && (mask & (IN_CREATE | IN_MOVED_TO))) {
    if (is_watchable_folder(rel)) {
      watch_subtree(rel);
    } else if (rules_->use_gitignore && is_watchable_folder(rel + "/info")) {
      watch_subtree(rel + "/info");
    }
  }
  // Tested after the watch updates, because a folder can need watching even when its own change is
  // not reported.
  if (!is_reported_change(rel, *rules_)) return;
  pending_.paths.push_back(rel);
  if (mask & (IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM)) pending_.created_or_moved.push_back(rel);
}

bool InotifyWatcher::drain_events() {
  // The buffer is read as inotify_event records, so it needs their alignment, and it is large
  // enough to take many events in one read.
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(inotify_fd_, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // The descriptor does not block, so EAGAIN means the queue is empty; any other error ends
      // the watcher.
      return errno == EAGAIN;
    }
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // `len` counts the zero bytes that pad the name, so the view stops at the first zero while
      // the step to the next event uses the full `len`.
      const std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
      try {
        handle_event(event->wd, event->mask, name);
      } catch (const std::bad_alloc&) {
        // A batch missing one path would mislead the receiver, so the whole batch is given up for
        // a rescan, which also frees its memory.
        pending_ = Batch{};
        pending_.rescan = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// Sets the flags only; the loop delivers them like other news and keeps running until the watcher
// is destroyed.
void InotifyWatcher::lose_root() {
  pending_.rescan = true;
  pending_.watch_failed = true;
}

bool InotifyWatcher::has_news() const { return !pending_.paths.empty() || pending_.rescan || pending_.watch_failed; }

void InotifyWatcher::deliver() {
  last_delivery_ = Clock::now();
  if (!has_news()) return;
  // Reset after the move so that the rescan and watch_failed flags do not carry over into the next
  // batch.
  Batch batch = std::move(pending_);
  pending_ = Batch{};
  on_batch_(std::move(batch));
}

// Waits without a timeout while nothing is pending, and otherwise until the deadline. Later
// changes join the held batch without moving its deadline, so a steady stream of events cannot put
// off delivery.
void InotifyWatcher::loop() {
  const auto latency = std::chrono::milliseconds(kLatencyMs);
  // Folders left unwatched at the start are reported at once.
  bool waiting = has_news();  // a batch is held until `deadline`
  Clock::time_point deadline = Clock::now();
  for (;;) {
    int timeout_ms = -1;
    if (waiting) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // The count is cut to whole milliseconds, so one is added: 2.7 ms left gives a timeout of 3.
      // With 2, poll would return early and the loop would spin until the deadline.
      timeout_ms = left > 0 ? static_cast<int>(left) + 1 : 0;
    }
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout_ms);
    // A stop request wins over queued events, and a batch still being held is dropped without a
    // callback.
    if (ready > 0 && fds[1].revents) break;
    if ((ready < 0 && errno != EINTR) || (ready > 0 && fds[0].revents && !drain_events())) {
      // No event can be read any more: this batch is the watcher's last.
      pending_.rescan = true;
      pending_.watch_failed = true;
      deliver();
      break;
    }
    if (ready > 0 && fds[0].revents) {
      // Events that are not reported leave pending_ empty and start no wait. Otherwise a change
      // sooner than one latency after the last delivery is held until that latency has passed.
      if (has_news() && !waiting) {
        waiting = true;
        // The first change after a quiet time goes out at once.
        deadline = std::max(Clock::now(), last_delivery_ + latency);
      }
    }
    if (waiting && Clock::now() >= deadline) {
      waiting = false;
      deliver();
    }
  }
}

}  // namespace editor
