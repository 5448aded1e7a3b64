// Watched changes over an immutable FileTable, at folder granularity: a
// folder whose listing changed is hidden in the base table and listed again,
// whole, in the overlay. A table and its overlay travel together as a
// FileTableSnapshot, which is what searches and content-index builds read.
//
//   editor::FileTableSnapshot snap = service_snapshot();   // shares, copies nothing
//   auto r = editor::apply_changes(snap, rules, batch.paths, batch.created_or_moved, cancel);
//   if (r.status == editor::ApplyResult::Applied) snap.overlay = r.overlay;
//
// The effective content of a snapshot is every base folder not in
// `removed()`, with its base files, plus every folder of `dirs()`, with its
// overlay files. Overlays are immutable apart from their verdict bytes, which
// follow the same relaxed-atomic rules as a table's.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/files/FileTable.h"

namespace editor {

// One file of an overlay folder.
struct OverlayFile {
  std::string name;  // one path component
  std::int64_t size = 0;
  std::int64_t mtime = 0;  // nanoseconds since 1970-01-01 UTC, as in tables
};

// One folder listed by an overlay.
struct OverlayDir {
  std::string path;  // relative to the root, "/"-separated, "" for the root
  std::vector<OverlayFile> files;  // ascending by name in byte order
};

class FileTableOverlay {
 public:
  // Takes the three arrays; `verdicts` gives the first verdicts of the flat
  // overlay files (missing ones are Unknown, extra ones are dropped).
  FileTableOverlay(std::vector<std::uint32_t> removed, std::vector<OverlayDir> dirs,
                   std::vector<std::uint8_t> verdicts);

  FileTableOverlay(const FileTableOverlay&) = delete;
  FileTableOverlay& operator=(const FileTableOverlay&) = delete;

  // Base folders the overlay hides, ascending, no repeats. A hidden folder
  // hides its own files, not its subfolders (each hidden one is listed).
  const std::vector<std::uint32_t>& removed() const { return removed_; }
  // Folders whose current listing the overlay holds, ascending by path. A
  // path here that is also a base folder always has that folder in removed().
  const std::vector<OverlayDir>& dirs() const { return dirs_; }
  // dirs().size() + 1 prefix sums: folder k holds the flat file indices
  // [dir_first_file()[k], dir_first_file()[k+1]).
  const std::vector<std::uint64_t>& dir_first_file() const { return dir_first_file_; }
  std::uint64_t file_count() const { return dir_first_file_.back(); }

  // Relaxed load of the live verdict of a flat overlay file.
  FileVerdict verdict(std::size_t flat) const;
  // Relaxed exchange; counts one learned verdict when a verdict other than
  // Unknown replaces Unknown.
  void set_verdict(std::size_t flat, FileVerdict verdict) const;
  // Verdicts learned since this overlay was constructed.
  std::uint64_t verdicts_learned() const;

 private:
  std::vector<std::uint32_t> removed_;
  std::vector<OverlayDir> dirs_;
  std::vector<std::uint64_t> dir_first_file_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> verdicts_;  // file_count() bytes
  mutable std::atomic<std::uint64_t> learned_{0};
};

// A table and its overlay, shared; copying a snapshot copies two pointers.
struct FileTableSnapshot {
  std::shared_ptr<const FileTable> table;            // null while the root has no table
  std::shared_ptr<const FileTableOverlay> overlay;   // null when there are no changes
};

}  // namespace editor
