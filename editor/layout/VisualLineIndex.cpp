#include "editor/layout/VisualLineIndex.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <limits>
#include <utility>

namespace editor::layout {
namespace {

constexpr std::uint64_t kMaxParagraphs = std::numeric_limits<std::uint32_t>::max();

std::uint64_t lowbit(std::uint64_t i) { return i & (~i + 1); }

// Fenwick trees here are 1-based and one entry longer than their n values.
// Linear build: each position passes its sum to its parent once, which gives
// the same tree as adding every value in turn.
template <class Value>
void build_tree(std::vector<std::int64_t>& tree, std::size_t n, Value value) {
  tree.assign(n + 1, 0);
  for (std::uint64_t i = 1; i <= n; ++i) {
    tree[i] += value(i - 1);
    const std::uint64_t parent = i + lowbit(i);
    if (parent <= n) tree[parent] += tree[i];
  }
}

void tree_add(std::vector<std::int64_t>& tree, std::uint64_t position, std::int64_t delta) {
  for (std::uint64_t i = position; i < tree.size(); i += lowbit(i)) tree[i] += delta;
}

// Sum of the first `count` values.
std::int64_t tree_prefix(const std::vector<std::int64_t>& tree, std::uint64_t count) {
  std::int64_t sum = 0;
  for (std::uint64_t i = count; i > 0; i &= i - 1) sum += tree[i];
  return sum;
}

// The largest k whose sum of the first k values is <= `rest` (values are
// never negative); `rest` loses that sum. The entries the search passes
// make up that prefix, so a tree of other values over the same positions
// gives the sum of its first k values on the way (into `other_sum`).
std::uint64_t tree_search(const std::vector<std::int64_t>& tree, std::int64_t& rest,
                          const std::vector<std::int64_t>* other = nullptr, std::int64_t* other_sum = nullptr) {
  const std::uint64_t n = tree.size() - 1;
  std::uint64_t k = 0;
  for (std::uint64_t step = std::bit_floor(n); step > 0; step /= 2) {
    if (k + step <= n && tree[k + step] <= rest) {
      k += step;
      rest -= tree[k];
      if (other != nullptr) *other_sum += (*other)[k];
    }
  }
  return k;
}

}  // namespace

// Turns a sequence of runs and stored counts into blocks: runs of at least
// kMinRunParagraphs (and shorter ones with no stored counts beside them)
// become run blocks, everything else is stored in counted blocks of at most
// kMaxBlockParagraphs. Equal neighbouring runs merge.
class VisualLineIndex::Packer {
 public:
  void add_run(std::uint64_t paragraphs, int rows) {
    if (paragraphs == 0) return;
    if (held_paragraphs_ > 0 && held_rows_ == rows) {
      held_paragraphs_ += paragraphs;
    } else {
      // A short run between two other counts is stored.
      if (held_paragraphs_ > 0) spill_held();
      if (pending_.empty() && !out_.empty() && out_.back().is_run() && out_.back().fill == rows) {
        extend_last_run(paragraphs);
        return;
      }
      held_paragraphs_ = paragraphs;
      held_rows_ = rows;
    }
    if (held_paragraphs_ >= kMinRunParagraphs) {
      flush_counts();
      emit_run(held_paragraphs_, held_rows_);
      held_paragraphs_ = 0;
    }
  }

  // Stored counts; long stretches of one count among them become runs.
  void add_counts(const int* counts, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
      std::size_t j = i + 1;
      while (j < n && counts[j] == counts[i]) ++j;
      if (j - i >= kMinRunParagraphs) {
        add_run(j - i, counts[i]);
      } else {
        if (held_paragraphs_ > 0) spill_held();
        append(counts + i, j - i);
      }
      i = j;
    }
  }

  void add_block_part(const Block& block, std::uint32_t from, std::uint32_t to) {
    if (to <= from) return;
    if (block.is_run()) {
      add_run(to - from, block.fill);
    } else {
      add_counts(block.counts.data() + from, to - from);
    }
  }

  std::vector<Block> finish() {
    if (held_paragraphs_ > 0) {
      if (pending_.empty()) {
        emit_run(held_paragraphs_, held_rows_);
        held_paragraphs_ = 0;
      } else {
        spill_held();
      }
    }
    flush_counts();
    return std::move(out_);
  }

 private:
  void spill_held() {
    const std::vector<int> repeated(held_paragraphs_, held_rows_);
    held_paragraphs_ = 0;
    append(repeated.data(), repeated.size());
  }

  void append(const int* counts, std::size_t n) {
    while (n > 0) {
      if (pending_.size() == kMaxBlockParagraphs) emit_counted(kBlockParagraphs);
      const std::size_t take = std::min<std::size_t>(n, kMaxBlockParagraphs - pending_.size());
      pending_.insert(pending_.end(), counts, counts + take);
      counts += take;
      n -= take;
    }
  }

  void flush_counts() {
    if (!pending_.empty()) emit_counted(pending_.size());
  }

  void emit_counted(std::size_t n) {
    Block block;
    block.counts.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    block.paragraphs = static_cast<std::uint32_t>(n);
    build_tree(block.tree, n, [&](std::size_t i) { return block.counts[i]; });
    block.rows = tree_prefix(block.tree, n);
    out_.push_back(std::move(block));
  }

  void emit_run(std::uint64_t paragraphs, int rows) {
    if (!out_.empty() && out_.back().is_run() && out_.back().fill == rows) {
      extend_last_run(paragraphs);
      return;
    }
    Block block;
    block.paragraphs = static_cast<std::uint32_t>(paragraphs);
    block.fill = rows;
    block.rows = static_cast<std::int64_t>(paragraphs) * rows;
    out_.push_back(std::move(block));
  }

  void extend_last_run(std::uint64_t paragraphs) {
    Block& last = out_.back();
    last.paragraphs = static_cast<std::uint32_t>(last.paragraphs + paragraphs);
    last.rows += static_cast<std::int64_t>(paragraphs) * last.fill;
  }

  std::vector<Block> out_;
  std::vector<int> pending_;  // counts to store, at most kMaxBlockParagraphs
  // A run too short to keep on its own yet: it stays a run unless stored
  // counts or another count follow it.
  std::uint64_t held_paragraphs_ = 0;
  int held_rows_ = 0;
};

void VisualLineIndex::reset(std::vector<int> counts) {
  Packer packer;
  packer.add_counts(counts.data(), counts.size());
  install(packer.finish());
}

void VisualLineIndex::reset_runs(const std::vector<Run>& runs) {
  install({});
  splice(0, 0, runs);
}

void VisualLineIndex::splice(std::uint32_t first, std::uint32_t erased, const std::vector<Run>& inserted) {
  const std::uint64_t from = std::min<std::uint64_t>(first, size_);
  const std::uint64_t removed = std::min<std::uint64_t>(erased, size_ - from);
  std::uint64_t room = kMaxParagraphs - (size_ - removed);
  std::vector<Run> runs;
  for (const Run& run : inserted) {
    const std::uint64_t paragraphs = std::min<std::uint64_t>(run.paragraphs, room);
    if (paragraphs == 0) continue;
    runs.push_back({static_cast<std::uint32_t>(paragraphs), run.rows});
    room -= paragraphs;
  }
  if (removed == 0 && runs.empty()) return;
  if (removed == 0 && runs.size() == 1 && insert_in_place(from, runs.front())) return;
  if (runs.empty() && erase_in_place(from, static_cast<std::uint32_t>(removed))) return;
  const auto add_runs = [&runs](Packer& packer) {
    for (const Run& run : runs) packer.add_run(run.paragraphs, run.rows);
  };
  if (blocks_.empty()) {
    Packer packer;
    add_runs(packer);
    install(packer.finish());
    return;
  }
  const Place head = from < size_ ? locate(from) : Place{blocks_.size() - 1, blocks_.back().paragraphs};
  Place tail = head;
  if (removed > 0) {
    tail = locate(from + removed - 1);
    ++tail.offset;
  }
  repack(head, tail, add_runs);
}

bool VisualLineIndex::insert_in_place(std::uint64_t paragraph, const Run& run) {
  if (blocks_.empty()) return false;
  const std::int64_t rows = static_cast<std::int64_t>(run.paragraphs) * run.rows;
  const auto take = [&](Place place) {
    Block& block = blocks_[place.block];
    if (block.is_run()) {
      if (block.fill != run.rows) return false;
    } else {
      if (block.counts.size() + run.paragraphs > kMaxBlockParagraphs) return false;
      block.counts.insert(block.counts.begin() + place.offset, run.paragraphs, run.rows);
      build_tree(block.tree, block.counts.size(), [&](std::size_t k) { return block.counts[k]; });
    }
    block.paragraphs += run.paragraphs;
    block.rows += rows;
    add_to_block(place.block, run.paragraphs, rows);
    return true;
  };
  // At a block boundary the paragraphs may join the end of the block before.
  std::size_t before = blocks_.size();
  if (paragraph < size_) {
    const Place inside = locate(paragraph);
    if (take(inside)) return true;
    if (inside.offset > 0 || inside.block == 0) return false;
    before = inside.block;
  }
  return take({before - 1, blocks_[before - 1].paragraphs});
}

bool VisualLineIndex::erase_in_place(std::uint64_t first, std::uint32_t count) {
  const Place place = locate(first);
  Block& block = blocks_[place.block];
  // Erasures across blocks and of whole blocks change the blocks.
  if (std::uint64_t{place.offset} + count > block.paragraphs || count == block.paragraphs) return false;
  const std::uint32_t left = block.paragraphs - count;
  if (!block.is_run() && left < kMinBlockParagraphs && blocks_.size() > 1) return false;
  std::int64_t rows = 0;
  if (block.is_run()) {
    rows = static_cast<std::int64_t>(count) * block.fill;
  } else {
    const auto begin = block.counts.begin() + place.offset;
    for (auto it = begin; it != begin + count; ++it) rows += *it;
    block.counts.erase(begin, begin + count);
    build_tree(block.tree, block.counts.size(), [&](std::size_t k) { return block.counts[k]; });
  }
  block.paragraphs = left;
  block.rows -= rows;
  add_to_block(place.block, -static_cast<std::int64_t>(count), -rows);
  return true;
}

template <class Middle>
void VisualLineIndex::repack(Place head, Place tail, Middle&& middle) {
  const std::size_t lo = head.block > 0 ? head.block - 1 : 0;
  const std::size_t hi = std::min(blocks_.size(), tail.block + 2);
  Packer packer;
  for (std::size_t b = lo; b < head.block; ++b) packer.add_block_part(blocks_[b], 0, blocks_[b].paragraphs);
  packer.add_block_part(blocks_[head.block], 0, head.offset);
  middle(packer);
  packer.add_block_part(blocks_[tail.block], tail.offset, blocks_[tail.block].paragraphs);
  for (std::size_t b = tail.block + 1; b < hi; ++b) packer.add_block_part(blocks_[b], 0, blocks_[b].paragraphs);
  std::vector<Block> packed = packer.finish();
  const auto at = blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(lo),
                                blocks_.begin() + static_cast<std::ptrdiff_t>(hi));
  blocks_.insert(at, std::make_move_iterator(packed.begin()), std::make_move_iterator(packed.end()));
  index_blocks();
}

void VisualLineIndex::update(std::uint32_t paragraph, int rows) {
  if (paragraph >= size_) return;
  const Place place = locate(paragraph);
  Block& block = blocks_[place.block];
  if (block.is_run()) {
    if (block.fill == rows) return;
    // Stored counts for the window of the run that holds the paragraph;
    // windows line up from the run's start, so neighbouring updates fill
    // neighbouring blocks.
    const std::uint32_t start = place.offset - place.offset % kBlockParagraphs;
    const std::uint32_t end = std::min(block.paragraphs, start + kBlockParagraphs);
    std::vector<int> window(end - start, block.fill);
    window[place.offset - start] = rows;
    repack({place.block, start}, {place.block, end},
           [&window](Packer& packer) { packer.add_counts(window.data(), window.size()); });
    return;
  }
  const std::int64_t delta = static_cast<std::int64_t>(rows) - block.counts[place.offset];
  if (delta == 0) return;
  block.counts[place.offset] = rows;
  tree_add(block.tree, std::uint64_t{place.offset} + 1, delta);
  block.rows += delta;
  add_to_block(place.block, 0, delta);
}

int VisualLineIndex::row_count(std::uint32_t paragraph) const {
  if (paragraph >= size_) return 0;
  const Place place = locate(paragraph);
  const Block& block = blocks_[place.block];
  return block.is_run() ? block.fill : block.counts[place.offset];
}

std::int64_t VisualLineIndex::visual_lines_before(std::uint32_t paragraph) const {
  if (paragraph == 0 || blocks_.empty()) return 0;
  if (paragraph >= size_) return total_;
  auto rest = static_cast<std::int64_t>(paragraph);
  std::int64_t rows = 0;
  const std::uint64_t b = tree_search(paragraph_tree_, rest, &row_tree_, &rows);
  const Block& block = blocks_[b];
  return rows + (block.is_run() ? rest * block.fill : tree_prefix(block.tree, static_cast<std::uint64_t>(rest)));
}

std::uint32_t VisualLineIndex::paragraph_at_visual_line(std::int64_t v) const {
  if (v < 0 || blocks_.empty()) return 0;
  if (v >= total_) return static_cast<std::uint32_t>(size_ - 1);
  // The largest prefix of blocks with at most v rows: the next block has
  // rows, and row v is among them. Inside it the same search skips the
  // paragraphs with no rows.
  std::int64_t rest = v;
  std::int64_t start = 0;
  const std::uint64_t b = tree_search(row_tree_, rest, &paragraph_tree_, &start);
  const Block& block = blocks_[b];
  const std::uint64_t offset = block.is_run() ? static_cast<std::uint64_t>(rest / block.fill)
                                              : tree_search(block.tree, rest);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(start) + offset);
}

std::uint64_t VisualLineIndex::stored_counts() const {
  std::uint64_t stored = 0;
  for (const Block& block : blocks_) stored += block.counts.size();
  return stored;
}

VisualLineIndex::Place VisualLineIndex::locate(std::uint64_t paragraph) const {
  auto rest = static_cast<std::int64_t>(paragraph);
  const std::uint64_t b = tree_search(paragraph_tree_, rest);
  return {b, static_cast<std::uint32_t>(rest)};
}

void VisualLineIndex::install(std::vector<Block> blocks) {
  blocks_ = std::move(blocks);
  index_blocks();
}

void VisualLineIndex::index_blocks() {
  build_tree(paragraph_tree_, blocks_.size(), [&](std::size_t b) { return blocks_[b].paragraphs; });
  build_tree(row_tree_, blocks_.size(), [&](std::size_t b) { return blocks_[b].rows; });
  size_ = static_cast<std::uint64_t>(tree_prefix(paragraph_tree_, blocks_.size()));
  total_ = tree_prefix(row_tree_, blocks_.size());
}

void VisualLineIndex::add_to_block(std::size_t block, std::int64_t paragraphs, std::int64_t rows) {
  if (paragraphs != 0) tree_add(paragraph_tree_, block + 1, paragraphs);
  if (rows != 0) tree_add(row_tree_, block + 1, rows);
  size_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(size_) + paragraphs);
  total_ += rows;
}

}  // namespace editor::layout
