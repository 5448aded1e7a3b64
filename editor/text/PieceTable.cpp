/*
 * Keeps a text as a treap of immutable nodes in document order, each holding a piece of the
 * original or of the append-only added buffer. Nodes cache the length and newline count of their
 * subtree, and lookups descend by these sums. An insert or erase splits the tree and merges the
 * parts, copying just the nodes on the touched paths, so snapshots and frozen texts keep their old
 * roots. A large mapped file starts progressive: one piece with a placeholder newline count, while
 * the line index answers line queries until an edit or the last block makes the counts exact.
 */
#include "editor/text/PieceTable.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "editor/text/FrozenText.h"
#include "editor/util/Saturate.h"

namespace editor {

namespace {

using NodePtr = PieceTable::NodePtr;
using Node = PieceTable::Node;

// Process-wide load generations; 0 is the default-constructed table's.
std::atomic<std::uint64_t> g_version_counter{0};

// fetch_add returns the value before the addition, so the first generation is 1. Relaxed order is
// enough because the number has to be unique but publishes no other data.
std::uint64_t next_version() {
  return g_version_counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t random_priority() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return static_cast<std::uint32_t>(generator());
}

std::uint64_t length_of(const NodePtr& node) { return node ? node->total_length : 0; }
std::uint64_t newlines_of(const NodePtr& node) { return node ? node->total_newlines : 0; }

NodePtr make_node(const Piece& piece, std::uint32_t priority, NodePtr left,
                  NodePtr right) {
  auto node = std::make_shared<Node>();
  node->piece = piece;
  node->priority = priority;
  // The sums are taken before the children are moved into the node; afterwards `left` and `right`
  // are null and would count as 0.
  node->total_length = length_of(left) + piece.length + length_of(right);
  node->total_newlines = newlines_of(left) + piece.newlines + newlines_of(right);
  node->left = std::move(left);
  node->right = std::move(right);
  return node;
}

// Builds a replacement with the same piece and priority and fresh sums; the old node stays
// untouched for the snapshots that share it.
NodePtr with_children(const NodePtr& node, NodePtr left, NodePtr right) {
  return make_node(node->piece, node->priority, std::move(left), std::move(right));
}

// Joins two trees where all of `a` comes before `b` in the text. The root with the higher priority
// stays on top, and the other tree goes into its inner side: with roots 9 and 5, `a` keeps its
// left child and its right child is merged with `b`. On a tie `b` wins, so a child may equal its
// parent's priority.
NodePtr merge(const NodePtr& a, const NodePtr& b) {
  if (!a) return b;
  if (!b) return a;
  if (a->priority > b->priority) return with_children(a, a->left, merge(a->right, b));
  return with_children(b, merge(a, b->left), b->right);
}

// Both halves of a cut piece keep the cut node's priority; the line index
// counts the newlines of the first half.
std::pair<NodePtr, NodePtr> split_at_offset(const NodePtr& node, std::uint64_t k,
                                            const BufferLineIndex& index) {
  if (!node) return {nullptr, nullptr};
  const std::uint64_t s = length_of(node->left);
  const Piece& p = node->piece;
  // A cut exactly at the piece's start goes left, which leaves the whole piece in the second half.
  if (k <= s) {
    auto [a, b] = split_at_offset(node->left, k, index);
    return {std::move(a), with_children(node, std::move(b), node->right)};
  }
  // Strict on both sides, so neither half is empty. With 4 bytes to the left and a piece of 10, k
  // = 9 gives two halves of 5, while k = 14 moves on to the right child with k = 0.
  if (k < s + p.length) {
    const std::uint64_t head = k - s;
    const std::uint64_t c = index.count_newlines_in_range(p.buffer, p.start, head);
    Piece left_piece{p.buffer, p.start, head, c};
    Piece right_piece{p.buffer, p.start + head, p.length - head, p.newlines - c};
    return {make_node(left_piece, node->priority, node->left, nullptr),
            make_node(right_piece, node->priority, nullptr, node->right)};
  }
  auto [a, b] = split_at_offset(node->right, k - s - p.length, index);
  return {with_children(node, node->left, std::move(a)), std::move(b)};
}

// A treap over `pieces` in their order with fresh random priorities, built
// in one pass: a Cartesian tree by the stack of the rightmost path, then the
// immutable nodes bottom-up.
NodePtr build_treap(const std::vector<Piece>& pieces) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const std::size_t n = pieces.size();
  std::vector<std::uint32_t> priority(n);
  std::vector<std::size_t> left(n, kNone);
  std::vector<std::size_t> right(n, kNone);
  std::vector<std::size_t> spine;
  for (std::size_t i = 0; i < n; ++i) {
    priority[i] = random_priority();
    std::size_t last = kNone;
    // `spine` is the rightmost path, with priorities that do not rise from front to back. A new
    // piece pops the lower ones and takes the last popped as its left child: priorities 5, 2, 7
    // first hang 2 to the right of 5, then 7 pops both and adopts 5. Each index is pushed once, so
    // the pass is linear.
    while (!spine.empty() && priority[spine.back()] < priority[i]) {
      last = spine.back();
      spine.pop_back();
    }
    left[i] = last;
    if (!spine.empty()) right[spine.back()] = i;
    spine.push_back(i);
  }
  if (spine.empty()) return nullptr;
  // Children before parents: a post-order walk without recursion, since a
  // treap's depth is only logarithmic in expectation.
  std::vector<NodePtr> built(n);
  std::vector<std::pair<std::size_t, bool>> stack{{spine.front(), false}};
  while (!stack.empty()) {
    auto [i, children_done] = stack.back();
    stack.pop_back();
    if (children_done) {
      // The children were pushed above this entry's second visit, so both are built by now. Each
      // has a single parent and can be moved out.
      built[i] = make_node(pieces[i], priority[i], left[i] == kNone ? nullptr : std::move(built[left[i]]),
                           right[i] == kNone ? nullptr : std::move(built[right[i]]));
      continue;
    }
    stack.push_back({i, true});
    if (left[i] != kNone) stack.push_back({left[i], false});
    if (right[i] != kNone) stack.push_back({right[i], false});
  }
  return std::move(built[spine.front()]);
}

}  // namespace

PieceTable::PieceTable() = default;

// The index is filled before seeding, because the root piece takes its newline count from it.
PieceTable::PieceTable(std::string text) : original_(std::make_shared<const std::string>(std::move(text))) {
  line_index_.scan_original(*original_);
  seed_from_original();
  version_ = next_version();
}

PieceTable::~PieceTable() { unmap(); }

PieceTable::PieceTable(PieceTable&& other) noexcept { *this = std::move(other); }

// The version moves along with the contents, so block results that workers are still scanning are
// accepted by the new owner. The source becomes an empty table of generation 0.
PieceTable& PieceTable::operator=(PieceTable&& other) noexcept {
  if (this == &other) return *this;
  unmap();
  original_ = std::move(other.original_);
  added_ = std::move(other.added_);
  mapping_ = std::move(other.mapping_);
  line_index_ = std::move(other.line_index_);
  root_ = std::move(other.root_);
  progressive_ = other.progressive_;
  version_ = other.version_;
  progressive_size_ = other.progressive_size_;
  damaged_ = other.damaged_;
  other.original_.reset();
  other.added_.clear();
  other.root_ = nullptr;
  other.progressive_ = false;
  other.version_ = 0;
  other.progressive_size_ = 0;
  other.damaged_ = false;
  return *this;
}

// unmap comes first because it may set damaged_, which is then cleared for the next text. The new
// version turns away worker results that belong to the old one.
void PieceTable::reset_state() {
  unmap();
  original_.reset();
  added_.clear();
  line_index_.clear();
  root_ = nullptr;
  progressive_ = false;
  progressive_size_ = 0;
  damaged_ = false;
  version_ = next_version();
}

// Makes the whole original one piece and drops whatever tree was there. The count is exact once
// the index is complete. An empty original gets a null root, as pieces of length 0 break the
// tree's invariants.
void PieceTable::seed_from_original() {
  const std::uint64_t size = original_size();
  if (size == 0) {
    root_ = nullptr;
    return;
  }
  Piece piece{BufferKind::Original, 0, size, line_index_.exact_original_newline_count()};
  root_ = make_node(piece, random_priority(), nullptr, nullptr);
}

// The table is emptied first, so a failed load leaves an empty text. A file of at least
// `map_threshold` bytes is mapped: below kProgressiveThreshold it is indexed at once, otherwise
// just block 0 is. A smaller file, or one that could not be opened or mapped, is read into owned
// memory.
bool PieceTable::load_from_file(const std::string& path, std::uint64_t map_threshold) {
  reset_state();
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(path, error);
  if (error) return false;

  if (size >= map_threshold && size > 0) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      if ((mapping_ = MappedOriginal::map(fd, size))) {
        if (size < kProgressiveThreshold) {
          line_index_.scan_original(buffer_view(BufferKind::Original));
          seed_from_original();
          return true;
        }
        progressive_size_ = size;
        line_index_.begin_progressive(size, kDefaultIndexBlockSize);
        // With block 0 in, the first lines have exact offsets and the estimates have a measured
        // newline density to work from.
        line_index_.ingest_block(0, scan_block(original_block_bytes(0)));
        // The 0 is a placeholder; while progressive_ is set, line queries go to the index and do
        // not read the tree's newline counts.
        root_ = make_node(Piece{BufferKind::Original, 0, size, 0}, random_priority(),
                          nullptr, nullptr);
        progressive_ = true;
        return true;
      }
    }
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg reports failure as -1, which must be caught before it is converted to a size.
  if (end < 0 || !in) return false;
  auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(end), '\0');
  if (end > 0 && !in.read(bytes->data(), end)) return false;
  original_ = std::move(bytes);
  line_index_.scan_original(*original_);
  seed_from_original();
  return true;
}

std::uint64_t PieceTable::size() const { return length_of(root_); }

std::uint32_t PieceTable::line_count() const {
  // Lines are newlines plus one, so an empty text has one line.
  if (progressive_) return saturate_u32(line_index_.progressive_line_count() + 1);
  return saturate_u32(newlines_of(root_) + 1);
}

// `offset` is made relative to the current subtree on the way down. With 4 bytes to the left and a
// piece of 10, offset 9 reads the piece's byte 5, and offset 14 continues to the right as 0. Past
// the end the result is '\0'.
char PieceTable::at(std::uint64_t offset) const {
  const Node* node = root_.get();
  while (node != nullptr) {
    const std::uint64_t left = length_of(node->left);
    if (offset < left) {
      node = node->left.get();
      continue;
    }
    offset -= left;
    if (offset < node->piece.length) {
      const std::string_view bytes = buffer_view(node->piece.buffer);
      const std::uint64_t position = node->piece.start + offset;
      return position < bytes.size() ? bytes[position] : '\0';
    }
    offset -= node->piece.length;
    node = node->right.get();
  }
  return '\0';
}

std::string PieceTable::substr(std::uint64_t offset, std::uint64_t length) const {
  return substr_of(root_, size(), offset, length);
}

// A snapshot holds nodes but no bytes. Its offsets are resolved in this table's current buffers,
// so it has to stem from this table and the same original.
std::string PieceTable::substr(const Snapshot& snapshot, std::uint64_t offset,
                               std::uint64_t length) const {
  return substr_of(snapshot.root, snapshot.length, offset, length);
}

std::string PieceTable::substr_of(const NodePtr& subtree, std::uint64_t size,
                                  std::uint64_t offset, std::uint64_t length) const {
  std::string out;
  size = std::min(size, length_of(subtree));
  if (offset >= size || length == 0) return out;
  length = std::min(length, size - offset);
  out.reserve(length);
  for_each_chunk_impl(
      subtree, offset, length,
      [](void* context, std::string_view run) {
        static_cast<std::string*>(context)->append(run);
        return true;
      },
      &out);
  return out;
}

void PieceTable::for_each_chunk_impl(const NodePtr& subtree, std::uint64_t from,
                                     std::uint64_t length, ChunkCallback callback,
                                     void* context) const {
  struct Forward {
    ChunkCallback callback;
    void* context;
  } forward{callback, context};
  walk_runs(
      subtree, buffer_view(BufferKind::Original), buffer_view(BufferKind::Added), from, length,
      [](void* to, BufferKind, std::uint64_t, std::string_view run) {
        const auto* target = static_cast<const Forward*>(to);
        return target->callback(target->context, run);
      },
      &forward);
}

// Static, with both buffers passed in, so a frozen text can walk its tree without a table. Runs
// come in document order until the callback returns false. For pieces covering 0-4 and 4-10, from
// 2 and length 5 give end 7: the first run has 2 bytes, the second 3, and the walk stops there.
void PieceTable::walk_runs(const NodePtr& subtree, std::string_view original,
                           std::string_view added, std::uint64_t from,
                           std::uint64_t length, RunCallback callback, void* context) {
  const std::uint64_t total = length_of(subtree);
  if (from >= total || length == 0) return;
  // The length is clipped before it is added, so a huge `length` meaning "to the end" cannot wrap
  // around.
  const std::uint64_t end = from + std::min(length, total - from);

  struct Frame {
    const Node* node;
    std::uint64_t base;  // document offset of the node's subtree
  };
  std::vector<Frame> stack;
  stack.reserve(64);
  const Node* node = subtree.get();
  std::uint64_t base = 0;
  while (true) {
    // Go down the left spine of the subtree at `base`, keeping only nodes
    // whose own piece or right side can still overlap [from, end).
    while (node != nullptr) {
      if (base >= end || base + node->total_length <= from) {
        node = nullptr;
        break;
      }
      const std::uint64_t left = length_of(node->left);
      stack.push_back({node, base});
      // The left side is entered just when it reaches past `from`. The node itself is stacked
      // either way, since its own piece or right side may still overlap.
      node = from < base + left ? node->left.get() : nullptr;
    }
    if (stack.empty()) return;
    const Frame frame = stack.back();
    stack.pop_back();
    const Piece& piece = frame.node->piece;
    const std::uint64_t piece_begin = frame.base + length_of(frame.node->left);
    const std::uint64_t piece_end = piece_begin + piece.length;
    const std::uint64_t lo = std::max(piece_begin, from);
    const std::uint64_t hi = std::min(piece_end, end);
    // A snapshot that outlived its mapping (destroy_mapping) points past the
    // buffer; its runs are clipped to the bytes that exist.
    const std::string_view bytes = piece.buffer == BufferKind::Added ? added : original;
    const std::uint64_t position = piece.start + (lo - piece_begin);
    if (lo < hi && position < bytes.size()) {
      const std::uint64_t run = std::min<std::uint64_t>(hi - lo, bytes.size() - position);
      if (!callback(context, piece.buffer, position, bytes.substr(position, run))) return;
    }
    // Pieces come in order, so once one reaches `end`, nothing after it can overlap the range.
    if (piece_end >= end) return;
    node = frame.node->right.get();
    base = piece_end;
  }
}

// The views are bare pointers, so the holds copied beside them are what keeps the bytes alive.
// Damage is recorded separately because a table that has dropped its mapping remembers it in
// damaged_ alone.
FrozenText PieceTable::freeze() const {
  FrozenText text;
  text.root_ = root_;
  text.size_ = size();
  text.original_ = buffer_view(BufferKind::Original);
  text.added_ = buffer_view(BufferKind::Added);
  text.owned_original_ = mapping_ ? nullptr : original_;
  text.mapping_ = mapping_;
  text.added_holder_ = added_.holder();
  text.damaged_at_freeze_ = mapping_damaged();
  return text;
}

// An in-order walk with its own stack: a node is output after its left side and before its right,
// which gives document order without recursion.
std::vector<Piece> PieceTable::pieces(const Snapshot& snapshot) const {
  std::vector<Piece> out;
  std::vector<const Node*> stack;
  stack.reserve(64);
  const Node* node = snapshot.root.get();
  while (node != nullptr || !stack.empty()) {
    while (node != nullptr) {
      stack.push_back(node);
      node = node->left.get();
    }
    node = stack.back();
    stack.pop_back();
    out.push_back(node->piece);
    node = node->right.get();
  }
  return out;
}

// Line indexing is finished first, because cutting a piece needs exact newline counts for both
// halves. An offset past the end appends: 3 bytes inserted at 20 into a text of 10 return {10,
// 13}. Empty input returns the offset as given.
std::pair<std::uint64_t, std::uint64_t> PieceTable::insert(std::uint64_t offset,
                                                           std::string_view bytes) {
  if (progressive_) finalize_lines();
  if (bytes.empty()) return {offset, offset};
  const Piece piece = append_to_added(bytes);
  const std::uint64_t p = std::min(offset, size());
  auto [left, right] = split_at_offset(root_, p, line_index_);
  NodePtr node = make_node(piece, random_priority(), nullptr, nullptr);
  root_ = merge(merge(left, node), right);
  return {p, p + bytes.size()};
}

std::string PieceTable::erase(std::uint64_t offset, std::uint64_t length) {
  if (progressive_) finalize_lines();
  std::string removed;
  const std::uint64_t total = size();
  if (root_ == nullptr || length == 0 || offset >= total) return removed;
  const std::uint64_t n = std::min(length, total - offset);
  auto [left, rest] = split_at_offset(root_, offset, line_index_);
  // `rest` starts at the erased range, so the second cut is at `n`, not at offset + n. The bytes
  // stay in their buffer, and older snapshots can still read them.
  auto [middle, right] = split_at_offset(rest, n, line_index_);
  removed = substr_of(middle, n, 0, n);
  root_ = merge(left, right);
  return removed;
}

// Rebuilds the piece list in one pass instead of splitting the tree for each edit. Edits must be
// ascending, must not overlap and must use offsets of the old text, because `keep` moves forward
// only. For "abcdef", replacing [1, 2) with "X" and removing [4, 5) keeps "a", adds "X", then
// keeps "cd" and "f".
void PieceTable::replace_ranges(const std::vector<RangeEdit>& edits) {
  if (progressive_) finalize_lines();
  if (edits.empty()) return;
  const std::vector<Piece> old_pieces = pieces(snapshot());
  std::vector<Piece> result;
  // An edit adds at most its inserted piece and one more fragment of the piece it cuts.
  result.reserve(old_pieces.size() + 2 * edits.size());
  std::size_t index = 0;         // the old piece holding `at`
  std::uint64_t piece_from = 0;  // that piece's first offset
  // Appends the old text of [at, to).
  auto keep = [&](std::uint64_t at, std::uint64_t to) {
    while (at < to && index < old_pieces.size()) {
      const Piece& piece = old_pieces[index];
      const std::uint64_t piece_to = piece_from + piece.length;
      if (at >= piece_to) {
        ++index;
        piece_from = piece_to;
        continue;
      }
      const std::uint64_t head = at - piece_from;
      const std::uint64_t length = std::min(to, piece_to) - at;
      // Equal lengths mean the whole piece is kept, so its known newline count is reused; a
      // fragment has to be counted again.
      if (length == piece.length) {
        result.push_back(piece);
      } else {
        result.push_back({piece.buffer, piece.start + head, length,
                          line_index_.count_newlines_in_range(piece.buffer, piece.start + head, length)});
      }
      at += length;
    }
  };
  std::uint64_t at = 0;
  for (const RangeEdit& edit : edits) {
    keep(at, edit.start);
    if (!edit.text.empty()) result.push_back(append_to_added(edit.text));
    at = edit.end;
  }
  // size() still gives the old length here, since root_ is replaced on the next line.
  keep(at, size());
  root_ = build_treap(result);
}

std::uint64_t PieceTable::offset_of_line(std::uint32_t line) const {
  const std::uint64_t total = size();
  if (line == 0 || root_ == nullptr) return 0;
  if (progressive_) {
    const auto exact = line_index_.exact_offset_of_line(line);
    return std::min(total, exact ? *exact : line_index_.estimate_offset_of_line(line));
  }
  if (line > root_->total_newlines) return total;
  std::uint64_t remaining = line - 1;  // 0-based newline to find
  std::uint64_t offset = 0;
  const Node* node = root_.get();
  while (node != nullptr) {
    const std::uint64_t left_newlines = newlines_of(node->left);
    // `remaining` is 0-based, so a left side holding exactly that many newlines does not contain
    // the wanted one.
    if (left_newlines > remaining) {
      node = node->left.get();
      continue;
    }
    remaining -= left_newlines;
    const Piece& piece = node->piece;
    if (remaining < piece.newlines) {
      const auto newline = line_index_.nth_newline_in_range(piece.buffer, piece.start,
                                                            piece.length, remaining);
      if (!newline) return total;
      return offset + length_of(node->left) + (*newline - piece.start) + 1;
    }
    remaining -= piece.newlines;
    offset += length_of(node->left) + piece.length;
    node = node->right.get();
  }
  return total;
}

std::uint32_t PieceTable::line_at(std::uint64_t offset) const {
  offset = std::min(offset, size());
  if (progressive_) return saturate_u32(line_index_.line_at_offset(offset));
  std::uint64_t line = 0;
  const Node* node = root_.get();
  while (node != nullptr) {
    const std::uint64_t left = length_of(node->left);
    if (offset < left) {
      node = node->left.get();
      continue;
    }
    line += newlines_of(node->left);
    offset -= left;
    const Piece& piece = node->piece;
    if (offset < piece.length) {
      line += line_index_.count_newlines_in_range(piece.buffer, piece.start, offset);
      break;
    }
    line += piece.newlines;
    offset -= piece.length;
    node = node->right.get();
  }
  return saturate_u32(line);
}

Location PieceTable::to_location(std::uint64_t offset) const {
  offset = std::min(offset, size());
  Location location;
  location.line = line_at(offset);
  const std::uint64_t start = offset_of_line(location.line);
  // Columns are bytes. While lines are estimated, the start may lie beyond `offset`; column 0 then
  // avoids a wrapped subtraction.
  location.column = start <= offset ? static_cast<std::uint32_t>(offset - start) : 0;
  return location;
}

// The sum is not clipped, so a column beyond the line's length gives an offset in a later line or
// past the end.
std::uint64_t PieceTable::to_position(Location location) const {
  return offset_of_line(location.line) + location.column;
}

PieceTable::Snapshot PieceTable::snapshot() const {
  return Snapshot{root_, length_of(root_), newlines_of(root_)};
}

// Putting the root back is enough, because editing appends to the added buffer and leaves the
// bytes that older pieces refer to in place.
void PieceTable::restore(const Snapshot& snapshot) { root_ = snapshot.root; }

bool PieceTable::verify_invariants() const {
  const std::uint64_t original_length = original_size();
  const std::uint64_t added_length = added_.size();
  // A progressive table's piece carries a placeholder count, which would fail the comparison.
  const bool check_newlines = line_index_.is_complete() && !progressive_;
  // Depth-first over the whole tree with an explicit stack.
  std::vector<const Node*> stack;
  if (root_) stack.push_back(root_.get());
  while (!stack.empty()) {
    const Node* node = stack.back();
    stack.pop_back();
    const Piece& piece = node->piece;
    if (piece.length == 0) return false;
    const std::uint64_t limit =
        piece.buffer == BufferKind::Original ? original_length : added_length;
    // The start is checked first so that the subtraction cannot wrap; adding start and length
    // could overflow instead.
    if (piece.start > limit || piece.length > limit - piece.start) return false;
    if (node->total_length != length_of(node->left) + piece.length + length_of(node->right))
      return false;
    if (node->total_newlines !=
        newlines_of(node->left) + piece.newlines + newlines_of(node->right))
      return false;
    if (check_newlines &&
        piece.newlines !=
            line_index_.count_newlines_in_range(piece.buffer, piece.start, piece.length))
      return false;
    for (const NodePtr& child : {node->left, node->right}) {
      if (!child) continue;
      // Equal priorities pass, since the two halves of a cut piece share one.
      if (child->priority > node->priority) return false;
      stack.push_back(child.get());
    }
  }
  return true;
}

// A mapping takes precedence over owned bytes, so a table switches between them by setting or
// dropping mapping_.
std::string_view PieceTable::buffer_view(BufferKind buffer) const {
  if (buffer == BufferKind::Added) return added_.view();
  if (mapping_) return mapping_->bytes();
  return original_ ? std::string_view(*original_) : std::string_view();
}

Piece PieceTable::append_to_added(std::string_view bytes) {
  const std::uint64_t start = added_.size();
  added_.append(bytes);
  // The index has to learn of the new bytes before it is asked to count them below.
  line_index_.on_appended_to_added(bytes, start);
  const std::uint64_t newlines =
      line_index_.count_newlines_in_range(BufferKind::Added, start, bytes.size());
  return Piece{BufferKind::Added, start, bytes.size(), newlines};
}

const char* PieceTable::original_data() const {
  return buffer_view(BufferKind::Original).data();
}

std::uint64_t PieceTable::original_size() const {
  return buffer_view(BufferKind::Original).size();
}

PieceTable::OriginalShare PieceTable::share_original() const {
  if (mapping_) return {mapping_, buffer_view(BufferKind::Original)};
  return {original_, buffer_view(BufferKind::Original)};
}

std::uint64_t PieceTable::index_block_count() const { return line_index_.block_count(); }

std::uint64_t PieceTable::index_block_size() const { return line_index_.block_size(); }

std::string_view PieceTable::original_block_bytes(std::uint64_t block) const {
  const std::uint64_t block_size = line_index_.block_size();
  const std::uint64_t total = original_size();
  if (block_size == 0 || block >= line_index_.block_count()) return {};
  const std::uint64_t start = block * block_size;
  if (start >= total) return {};
  // substr clips the last block: of 2,500,000 bytes in blocks of 1,048,576, block 2 starts at
  // 2,097,152 and has 402,848.
  return buffer_view(BufferKind::Original).substr(start, block_size);
}

// Scans the missing blocks on the calling thread, then replaces the placeholder piece by one with
// the exact count. Edits call this before they change the tree, so reseeding does not discard
// them.
void PieceTable::finalize_lines() {
  if (!progressive_) return;
  for (std::uint64_t block = 0; block < line_index_.block_count(); ++block) {
    if (line_index_.block_ingested(block)) continue;
    line_index_.ingest_block(block, scan_block(original_block_bytes(block)));
  }
  seed_from_original();
  progressive_ = false;
  progressive_size_ = 0;
}

// True just for the call that completes the index, which tells the caller that line numbers are
// now exact. A result from another load is refused by its version, and a block that is already in
// changes nothing.
bool PieceTable::ingest_block_from_worker(std::uint64_t block,
                                          const BlockNewlines& newlines,
                                          std::uint64_t version) {
  if (!progressive_ || version != version_) return false;
  line_index_.ingest_block(block, newlines);
  if (!line_index_.is_complete()) return false;
  finalize_lines();
  return true;
}

// Takes over a finished index instead of scanning; one that is incomplete or made for another size
// is ignored. The root goes back to the whole original, so current edits leave the text, and the
// new version rejects late worker results.
void PieceTable::restore_full_index(BufferLineIndex index) {
  if (!index.is_complete() || index.total_bytes() != original_size()) return;
  // Snapshots of earlier edits may still reference the added buffer, so its
  // newlines stay known.
  if (index.count_newlines_in_range(BufferKind::Added, 0, added_.size()) == 0)
    index.on_appended_to_added(added_.view(), 0);
  line_index_ = std::move(index);
  seed_from_original();
  progressive_ = false;
  progressive_size_ = 0;
  version_ = next_version();
}

bool PieceTable::release_mmap_to_owned(std::uint64_t byte_limit) {
  if (!mapping_ || progressive_ || mapping_->bytes().size() >= byte_limit) return false;
  // The copy is made while the mapping still exists. Pieces hold offsets rather than pointers, so
  // the tree and its snapshots stay valid over the owned bytes. A size equal to `byte_limit` stays
  // mapped.
  original_ = std::make_shared<const std::string>(mapping_->bytes());
  unmap();
  return true;
}

// Empties the whole text, inserted pieces included. Clearing progressive_ also makes late worker
// results bounce.
void PieceTable::destroy_mapping() {
  if (!mapping_) return;
  unmap();
  // The text's original bytes are gone with the mapping.
  root_ = nullptr;
  progressive_ = false;
  progressive_size_ = 0;
}

void PieceTable::unmap() {
  if (!mapping_) return;
  // Saved before the mapping is let go, because it could not be asked afterwards.
  damaged_ = damaged_ || mapping_->damaged();
  // The mapping itself goes with its last holder (a frozen copy may still
  // be reading it).
  mapping_.reset();
}

// Starts the progressive state over text in memory with no block indexed yet. Empty text has no
// blocks and its index is complete at once, so the table stays non-progressive.
void PieceTable::seed_progressive(std::string text, std::uint64_t block_size) {
  reset_state();
  original_ = std::make_shared<const std::string>(std::move(text));
  line_index_.begin_progressive(original_->size(), block_size);
  if (original_->empty()) return;
  root_ = make_node(Piece{BufferKind::Original, 0, original_->size(), 0},
                    random_priority(), nullptr, nullptr);
  progressive_ = true;
  progressive_size_ = original_->size();
}

bool PieceTable::mapping_damaged() const {
  return damaged_ || (mapping_ && mapping_->damaged());
}

}  // namespace editor
