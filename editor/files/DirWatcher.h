// Follows changes below one folder root and hands them out in batches of
// root-relative paths, already filtered by the root's rules, so the root's
// file table can be patched instead of rescanned. When changes may have been
// lost (an overflowing event queue, a moved or deleted root, a folder that
// could not be watched) the batch asks for a rescan instead; when the watcher
// cannot deliver changes any more it says so, and the receiver restarts it or
// falls back to rescans.
//
//   std::string error;
//   auto watcher = editor::DirWatcher::start(root, rules,
//       [&](editor::DirWatcher::Batch batch) { service.post(std::move(batch)); }, &error);
//   if (!watcher) log(error);
//   ...
//   watcher.reset();  // stops; returns after the last callback finished
//
// Batches are delivered one at a time on the watcher's own thread, in event
// order, never in parallel. The watcher is destroyed from any other thread
// (never from inside its callback).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/rules/RootRules.h"

namespace editor {

class DirWatcher {
 public:
  struct Batch {
    // Root-relative paths ("/"-separated, no leading "/") of reported
    // changes in event order; a path may appear more than once.
    std::vector<std::string> paths;
    // Information was lost or the root itself changed: re-check the root.
    bool rescan = false;
    // A second request for a full re-check; never set here, receivers treat
    // it like `rescan`.
    bool overflow = false;
    // The watcher can no longer deliver every change: the root's own watch is
    // gone (the root deleted, moved or unmounted), reading events failed and
    // the watcher stopped, or a folder could not be watched for lack of
    // watches (the system's per-user limit). A batch may carry only this
    // flag; one right after the start means some folders went unwatched.
    bool watch_failed = false;
    // The paths of `paths` whose events created an item or moved one.
    std::vector<std::string> created_or_moved;
  };
  using Callback = std::function<void(Batch)>;

  // Changes of a burst are coalesced for this long; the first change after a
  // quiet time is delivered at once.
  static constexpr int kLatencyMs = 300;

  // Starts watching `folder` (links resolved, so paths are relative to the
  // target). Empty on failure, with `*error` (when given) one of "realpath
  // failed", "not a local volume", "the folder path is not UTF-8",
  // "inotify_init1 failed", "inotify_add_watch failed".
  static std::unique_ptr<DirWatcher> start(const std::string& folder, std::shared_ptr<const RootRules> rules,
                                           Callback on_batch, std::string* error);

  // Stops watching and waits until no callback runs.
  virtual ~DirWatcher() = default;

 protected:
  DirWatcher() = default;
};

// Whether a change at `rel_path` matters to the root's file table: not below
// an excluded folder of the root's own lists, not inside a content-index
// folder and not one of the files the table never holds. ".git/info/exclude"
// is reported when the rules read ignore files. The last segment itself is
// not tested against the exclude lists; that is the receiver's work.
bool is_reported_change(std::string_view rel_path, const RootRules& rules);
bool is_reported_change(std::string_view rel_path);

}  // namespace editor
