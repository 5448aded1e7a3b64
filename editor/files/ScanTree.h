// The directory scan: turns a folder root into a complete FileTable, walking
// the tree in parallel under the root's rules. With the previous table of the
// root, unchanged files (same folder, name, size and time) keep their
// verdicts and the result says whether anything changed at all.
//
//   editor::ScanProgress progress;
//   std::atomic<bool> cancel{false};
//   editor::ScanResult r = editor::scan_tree(root, rules, previous.get(), 0, progress, cancel);
//   if (r.status == editor::kScanDone && r.changed) publish(std::move(*r.table));
//
// The file-table service runs scan_tree on its own thread; the overlay of
// watched changes uses the detail layer (list_directory, walk_tree,
// build_table) for partial re-walks.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/files/FileTable.h"
#include "editor/files/WorkerThreads.h"
#include "editor/rules/IgnoreChain.h"
#include "editor/rules/RootRules.h"

namespace editor {

// Statuses of a scan or walk.
inline constexpr int kScanDone = 0;
inline constexpr int kScanCancelled = 1;
inline constexpr int kScanFailed = 2;

inline constexpr std::string_view kScanErrorUnlistable = "the folder cannot be listed";
inline constexpr std::string_view kScanErrorTooLarge = "the table is too large";
inline constexpr std::string_view kScanErrorVerdicts = "a listing's verdicts do not match its files";
inline constexpr std::string_view kScanErrorNoParent = "a directory's parent is missing";
inline constexpr std::string_view kScanErrorBadName = "the folder holds a name the table cannot store";

// Files listed so far by the running walk; reset to 0 when a walk starts.
// Owned by the caller, readable from any thread.
struct ScanProgress {
  std::atomic<std::uint64_t> files{0};
};

struct ScanResult {
  int status = kScanFailed;         // kScanDone, kScanCancelled or kScanFailed
  std::optional<FileTable> table;   // present only when done
  std::string error;                // the failure text; empty otherwise
  bool changed = true;              // false only when the build proved equality
};

// Walks `root` and builds its table. `previous` (may be null) is only read.
// `threads` 0 means default_worker_threads(); the caller's thread works too.
ScanResult scan_tree(const std::filesystem::path& root, const RootRules& rules,
                     const FileTable* previous, unsigned threads, ScanProgress& progress,
                     const std::atomic<bool>& cancel);
// The same under default_root_rules().
ScanResult scan_tree(const std::filesystem::path& root, const FileTable* previous,
                     unsigned threads, ScanProgress& progress, const std::atomic<bool>& cancel);

// A file-table file (".kivftab") or the atomic writer's temporary file of one.
bool is_table_file_name(std::string_view name);
// A content-index folder (".kivcidx"), or "index-report.txt" or its
// temporary file inside a folder named ".kiv".
bool is_index_entry(std::string_view folder_name, std::string_view entry_name);

namespace detail {

// One listed folder. Files in listing order; `verdict` is empty or as long as
// `size`; `names` never exceeds 2^32-1 bytes.
struct Listing {
  std::string rel_path;  // "/"-separated, empty for the root
  std::string names;     // file names back to back
  std::vector<std::uint32_t> name_offset;
  std::vector<std::uint16_t> name_length;
  std::vector<std::uint64_t> size;
  std::vector<std::int64_t> mtime;  // nanoseconds since 1970-01-01 UTC
  std::vector<std::uint8_t> verdict;
};

struct Walked {
  int status = kScanFailed;
  std::vector<Listing> listings;  // in no defined order
  std::string error;
};

struct Built {
  std::optional<FileTableData> table;
  std::string error;
  bool changed = true;
};

// Results of list_directory.
inline constexpr int kListed = 0;       // listed, or stopped by the cancel flag
inline constexpr int kUnlistable = 1;   // the folder cannot be opened for listing
inline constexpr int kNamesTooLong = 2; // the names would pass 2^32-1 bytes

// Lists one folder into `listing` (its rel_path set by the caller) and the
// names of its subfolders into `subdirs`. A folder without read permission
// lists as empty. Skips entries that are not real folders or regular files
// (directly or through a link), unstorable names, index entries, table files,
// files the rules do not admit and, with a chain, ignored entries.
int list_directory(const std::filesystem::path& dir, Listing& listing,
                   std::vector<std::string>& subdirs, const std::atomic<bool>& cancel,
                   const RootRules& rules, const IgnoreChain* chain);

// Appends one file; false, with nothing appended, when `names` would pass
// 2^32-1 bytes or the name 65,535.
bool push_file(Listing& listing, std::string_view name, std::uint64_t size, std::int64_t mtime);

// Walks the subtree at `start_rel` (empty for the whole root) with
// `start_chain` being the chain of the start folder's parent (for the root:
// the rules' own chain).
Walked walk_tree(const std::filesystem::path& root, std::string_view start_rel,
                 std::shared_ptr<const IgnoreChain> start_chain, const RootRules& rules,
                 unsigned threads, ScanProgress& progress, const std::atomic<bool>& cancel);

// Sorts listings into table data, carrying verdicts from `previous` (may be
// null) for files of equal folder, name, size and time.
Built build_table(std::vector<Listing> listings, const FileTable* previous);

}  // namespace detail
}  // namespace editor
