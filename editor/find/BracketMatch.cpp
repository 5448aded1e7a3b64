/*
 * Settles which bracket the caret touches, then copies one bounded window of the table and counts
 * depth over it, forwards from an opening bracket or backwards from a closing one. The scan begins
 * on the bracket itself, so the partner is the first byte that brings the depth back to 0. Inert
 * brackets are refused as a start and passed over in the scan.
 */
#include "editor/find/BracketMatch.h"

#include <algorithm>
#include <string>

namespace editor {

namespace {

// Index i names the same kind in both arrays, so a kind found in one can index the other.
constexpr char kOpening[] = "([{";
constexpr char kClosing[] = ")]}";

int opening_kind(char c) {
  for (int i = 0; i < 3; ++i) {
    if (kOpening[i] == c) return i;
  }
  return -1;
}

int closing_kind(char c) {
  for (int i = 0; i < 3; ++i) {
    if (kClosing[i] == c) return i;
  }
  return -1;
}

bool is_bracket(char c) { return opening_kind(c) >= 0 || closing_kind(c) >= 0; }

}  // namespace

bool is_inert(std::span<const InertRange> inert, std::uint64_t offset) {
  auto after = std::upper_bound(inert.begin(), inert.end(), offset,
                                [](std::uint64_t value, const InertRange& range) { return value < range.start; });
  if (after == inert.begin()) return false;
  const InertRange& range = *(after - 1);
  // Comparing the distance avoids start + length, which could overflow. A range at 10 of length 5
  // holds 14 (4 < 5) but not 15.
  return offset - range.start < range.length;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> match_bracket_at(const PieceTable& table,
                                                                        std::uint64_t offset,
                                                                        std::span<const InertRange> inert,
                                                                        std::uint64_t max_scan) {
  const std::uint64_t size = table.size();
  if (max_scan == 0 || size == 0) return std::nullopt;
  std::uint64_t b = std::min(offset, size);
  if (!(b < size && is_bracket(table.at(b)))) {
    if (b == 0 || !is_bracket(table.at(b - 1))) return std::nullopt;
    b -= 1;
  }
  if (is_inert(inert, b)) return std::nullopt;
  const char bracket = table.at(b);
  const int open = opening_kind(bracket);
  if (open >= 0) {
    const char closing = kClosing[open];
    const std::string window = table.substr(b, std::min(size - b, max_scan));
    // The first byte is the bracket itself, already known not to be inert, so depth is 1 before a
    // partner can lower it and the unsigned count cannot wrap.
    std::uint64_t depth = 0;
    for (std::size_t i = 0; i < window.size(); ++i) {
      const char c = window[i];
      if (c != bracket && c != closing) continue;
      if (is_inert(inert, b + i)) continue;
      if (c == bracket) {
        ++depth;
      } else if (--depth == 0) {
        return std::make_pair(b, b + i);
      }
    }
    return std::nullopt;
  }
  const char opening = kOpening[closing_kind(bracket)];
  const std::uint64_t length = std::min(b + 1, max_scan);
  // With b = 10 and max_scan = 4 the window is bytes 7 to 10.
  const std::uint64_t window_start = b + 1 - length;
  const std::string window = table.substr(window_start, length);
  std::uint64_t depth = 0;
  for (std::size_t i = window.size(); i-- > 0;) {
    const char c = window[i];
    if (c != bracket && c != opening) continue;
    if (is_inert(inert, window_start + i)) continue;
    if (c == bracket) {
      ++depth;
    } else if (--depth == 0) {
      return std::make_pair(window_start + i, b);
    }
  }
  return std::nullopt;
}

}  // namespace editor
