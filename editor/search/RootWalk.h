// The walk under find in files from a root: the folders below the root are
// listed on worker threads, while the calling thread takes their entries in
// the order of one depth-first walk, each folder's entries in the order the
// folder lists them and a subfolder's whole subtree right after its entry.
// That is the order a sequential recursive directory iterator gives, so
// results arrive as they would from walking the root on the calling thread
// alone, while the listing (and the rules, filter and size tests) runs in
// parallel ahead of it.
//
//   RootWalk walk(root, rules, filter, threads);
//   if (walk.start() == RootWalk::Start::Unreadable) return;
//   while (RootWalk::Item* item = walk.next()) {
//     if (item->kind == RootWalk::Kind::File) add(item->path, item->size);
//   }
//
// Folders ignored by the rules, symbolic links to folders and folders whose
// names are not UTF-8 are not entered; a subfolder that cannot be opened is
// left out, and a folder without read permission lists as empty. Workers
// list at most kMaxItemsAhead entries ahead of the calling thread; when the
// folder it needs next is not taken yet, the calling thread lists it itself.
// Everything but `start` and `next` runs on the walk's own threads, which the
// destructor stops and joins.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace editor {

class IgnoreChain;
class QueryFilter;
class RootRules;

namespace detail {

// Entries listed by the workers and not yet taken by the calling thread,
// beyond which the workers wait.
inline constexpr std::size_t kMaxItemsAhead = 65536;

class RootWalk {
 public:
  enum class Kind : std::uint8_t {
    Pass,     // a folder, or an entry that is not a regular file: nothing to count
    Handled,  // a file to count as handled without searching it
    File,     // a regular file the rules and the filter admit
  };

  // One entry. For a File: its full native path (the root joined with the
  // folders and the name, as an iterator over the root builds it), which
  // ends in its UTF-8 name, and its size, when that could be read.
  struct Item {
    Kind kind = Kind::Pass;
    bool size_known = false;
    std::uint64_t size = 0;
    std::uint32_t name_length = 0;
    std::string path;
    // Index into the folder's subfolders of the subfolder to enter after
    // this entry, or -1.
    std::int64_t child = -1;

    std::string_view name() const { return std::string_view(path).substr(path.size() - name_length); }
  };

  enum class Start {
    Listed,      // the root's entries follow
    Empty,       // the root may not be read: no entries
    Unreadable,  // the root cannot be opened as a folder
  };

  // `filter` may be null. `threads` listing workers are started by `start`
  // (none for 0: the calling thread then lists every folder itself).
  // `before_wait` (may be empty) is called on the calling thread whenever
  // next() is about to wait for a worker.
  RootWalk(const std::filesystem::path& root, const RootRules& rules, const QueryFilter* filter, unsigned threads,
           std::function<void()> before_wait = {});
  ~RootWalk();
  RootWalk(const RootWalk&) = delete;
  RootWalk& operator=(const RootWalk&) = delete;

  // Lists the root on the calling thread and starts the workers.
  Start start();
  // The next entry in walk order, or null after the last one. Valid (and
  // the caller's to move from) until the next call.
  Item* next();

 private:
  struct Folder;
  struct Frame {
    std::shared_ptr<Folder> folder;
    std::size_t at = 0;
  };

  void work();
  // Lists the folder (opened as `dir_fd`, or by its path when -1) into its
  // items and subfolders, then publishes it.
  void list(Folder& folder, int dir_fd);
  void publish(Folder& folder);
  // Calling thread: returns once `folder` is listed, listing it itself when
  // no worker took it yet.
  void await(const std::shared_ptr<Folder>& folder);
  void release(Folder& folder);

  const std::filesystem::path root_;
  const RootRules& rules_;
  const QueryFilter* filter_;
  const unsigned thread_count_;
  const std::function<void()> before_wait_;
  std::vector<Frame> frames_;  // calling thread only
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable work_cv_;    // workers: folders to take, room ahead, or stop
  std::condition_variable listed_cv_;  // the calling thread: the folder it waits for is listed
  // Guarded by mutex_: folders to list, taken last in first out (so the
  // first subfolder of the folder listed last is taken first, the one the
  // calling thread needs soonest); folders being listed; entries listed and
  // not yet released, and whether that held a worker back (it then waits
  // until half the room is free); the folder the calling thread waits for.
  // `stop_` is set under the mutex and read anywhere.
  std::vector<std::shared_ptr<Folder>> queue_;
  std::size_t busy_ = 0;
  std::size_t ahead_ = 0;
  bool held_back_ = false;  // a worker waits for room ahead
  const Folder* awaited_ = nullptr;
  std::atomic<bool> stop_{false};
};

}  // namespace detail
}  // namespace editor
