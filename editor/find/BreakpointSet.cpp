/*
 * Keeps the lines in an ordered set and renumbers them by building a second set in one ascending
 * pass.
 */
#include "editor/find/BreakpointSet.h"

#include <limits>
#include <utility>

namespace editor {

bool BreakpointSet::toggle(std::uint32_t line) {
  if (lines_.erase(line) > 0) return false;
  lines_.insert(line);
  return true;
}

bool BreakpointSet::contains(std::uint32_t line) const { return lines_.count(line) > 0; }

void BreakpointSet::shift_lines(std::uint32_t line, int delta) {
  if (delta == 0 || lines_.empty()) return;
  constexpr std::int64_t kLastLine = std::numeric_limits<std::uint32_t>::max();
  const std::int64_t removed_end = delta < 0 ? std::int64_t{line} - std::int64_t{delta} : line;
  std::set<std::uint32_t> shifted;
  for (const std::uint32_t entry : lines_) {
    if (entry < line) {
      shifted.insert(shifted.end(), entry);
    } else if (entry >= removed_end) {
      const std::int64_t moved = std::int64_t{entry} + delta;
      if (moved <= kLastLine) shifted.insert(shifted.end(), static_cast<std::uint32_t>(moved));
    }
  }
  lines_ = std::move(shifted);
}

}  // namespace editor
