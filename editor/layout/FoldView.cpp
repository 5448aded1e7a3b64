#include "editor/layout/FoldView.h"

#include <algorithm>

namespace editor {

FoldView::FoldView(std::vector<FoldRange> folded, std::uint32_t line_count)
    : folded_(std::move(folded)), line_count_(line_count) {
  // Ordering equal headers by their end as well makes same_folds_as
  // independent of the order the ranges came in.
  std::sort(folded_.begin(), folded_.end(), [](const FoldRange& a, const FoldRange& b) {
    return a.first != b.first ? a.first < b.first : a.last < b.last;
  });
  std::vector<Hidden> spans;
  if (line_count_ != 0) {
    for (const FoldRange& range : folded_) {
      const std::uint64_t first = std::uint64_t{range.first} + 1;
      const std::uint64_t last = std::min<std::uint64_t>(range.last, line_count_ - 1);
      // With 10 lines, {9, 12} gives first 10 and last 9 and hides nothing. Such a range still
      // stays in folded_.
      if (first <= last) spans.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)});
    }
  }
  std::sort(spans.begin(), spans.end(), [](const Hidden& a, const Hidden& b) { return a.first < b.first; });
  std::uint64_t hidden_lines = 0;
  for (const Hidden& span : spans) {
    // Touching spans merge too: 3..5 and 6..8 become 3..8, since 5 + 1 is not below 6. A new span
    // needs at least one visible line before it.
    if (hidden_.empty() || std::uint64_t{hidden_.back().last} + 1 < span.first) {
      hidden_.push_back(span);
    } else {
      hidden_.back().last = std::max(hidden_.back().last, span.last);
    }
  }
  for (const Hidden& span : hidden_) hidden_lines += std::uint64_t{span.last} - span.first + 1;
  visible_count_ = hidden_lines >= line_count_ ? 0 : static_cast<std::uint32_t>(line_count_ - hidden_lines);
}

bool FoldView::is_hidden(std::uint32_t line) const {
  auto it = std::upper_bound(hidden_.begin(), hidden_.end(), line,
                             [](std::uint32_t value, const Hidden& span) { return value < span.first; });
  // Spans are disjoint, so the last one starting at or before the line is the only candidate.
  return it != hidden_.begin() && line <= std::prev(it)->last;
}

std::optional<FoldRange> FoldView::enclosing(std::uint32_t line) const {
  for (const FoldRange& range : folded_) {
    if (std::uint64_t{range.first} + 1 <= line && line <= range.last) return range;
  }
  return std::nullopt;
}

std::uint32_t FoldView::doc_line_at(int visible_index) const {
  std::uint64_t rest = visible_index < 0 ? 0 : static_cast<std::uint64_t>(visible_index);
  std::uint64_t segment_start = 0;
  for (const Hidden& span : hidden_) {
    const std::uint64_t visible_before = span.first - segment_start;
    if (rest < visible_before) return static_cast<std::uint32_t>(segment_start + rest);
    rest -= visible_before;
    segment_start = std::uint64_t{span.last} + 1;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(segment_start + rest, UINT32_MAX));
}

std::uint32_t FoldView::visible_row_of(std::uint32_t line) const {
  std::uint64_t hidden_before = 0;
  for (const Hidden& span : hidden_) {
    if (span.last < line) {
      hidden_before += std::uint64_t{span.last} - span.first + 1;
    } else {
      // Spans start below a visible header, so span.first >= 1.
      if (span.first <= line) return static_cast<std::uint32_t>(span.first - 1 - hidden_before);
      break;
    }
  }
  return static_cast<std::uint32_t>(line - hidden_before);
}

bool FoldView::same_folds_as(const FoldView& other) const {
  return hidden_ == other.hidden_ && folded_ == other.folded_;
}

}  // namespace editor
