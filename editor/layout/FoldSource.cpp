/*
 * Answers fold questions from a stored list of ranges when one was handed in, and otherwise passes
 * them to the indentation rules. The constructor's cleaning and sorting let the lookups binary
 * search by header line. Structural answers read nothing from the table but its line count, so a
 * header past the last line is not reported.
 */
#include "editor/layout/FoldSource.h"

#include <algorithm>

#include "editor/layout/IndentFolding.h"

namespace editor {

FoldSource::FoldSource(std::vector<FoldRange> ranges) : ranges_(std::move(ranges)), structural_(true) {
  std::erase_if(ranges_, [](const FoldRange& range) { return range.first >= range.last; });
  std::sort(ranges_.begin(), ranges_.end(), [](const FoldRange& a, const FoldRange& b) {
    // Equal headers put the longest range first, so the unique pass below, which keeps the first
    // of each run, keeps {3, 9} over {3, 5}.
    return a.first != b.first ? a.first < b.first : a.last > b.last;
  });
  ranges_.erase(std::unique(ranges_.begin(), ranges_.end(),
                            [](const FoldRange& a, const FoldRange& b) { return a.first == b.first; }),
                ranges_.end());
}

const FoldRange* FoldSource::find_header(std::uint32_t line) const {
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), line,
                             [](const FoldRange& range, std::uint32_t value) { return range.first < value; });
  return it != ranges_.end() && it->first == line ? &*it : nullptr;
}

bool FoldSource::is_header(const PieceTable& table, std::uint32_t line, int tab) const {
  if (!structural_) return is_fold_header(table, line, tab);
  return line < table.line_count() && find_header(line) != nullptr;
}

std::optional<FoldRange> FoldSource::range_at(const PieceTable& table, std::uint32_t line, int tab) const {
  if (!structural_) return fold_range_at(table, line, tab);
  if (line >= table.line_count()) return std::nullopt;
  const FoldRange* range = find_header(line);
  if (range == nullptr) return std::nullopt;
  return *range;
}

std::optional<FoldRange> FoldSource::enclosing(const PieceTable& table, std::uint32_t line, int tab) const {
  if (!structural_) return enclosing_fold_range(table, line, tab);
  if (line >= table.line_count()) return std::nullopt;
  // Ranges with a header at or after the line cannot contain it.
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), line,
                             [](const FoldRange& range, std::uint32_t value) { return range.first < value; });
  while (it != ranges_.begin()) {
    --it;
    if (line <= it->last) return *it;
  }
  return std::nullopt;
}

}  // namespace editor
