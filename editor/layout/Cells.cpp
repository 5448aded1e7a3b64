/*
 * Gives the grid width of a code point by looking it up in sorted range tables, and the width of a
 * cluster from its first code point. A later presentation selector can override that width, but
 * only for an emoji base.
 */
#include "editor/layout/Cells.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "editor/layout/CellWidthTables.h"
#include "editor/layout/LenientUtf8.h"

namespace editor::layout {
namespace {

// Finds the first range that starts after `cp`; as ranges are sorted and disjoint, only the one
// before it can hold `cp`.
bool in_ranges(std::span<const tables::CodePointRange> ranges, char32_t cp) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), cp,
                             [](char32_t value, const tables::CodePointRange& range) {
                               return value < range.first;
                             });
  return it != ranges.begin() && cp <= std::prev(it)->last;
}

bool is_zero_width(char32_t cp) { return in_ranges(tables::zero_width_ranges(), cp); }

}  // namespace

int cells_for(char32_t code_point) {
  // Tested first, so a code point that is also in the wide table still takes 0.
  if (is_zero_width(code_point)) return 0;
  if (code_point >= kFirstRegionalIndicator && code_point <= kLastRegionalIndicator) return 2;
  if (in_ranges(tables::wide_ranges(), code_point)) return 2;
  return 1;
}

int cells_for_cluster(std::string_view cluster) {
  if (cluster.empty()) return 1;
  const LenientCodePoint first = decode_lenient(cluster, 0);
  if (is_zero_width(first.code_point)) return 0;
  const int base = cells_for(first.code_point);
  for (std::size_t at = first.length; at < cluster.size();) {
    const LenientCodePoint next = decode_lenient(cluster, at);
    if (next.code_point == kTextPresentationSelector || next.code_point == kEmojiPresentationSelector) {
      // U+2764 takes 1 cell alone and 2 with U+FE0F; after a letter the selector changes nothing.
      if (!in_ranges(tables::emoji_ranges(), first.code_point)) return base;
      return next.code_point == kEmojiPresentationSelector ? 2 : 1;
    }
    at += next.length;
  }
  return base;
}

}  // namespace editor::layout
