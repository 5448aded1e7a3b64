// The options of one find-in-files call and the limits the search works
// under. The caller owns the options; they stay unchanged for the whole call
// and are read by every worker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editor/find/SearchOptions.h"
#include "editor/search/FileSearchStats.h"
#include "editor/search/StoredText.h"

namespace editor {

class QueryFilter;

// What the application passes.
inline constexpr std::uint64_t kDefaultWholeFileBytes = 4u * 1024u * 1024u;
inline constexpr std::uint64_t kDefaultRichMaxBytes = 64u * 1024u * 1024u;
inline constexpr std::uint64_t kDefaultSplitPartBytes = 4u * 1024u * 1024u;

// A non-zero split part size below this counts as this.
inline constexpr std::uint64_t kMinSplitPartBytes = 65536;
// A split file has at most this many parts.
inline constexpr std::uint32_t kMaxSplitParts = 16384;
// The search never starts more workers than this.
inline constexpr std::uint32_t kMaxSearchThreads = 32;
// Undelivered work is bounded by slots and by the bytes of held results.
inline constexpr std::uint64_t kMaxOutstandingSlots = 65536;
inline constexpr std::uint64_t kMaxHeldBytes = 64u * 1024u * 1024u;
// At most this many rich documents are extracted at once.
inline constexpr std::uint32_t kMaxConcurrentExtractions = 2;
// Progress is reported at most once per this interval.
inline constexpr std::uint64_t kProgressIntervalNs = 100'000'000;
// A held result is charged its path, and this plus the preview per match.
inline constexpr std::uint64_t kHeldBytesPerMatch = 56;
// A line longer than this gets a preview window instead of the whole line.
inline constexpr std::uint64_t kPreviewLongLine = 4096;
// Bytes a preview window shows before and after its match.
inline constexpr std::uint64_t kPreviewContext = 1024;

// One bit per file-table index: the file may hold the query. Indices at or
// beyond its size are searched.
using CandidateBits = std::vector<bool>;

struct FileSearchOptions {
  SearchOptions search;
  // Plain files of at most this size are read and decoded whole; larger ones
  // are streamed or split among workers.
  std::uint64_t whole_file_bytes = kDefaultWholeFileBytes;
  // Rich documents larger than this are not searched.
  std::uint64_t rich_max_bytes = kDefaultRichMaxBytes;
  // Nominal part size of a split file; 0 never splits.
  std::uint64_t split_part_bytes = kDefaultSplitPartBytes;
  // Worker threads; 0 = default_search_threads().
  std::uint32_t threads = 0;
  // Include and exclude patterns, tested on root-relative paths; may be null.
  std::shared_ptr<const QueryFilter> filter;
  // The content index's selection; only table searches read it; may be null.
  std::shared_ptr<const CandidateBits> candidates;
  // Files handled so far; throttled, called on the calling thread.
  std::function<void(std::uint64_t)> on_progress;
  FileSearchStats* stats = nullptr;
  // A rich table file's stored text by table index; called on workers.
  std::function<std::optional<StoredText>(std::uint64_t)> stored_text;
};

}  // namespace editor
