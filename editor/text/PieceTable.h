// The byte buffer behind every text document.
//
// The text is a sequence of pieces pointing into two buffers: the original
// (the file as loaded: an owned string or a read-only private memory map) and
// the added buffer (append-only, receives every inserted byte). The sequence
// is a persistent treap of immutable, atomically reference-counted nodes: an
// edit builds a new root sharing every untouched subtree, so a Snapshot costs
// one reference and stays readable for as long as the table's buffers exist.
// Every node counts the newlines of its subtree, so line lookups descend the
// tree. Bytes are opaque; the table never interprets encodings.
//
//   PieceTable table;
//   if (table.load_from_file(path, kMapThreshold)) {
//     auto before = table.snapshot();
//     table.insert(0, "hello\n");
//     table.restore(before);
//   }
//
// Files of kProgressiveThreshold bytes or more that are mapped are usable
// after one block of their newlines is scanned: until the rest arrive
// (`ingest_block_from_worker`), line counts and offsets are estimates, and the
// first edit completes the index synchronously.
//
// Used by the document model, in-document search, layout, folding, bracket
// matching, the save path's writers and snapshot hunks. A table belongs to one
// thread. Snapshots and subtrees may be released on any thread, and a
// FrozenText (`freeze`) read there. Background indexing never touches the
// table: a worker reads `original_block_bytes`
// (valid while the mapping stays in place) and its results come back through
// `ingest_block_from_worker` on the owning thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "editor/text/BufferLineIndex.h"
#include "editor/text/Piece.h"
#include "editor/text/TextBuffers.h"

namespace editor {

class FrozenText;

// Map threshold the document model loads with: files this big are mapped.
inline constexpr std::uint64_t kMapThreshold = 4'194'304;
// A mapped file of this size or more is indexed progressively.
inline constexpr std::uint64_t kProgressiveThreshold = 4'194'304;
// Limit given to `release_mmap_to_owned` by the editor tab and text view.
inline constexpr std::uint64_t kReleaseMappingLimit = 67'108'864;

struct Location {
  std::uint32_t line = 0;    // 0-based
  std::uint32_t column = 0;  // byte offset within the line
};

class PieceTable {
 public:
  struct Node;
  using NodePtr = std::shared_ptr<const Node>;

  // Immutable once built; always held through NodePtr.
  // Invariants: total_length / total_newlines = left total + own + right
  // total; priority >= each child's priority (unsigned); piece.length > 0.
  struct Node {
    Piece piece;
    std::uint32_t priority = 0;
    std::uint64_t total_length = 0;
    std::uint64_t total_newlines = 0;
    NodePtr left;
    NodePtr right;
  };

  // A moment of the text. Copying copies one shared pointer.
  struct Snapshot {
    NodePtr root;                // null for an empty text
    std::uint64_t length = 0;    // root's total bytes
    std::uint64_t newlines = 0;  // root's total newlines
  };

  // The original's bytes and a share of what holds them: they stay valid,
  // on any thread, for as long as the share is held, also after the table
  // released, replaced or dropped its original.
  struct OriginalShare {
    std::shared_ptr<const void> owner;  // null for an empty original
    std::string_view bytes;
  };

  // Untyped chunk callback: (context, one contiguous run) -> keep going.
  using ChunkCallback = bool (*)(void* context, std::string_view run);
  // The same with where the run lies: its buffer and its offset there.
  using RunCallback = bool (*)(void* context, BufferKind buffer, std::uint64_t offset, std::string_view run);

  // Empty table, version 0.
  PieceTable();
  // Takes `text` as the owned original, indexes all its newlines, takes a
  // new version.
  explicit PieceTable(std::string text);
  ~PieceTable();
  // A move leaves the source empty: no mapping, not progressive, version 0.
  PieceTable(PieceTable&& other) noexcept;
  PieceTable& operator=(PieceTable&& other) noexcept;
  PieceTable(const PieceTable&) = delete;
  PieceTable& operator=(const PieceTable&) = delete;

  // Replaces the whole state with the file at `path`. Files of at least
  // `map_threshold` bytes are mapped (progressively indexed from
  // kProgressiveThreshold on); smaller files, and files that cannot be
  // mapped, are read into memory as raw bytes. False when the file's size
  // cannot be read or it cannot be read; the table is then empty with a
  // fresh version.
  bool load_from_file(const std::string& path, std::uint64_t map_threshold);

  std::uint64_t size() const;
  bool empty() const { return root_ == nullptr; }
  // Newlines + 1; while progressive the estimated newlines + 1. Saturates at
  // the largest u32.
  std::uint32_t line_count() const;

  // The byte at `offset`; NUL at or past the end.
  char at(std::uint64_t offset) const;
  // Bytes of [offset, offset + length) clipped to the text.
  std::string substr(std::uint64_t offset, std::uint64_t length) const;
  // The same over a snapshot of this table, clipped to the snapshot.
  std::string substr(const Snapshot& snapshot, std::uint64_t offset,
                     std::uint64_t length) const;
  // The same over a subtree of this table whose total length is `size`.
  std::string substr_of(const NodePtr& subtree, std::uint64_t size,
                        std::uint64_t offset, std::uint64_t length) const;

  // Calls `fn(std::string_view run)` for each contiguous run of
  // [from, from + length) (clipped) in order until it returns false. Runs
  // point into the buffers and stay valid until the next edit or load.
  template <typename Fn>
  void for_each_chunk(std::uint64_t from, std::uint64_t length, Fn&& fn) const {
    auto thunk = [](void* context, std::string_view run) -> bool {
      return (*static_cast<std::remove_reference_t<Fn>*>(context))(run);
    };
    for_each_chunk_impl(root_, from, length, thunk, &fn);
  }
  void for_each_chunk_impl(const NodePtr& subtree, std::uint64_t from,
                           std::uint64_t length, ChunkCallback callback,
                           void* context) const;
  // The walk behind both: the runs of [from, from + length) of `subtree`,
  // whose pieces point into `original` and `added`. A piece reaching past
  // its buffer (a snapshot that outlived its mapping) is clipped to it.
  static void walk_runs(const NodePtr& subtree, std::string_view original,
                        std::string_view added, std::uint64_t from,
                        std::uint64_t length, RunCallback callback, void* context);

  // The current text as a FrozenText (FrozenText.h), readable on any thread
  // for as long as it is kept, whatever happens to the table.
  FrozenText freeze() const;

  // The snapshot's pieces in document order.
  std::vector<Piece> pieces(const Snapshot& snapshot) const;

  // Inserts at min(offset, size) and returns the inserted range. Completes a
  // progressive index first. Empty bytes change nothing: (offset, offset).
  std::pair<std::uint64_t, std::uint64_t> insert(std::uint64_t offset,
                                                 std::string_view bytes);
  // Removes [offset, min(offset + length, size)) and returns those bytes.
  // Completes a progressive index first. The added buffer never shrinks.
  std::string erase(std::uint64_t offset, std::uint64_t length);
  // One range of replace_ranges: [start, end) becomes `text`.
  struct RangeEdit {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string_view text;
  };
  // Applies every edit at once, as if from the last to the first: the
  // ranges are ascending, do not overlap and lie within the text (offsets
  // of the text before the edits). One walk over the pieces builds the new
  // tree, so a million edits cost a rebuild, not a million tree edits; no
  // subtree is shared with the old root. Completes a progressive index
  // first.
  void replace_ranges(const std::vector<RangeEdit>& edits);

  // Offset of the line's first byte; 0 for line 0; the size past the last
  // line. An estimate beyond the indexed prefix while progressive.
  std::uint64_t offset_of_line(std::uint32_t line) const;
  // Newlines before `offset` (clipped to the size); saturates at the largest
  // u32. An estimate beyond the indexed prefix while progressive.
  std::uint32_t line_at(std::uint64_t offset) const;
  // line_at and the byte column from that line's start (0 when an estimated
  // line start lies after the offset).
  Location to_location(std::uint64_t offset) const;
  // offset_of_line(line) + column.
  std::uint64_t to_position(Location location) const;

  Snapshot snapshot() const;
  // Makes the snapshot's tree current; buffers and line index stay.
  void restore(const Snapshot& snapshot);
  // Totals, priorities, non-empty pieces inside their buffers, and (when the
  // index is complete) each piece's newline count.
  bool verify_invariants() const;

  // The original's bytes (mapping or owned string) or the added buffer.
  std::string_view buffer_view(BufferKind buffer) const;
  // Appends to the added buffer (the line index records its newlines) and
  // returns the Added piece covering the new bytes. Does not touch the tree.
  Piece append_to_added(std::string_view bytes);
  const char* original_data() const;
  OriginalShare share_original() const;

  // Number and size of the original's index blocks.
  std::uint64_t index_block_count() const;
  std::uint64_t index_block_size() const;
  // Bytes of one block of the original (the last may be short; empty past
  // the end).
  std::string_view original_block_bytes(std::uint64_t block) const;

  // Applies a worker's block when the table is progressive and `version`
  // is the table's; otherwise false and nothing changes. True when the index
  // became complete with this block (the root is then rebuilt with exact
  // counts).
  bool ingest_block_from_worker(std::uint64_t block,
                                const BlockNewlines& newlines,
                                std::uint64_t version);
  // Installs a complete index of the original (right after loading, before
  // any edit), rebuilds the root from the original and takes a new version.
  // An incomplete index, or one for another original size, is ignored.
  void restore_full_index(BufferLineIndex index);
  // When a mapping exists, the table is not progressive and the mapping is
  // shorter than `byte_limit`: copies the bytes into owned memory, unmaps and
  // returns true. Workers reading the mapping must be stopped first.
  bool release_mmap_to_owned(std::uint64_t byte_limit);
  // Unmaps and closes the mapping and forgets it. The text, whose original
  // bytes were the mapping's, becomes empty; older snapshots then read only
  // the bytes that still exist.
  void destroy_mapping();
  // Takes `text` as the owned original and starts a progressive index over
  // it with `block_size` (0 = kDefaultIndexBlockSize); no block is in yet.
  // Serves tests of the progressive path.
  void seed_progressive(std::string text, std::uint64_t block_size);

  const BufferLineIndex& line_index() const { return line_index_; }
  std::uint64_t version() const { return version_; }
  bool progressive() const { return progressive_; }
  std::uint64_t progressive_size() const { return progressive_size_; }
  bool has_mapping() const { return mapping_ != nullptr; }
  // True when the mapped file shrank under the mapping and zero bytes were
  // read in place of the missing ones (sticky until the next load, also after
  // the mapping was released to owned memory).
  bool mapping_damaged() const;

 private:
  void reset_state();
  void unmap();
  void seed_from_original();
  void finalize_lines();
  std::uint64_t original_size() const;

  // The original's bytes are the mapping's when one exists, else original_.
  // Both are shared with frozen copies of the text, so neither is ever
  // changed in place once made: a new original replaces the pointer.
  std::shared_ptr<const std::string> original_;
  AddedBytes added_;
  std::shared_ptr<const MappedOriginal> mapping_;
  BufferLineIndex line_index_;
  NodePtr root_;
  bool progressive_ = false;
  std::uint64_t version_ = 0;
  std::uint64_t progressive_size_ = 0;  // original's size while progressive
  bool damaged_ = false;                // a released mapping was damaged
};

}  // namespace editor
