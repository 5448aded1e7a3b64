// The directory watcher on Linux: one inotify watch per folder below the
// root that the root's rules do not exclude (so ".git" and "node_modules"
// cost nothing), added as folders appear, with events coalesced and
// delivered on one thread of the watcher's own. Made by DirWatcher::start.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "editor/files/DirWatcher.h"

namespace editor {

class InotifyWatcher final : public DirWatcher {
 public:
  // Takes ownership of the inotify descriptor; call run() once to begin.
  InotifyWatcher(std::string root, std::shared_ptr<const RootRules> rules, Callback on_batch, int inotify_fd,
                 int wake_fd);
  ~InotifyWatcher() override;

  // Watches the root and every folder below it that is not excluded. False
  // when the root itself cannot be watched.
  bool watch_tree();
  // Starts the delivery thread.
  void run();

 private:
  using Clock = std::chrono::steady_clock;

  void loop();
  // Reads every queued event into `pending_`; false when the descriptor failed.
  bool drain_events();
  void handle_event(int wd, std::uint32_t mask, std::string_view name);
  // Adds watches for `rel` and every watchable folder below it.
  void watch_subtree(const std::string& rel);
  // Adds one watch; false (and a rescan) when the system refused it, with
  // watch_failed when the refusal was for lack of watches.
  bool add_watch(const std::string& rel);
  // Forgets the watches of `rel` and everything below it.
  void drop_subtree(const std::string& rel, bool remove_from_kernel);
  bool is_watchable_folder(const std::string& rel) const;
  // The root's own watch is gone: rescan, and nothing more will come.
  void lose_root();
  bool has_news() const;
  void deliver();

  // Fixed at construction; read only by the delivery thread after run().
  const std::string root_;
  const std::shared_ptr<const RootRules> rules_;
  const Callback on_batch_;
  const int inotify_fd_;
  const int wake_fd_;  // an eventfd; a write ends the loop

  // Owned by the delivery thread (and by watch_tree before run()).
  // Invariant: wd_paths_ and path_wds_ hold the same pairs.
  std::unordered_map<int, std::string> wd_paths_;
  std::map<std::string, int> path_wds_;  // ordered, so a subtree is a range
  Batch pending_;
  Clock::time_point last_delivery_{};
  std::thread thread_;
};

}  // namespace editor
