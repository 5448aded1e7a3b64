#include "editor/layout/VisualLineIndex.h"

#include <algorithm>
#include <utility>

namespace editor::layout {
namespace {

std::uint64_t lowbit(std::uint64_t i) { return i & (~i + 1); }

}  // namespace

void VisualLineIndex::reset(std::vector<int> counts) {
  counts_ = std::move(counts);
  tree_.assign(counts_.size() + 1, 0);
  total_ = 0;
  // Linear build: each position passes its sum to its parent once. Gives the
  // same tree as adding every count in turn.
  for (std::uint64_t i = 1; i < tree_.size(); ++i) {
    tree_[i] += counts_[i - 1];
    total_ += counts_[i - 1];
    const std::uint64_t parent = i + lowbit(i);
    if (parent < tree_.size()) tree_[parent] += tree_[i];
  }
}

void VisualLineIndex::update(std::uint32_t paragraph, int rows) {
  if (paragraph >= counts_.size()) return;
  const std::int64_t delta = static_cast<std::int64_t>(rows) - counts_[paragraph];
  counts_[paragraph] = rows;
  bit_add(static_cast<std::uint64_t>(paragraph) + 1, delta);
  total_ += delta;
}

int VisualLineIndex::row_count(std::uint32_t paragraph) const {
  return paragraph < counts_.size() ? counts_[paragraph] : 0;
}

std::int64_t VisualLineIndex::visual_lines_before(std::uint32_t paragraph) const {
  if (paragraph == 0 || counts_.empty()) return 0;
  return bit_prefix(std::min<std::uint64_t>(paragraph, counts_.size()));
}

std::uint32_t VisualLineIndex::paragraph_at_visual_line(std::int64_t v) const {
  if (v < 0 || counts_.empty()) return 0;
  const std::uint64_t n = tree_.size();
  std::uint64_t step = 1;
  while (step * 2 <= n) step *= 2;
  // Largest i whose prefix sum of counts is <= v.
  std::uint64_t i = 0;
  std::int64_t rest = v;
  for (; step > 0; step /= 2) {
    if (i + step < n && rest >= tree_[i + step]) {
      rest -= tree_[i + step];
      i += step;
    }
  }
  // Hidden paragraphs count nothing, so the search already lands past them;
  // the walk only matters for trailing ones.
  for (; i < counts_.size(); ++i) {
    if (counts_[i] != 0) return static_cast<std::uint32_t>(i);
  }
  return static_cast<std::uint32_t>(counts_.size() - 1);
}

void VisualLineIndex::bit_add(std::uint64_t position, std::int64_t delta) {
  for (std::uint64_t i = position; i < tree_.size(); i += lowbit(i)) tree_[i] += delta;
}

std::int64_t VisualLineIndex::bit_prefix(std::uint64_t position) const {
  std::int64_t sum = 0;
  for (std::uint64_t i = position; i > 0; i &= i - 1) sum += tree_[i];
  return sum;
}

}  // namespace editor::layout
