// Find in files: searches many files for one query on a pool of workers and
// hands back one FileSearchResult per file with matches, strictly in the
// order the files were listed. The find-in-files worker of the application
// calls it once per search root.
//
//   editor::FileSearchOptions options;
//   options.search.case_sensitive = true;
//   auto status = editor::file_search(snapshot, "PM_RESUME", options,
//       [&](editor::FileSearchResult r) { panel.add(std::move(r)); },
//       [&] { return generation != current; }, &extractor);
//
// The five overloads differ in where the files come from: a root walked now
// (with the default rules or given ones), a file table, a table with its
// overlay of watched changes, or a list of paths (searched in that order,
// without rules, filter, verdict or size tests). `on_result` is called on
// the calling thread; it may be slow (workers go on until the buffer limits
// hold them). `cancelled` (may be empty) is asked on the calling thread
// before each listed file and each delivery; once it answers true nothing
// more is delivered. `extractor` may be null: then every file is plain.
// Every call starts its own workers and joins them before it returns; the
// caller's options, table, overlay, extractor and callables must stay valid
// and unchanged meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "editor/search/FileSearchOptions.h"
#include "editor/search/FileSearchResult.h"
#include "editor/search/TextExtractor.h"

namespace editor {

class FileTable;
class RootRules;
struct FileTableSnapshot;

// How a call ended. Results already delivered stay valid in every case.
enum class FileSearchStatus : int {
  Done = 0,            // every listed file was handled
  Stopped = 1,         // `cancelled` answered true
  InvalidQuery = 2,    // empty pattern, or a regular expression that does not compile
  RootUnreadable = 3,  // the root (or the table's root) cannot be listed as a folder
};

using FileResultCallback = std::function<void(FileSearchResult)>;
using CancelCallback = std::function<bool()>;

// Worker threads when the options say 0: with n hardware threads (0 when
// unknown), 1 for n <= 1, else floor(4n / 5), at most kMaxSearchThreads.
std::uint32_t default_search_threads();

// Walks `root` with default_root_rules().
FileSearchStatus file_search(const std::filesystem::path& root, std::string_view pattern,
                             const FileSearchOptions& options, const FileResultCallback& on_result,
                             const CancelCallback& cancelled, const TextExtractor* extractor);

// Walks `root` with `rules`: ignored folders are not entered, symbolic links
// to folders are not followed.
FileSearchStatus file_search(const std::filesystem::path& root, const RootRules& rules, std::string_view pattern,
                             const FileSearchOptions& options, const FileResultCallback& on_result,
                             const CancelCallback& cancelled, const TextExtractor* extractor);

// The table's files in table order, skipping those the candidates rule out
// and plain files with a stored binary verdict. Learnt verdicts are stored
// in the table.
FileSearchStatus file_search(const FileTable& table, std::string_view pattern, const FileSearchOptions& options,
                             const FileResultCallback& on_result, const CancelCallback& cancelled,
                             const TextExtractor* extractor);

// The table as the overlay leaves it, then the overlay's files. A snapshot
// without a table searches nothing (status Done, no callback).
FileSearchStatus file_search(const FileTableSnapshot& snapshot, std::string_view pattern,
                             const FileSearchOptions& options, const FileResultCallback& on_result,
                             const CancelCallback& cancelled, const TextExtractor* extractor);

// The given paths, in order.
FileSearchStatus file_search(const std::vector<std::filesystem::path>& paths, std::string_view pattern,
                             const FileSearchOptions& options, const FileResultCallback& on_result,
                             const CancelCallback& cancelled, const TextExtractor* extractor);

}  // namespace editor
