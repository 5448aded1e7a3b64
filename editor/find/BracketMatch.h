// Finds the bracket that pairs with the one at (or just before) the caret,
// skipping brackets inside strings and comments, within a bounded window so
// it stays fast in gigabyte documents. The text view calls it to highlight
// the pair and to jump to the partner, with a window of kBracketScanWindow
// bytes and the inert ranges it derives from the syntax spans of strings and
// comments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "editor/text/PieceTable.h"

namespace editor {

// The window the text view scans by default.
inline constexpr std::uint64_t kBracketScanWindow = 131'072;

// Bytes whose brackets do not count (strings, comments). A span of them is
// sorted by `start`, without overlaps.
struct InertRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// True when `offset` lies inside one of `inert` (sorted, not overlapping).
bool is_inert(std::span<const InertRange> inert, std::uint64_t offset);

// The pair (opening offset, closing offset) of the bracket at `offset`, or
// else of a bracket just before it; the byte at `offset` wins a tie. Only
// "()", "[]" and "{}" are brackets, and only the bracket's own kind counts
// toward the depth. The partner must lie within `max_scan` bytes counted
// from the bracket itself (included). Nothing for an empty table, a zero
// window, no bracket, an inert bracket or no partner in the window.
// `offset` past the end examines the last byte.
std::optional<std::pair<std::uint64_t, std::uint64_t>> match_bracket_at(const PieceTable& table,
                                                                        std::uint64_t offset,
                                                                        std::span<const InertRange> inert,
                                                                        std::uint64_t max_scan);

}  // namespace editor
