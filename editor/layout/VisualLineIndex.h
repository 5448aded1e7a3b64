// The number of visual rows of every paragraph of a document (0 for a
// paragraph hidden by a fold, 1 while one is not laid out), in a Fenwick tree
// so that rows before a paragraph and the paragraph at a visual row take
// O(log n) on documents of many millions of lines. Owned by the layout
// manager; GUI thread only.
//
//   VisualLineIndex index;
//   index.reset({1, 0, 0, 2});
//   index.visual_lines_before(3);      // 1
//   index.paragraph_at_visual_line(2); // 3
#pragma once

#include <cstdint>
#include <vector>

namespace editor::layout {

class VisualLineIndex {
 public:
  // Replaces every count. O(n log n).
  void reset(std::vector<int> counts);

  // Sets one paragraph's count; nothing for a paragraph past the end. O(log n).
  void update(std::uint32_t paragraph, int rows);

  // The paragraph's count, 0 past the end.
  int row_count(std::uint32_t paragraph) const;

  // Rows of all paragraphs before `paragraph` (clipped to the end). O(log n).
  std::int64_t visual_lines_before(std::uint32_t paragraph) const;

  // The paragraph holding visual row v, skipping hidden paragraphs: 0 for
  // v < 0 or an empty index, the last paragraph for v >= total. O(log n).
  std::uint32_t paragraph_at_visual_line(std::int64_t v) const;

  // All rows of the document. 64-bit: a huge paragraph at a narrow width can
  // have more rows than an int holds.
  std::int64_t total() const { return total_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(counts_.size()); }

 private:
  void bit_add(std::uint64_t position, std::int64_t delta);
  std::int64_t bit_prefix(std::uint64_t position) const;

  std::vector<int> counts_;          // rows per paragraph, index = paragraph
  // 1-based Fenwick tree over counts_, one entry longer: tree_[i] is the sum
  // of counts_[i - lowbit(i)] .. counts_[i - 1].
  std::vector<std::int64_t> tree_ = std::vector<std::int64_t>(1, 0);
  std::int64_t total_ = 0;           // sum of counts_
};

}  // namespace editor::layout
