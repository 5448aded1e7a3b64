// Keeping a root's file table current from watched changes without a full
// scan: apply_changes re-lists only the folders the changes name and returns
// the difference to the unchanged base table as a new overlay; merge folds a
// snapshot into a new flat table once its overlay has grown large.
//
//   auto r = editor::apply_changes(snapshot, rules, batch.paths, batch.created_or_moved, cancel);
//   switch (r.status) {
//     case editor::ApplyResult::Applied: if (r.changed) snapshot.overlay = r.overlay; break;
//     case editor::ApplyResult::Failed: rescan_root(); break;     // rules or root changed
//     case editor::ApplyResult::Stopped: break;                   // cancelled
//   }
//
// Both run on the file-table service's worker thread. They only read the
// snapshot (other threads may set verdicts in it meanwhile: a verdict learned
// during the call may be lost, never torn) and never modify it.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/files/FileTable.h"
#include "editor/files/FileTableOverlay.h"
#include "editor/rules/RootRules.h"

namespace editor {

struct ApplyResult {
  enum Status : int {
    Applied = 0,
    Failed = 1,   // not expressible as an overlay: scan the whole root instead
    Stopped = 2,  // the cancel flag was seen
  };
  int status = Failed;
  // The overlay to use from now on (may be null: no changes at all); null
  // unless Applied.
  std::shared_ptr<const FileTableOverlay> overlay;
  bool changed = false;  // the overlay differs from the snapshot's
};

// Applies changed paths (root-relative, "/"-separated) to the snapshot.
// `created_or_moved` are the paths whose events reported an item created or
// moved: a known folder among them is walked again whole. Failed when there
// is no table, the root vanished or cannot be listed, a listing or walk of a
// folder that is still there failed, or (with ignore files in use) the
// root's ".gitignore" or ".git/info/exclude" changed.
ApplyResult apply_changes(const FileTableSnapshot& snapshot, const RootRules& rules,
                          const std::vector<std::string>& changed_paths,
                          const std::vector<std::string>& created_or_moved,
                          const std::atomic<bool>& cancel);
ApplyResult apply_changes(const FileTableSnapshot& snapshot, const RootRules& rules,
                          const std::vector<std::string>& changed_paths,
                          const std::atomic<bool>& cancel);

// A new table of the snapshot's effective content with the current verdicts
// (learned count 0), rooted where the base table is; nothing without a table
// or when the content does not fit a table.
std::optional<FileTable> merge(const FileTableSnapshot& snapshot);

// The base folders strictly below `path` as an index range [first, last) of
// the table's sorted folders; for "" (the root) every folder but the root.
std::pair<std::size_t, std::size_t> base_under(const FileTable& table, std::string_view path);

}  // namespace editor
