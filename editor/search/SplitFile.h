// Splitting one large plain file among several search workers: where a part
// may begin (part_boundary), how one part is searched with just enough
// context around it (search_part), and how the parts' matches are put back
// together with true line and column numbers (merge_parts). The search
// pipeline calls these; only literals without line breaks are split, and
// only files in UTF-8 (a binary or otherwise encoded file is searched whole
// by its part 0).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "editor/search/FileSearchResult.h"
#include "editor/search/SearchListing.h"
#include "editor/search/SearchOneFile.h"

namespace editor {

class TextQuery;

namespace detail {

// Bytes scanned after a nominal offset for a line break or a safe position.
inline constexpr std::uint64_t kBoundaryScanBytes = 65536;
// Context read before a part that begins inside a line, and after any part
// (plus the match length): a preview window's reach and one neighbour byte.
inline constexpr std::uint64_t kPartContextBytes = 1025;
// Bytes at the head of a part's file read for the binary test and detection.
inline constexpr std::uint64_t kPartHeadBytes = 65536;
// The column a part's first line gets when it began before the part's text;
// above kPreviewLongLine so such lines get windows; replaced when merging.
inline constexpr std::uint64_t kOpenLineBase = 4097;

struct Boundary {
  std::uint64_t offset = 0;
  bool mid_line = false;  // inside a line, at a position no match straddles
  bool ok = true;         // false: neither found within kBoundaryScanBytes
};

// The first line start after `offset`, or else the first position from it
// that no match of `query` straddles, in the open file of `size` bytes.
Boundary part_boundary(const FdFile& file, std::uint64_t size, std::uint64_t offset, const TextQuery& query,
                       std::string& scratch);

// What a worker learned searching one part (of at least two).
struct PartOutcome {
  std::optional<FileSearchResult> result;  // lines count from the part's first line
  bool part_ok = false;      // searched as a part (matches or not)
  bool redo = false;         // a boundary was not found: search the file whole
  std::uint64_t newlines = 0;  // line breaks in the part's own range
  std::uint64_t tail = 0;      // bytes after the own range's last break (all of it without one)
  bool has_newline = false;
  bool open_start = false;   // the part begins inside a line that starts before its text
  std::uint64_t lead = 0;    // context bytes before the own range (after normalising)
};

// Searches part `entry.part` of `entry.parts` (each about `entry.part_bytes`).
PartOutcome search_part(const Entry& entry, const std::string& path, const Listing& listing,
                        const TextQuery& query, std::string& scratch, const StopPredicate& stop);

// The matches of all parts as one result with true lines and columns, or
// nothing when no part matched. Every part must have `part_ok`.
std::optional<FileSearchResult> merge_parts(std::span<PartOutcome* const> parts, const std::string& path,
                                            FileSearchStats* stats);

// How many parts a plain file of `size` bytes is searched in: more than one
// only when `part_bytes` is set, the file is above `limit` and holds at
// least two parts; at most kMaxSplitParts.
std::uint32_t split_count(std::uint64_t size, std::uint64_t limit, std::uint64_t part_bytes);

}  // namespace detail
}  // namespace editor
