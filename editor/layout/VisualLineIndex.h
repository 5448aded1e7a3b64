// The number of visual rows of every paragraph of a document (0 for a
// paragraph hidden by a fold, 1 while one is not laid out), so that the rows
// before a paragraph and the paragraph at a visual row take O(log n) on
// documents of many millions of lines, and so that lines typed or removed
// cost what they touch, not what the document holds. Owned by the layout
// manager; GUI thread only.
//
//   VisualLineIndex index;
//   index.reset({1, 0, 0, 2});
//   index.visual_lines_before(3);      // 1
//   index.paragraph_at_visual_line(2); // 3
//   index.insert(1, 2, 1);             // counts 1, 1, 1, 0, 0, 2
//
// Paragraphs live in blocks, in document order. A run block holds any number
// of paragraphs of one count and stores nothing per paragraph: a document
// without wrap or folds is one block whatever its size. A counted block
// stores the counts of at most kMaxBlockParagraphs paragraphs with a Fenwick
// tree over them. Fenwick trees over the blocks' paragraphs and rows find the
// block of a paragraph or of a row. Counts are never negative.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace editor::layout {

class VisualLineIndex {
 public:
  // Paragraphs of a counted block carved out of a run, and what a counted
  // block splits into once it outgrows kMaxBlockParagraphs.
  static constexpr std::uint32_t kBlockParagraphs = 4096;
  static constexpr std::uint32_t kMaxBlockParagraphs = 2 * kBlockParagraphs;
  // A counted block left smaller than this by an erasure joins its
  // neighbours.
  static constexpr std::uint32_t kMinBlockParagraphs = kBlockParagraphs / 4;
  // Equal counts at least this long are kept as a run; shorter stretches
  // between other counts are stored one by one.
  static constexpr std::uint32_t kMinRunParagraphs = kMaxBlockParagraphs;

  // `paragraphs` consecutive paragraphs of `rows` rows each.
  struct Run {
    std::uint32_t paragraphs = 0;
    int rows = 0;
  };

  // Replaces every count. O(n).
  void reset(std::vector<int> counts);
  // Replaces every count with the runs, in order; the size saturates at the
  // largest u32. O(runs), plus the paragraphs of runs shorter than
  // kMinRunParagraphs.
  void reset_runs(const std::vector<Run>& runs);

  // Replaces the `erased` paragraphs from `first` (both clipped to the end)
  // with the runs; the size saturates at the largest u32. O(k + log n) for k
  // paragraphs stored one by one within a block; when blocks split, merge or
  // go, O(blocks) more to renumber them.
  void splice(std::uint32_t first, std::uint32_t erased, const std::vector<Run>& inserted);
  // `count` paragraphs of `rows` rows each before `paragraph`.
  void insert(std::uint32_t paragraph, std::uint32_t count, int rows) { splice(paragraph, 0, {{count, rows}}); }
  void erase(std::uint32_t first, std::uint32_t count) { splice(first, count, {}); }

  // Sets one paragraph's count; nothing for a paragraph past the end.
  // O(log n); a count that differs from its run's carves a counted block of
  // kBlockParagraphs out of the run, O(blocks).
  void update(std::uint32_t paragraph, int rows);

  // The paragraph's count, 0 past the end. O(log n).
  int row_count(std::uint32_t paragraph) const;

  // Rows of all paragraphs before `paragraph` (clipped to the end). O(log n).
  std::int64_t visual_lines_before(std::uint32_t paragraph) const;

  // The paragraph holding visual row v, skipping hidden paragraphs: 0 for
  // v < 0 or an empty index, the last paragraph for v >= total. O(log n).
  std::uint32_t paragraph_at_visual_line(std::int64_t v) const;

  // All rows of the document. 64-bit: a huge paragraph at a narrow width can
  // have more rows than an int holds.
  std::int64_t total() const { return total_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(size_); }
  // What the index costs: its blocks, and the paragraphs whose counts are
  // stored one by one (0 when every block is a run). O(blocks).
  std::size_t block_count() const { return blocks_.size(); }
  std::uint64_t stored_counts() const;

 private:
  struct Block {
    std::uint32_t paragraphs = 0;     // at least 1
    int fill = 0;                     // every paragraph's count in a run block
    std::int64_t rows = 0;            // sum of the counts
    std::vector<int> counts;          // a counted block's counts; empty for a run
    // 1-based Fenwick tree over counts, one entry longer: tree[i] is the sum
    // of counts[i - lowbit(i)] .. counts[i - 1]. Empty for a run.
    std::vector<std::int64_t> tree;
    bool is_run() const { return counts.empty(); }
  };
  struct Place {
    std::size_t block = 0;
    std::uint32_t offset = 0;  // paragraph within the block
  };
  class Packer;

  // The block holding `paragraph`, which must be below the size.
  Place locate(std::uint64_t paragraph) const;
  bool insert_in_place(std::uint64_t paragraph, const Run& run);
  bool erase_in_place(std::uint64_t first, std::uint32_t count);
  // Replaces blocks from `head`'s block through `tail`'s block by their
  // paragraphs before `head`, what `middle` adds to the packer and their
  // paragraphs from `tail` on, packed again with one neighbour on each side.
  template <class Middle>
  void repack(Place head, Place tail, Middle&& middle);
  void install(std::vector<Block> blocks);
  // Recomputes size_, total_ and both trees over the blocks. O(blocks).
  void index_blocks();
  void add_to_block(std::size_t block, std::int64_t paragraphs, std::int64_t rows);

  std::vector<Block> blocks_;  // in document order
  // 1-based Fenwick trees over the blocks' paragraphs and rows, one entry
  // longer than blocks_, built like Block::tree.
  std::vector<std::int64_t> paragraph_tree_ = std::vector<std::int64_t>(1, 0);
  std::vector<std::int64_t> row_tree_ = std::vector<std::int64_t>(1, 0);
  std::uint64_t size_ = 0;   // sum of the blocks' paragraphs
  std::int64_t total_ = 0;   // sum of the blocks' rows
};

}  // namespace editor::layout
