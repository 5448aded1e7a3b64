// Where the newlines ('\n', 0x0A) of a piece table's two buffers are.
//
// The original buffer is indexed in fixed-size blocks that may arrive in any
// order: a background worker scans blocks with `scan_block` and the owning
// thread hands each result to `ingest_block`. While blocks are missing, line
// counts and line offsets are extrapolated from the blocks that are in. The
// added buffer is indexed as bytes are appended to it.
//
//   BufferLineIndex index;
//   index.begin_progressive(file_size, kDefaultIndexBlockSize);
//   index.ingest_block(3, scan_block(bytes_of_block_3));
//   std::uint64_t lines = index.progressive_line_count() + 1;
//
// Used by PieceTable (which owns one), the document model and the line-index
// sidecar reader and writer. Belongs to one thread; only `scan_block` runs on
// workers, and a share of a complete index (`share_original`) may be read on
// any thread. Moved, never copied, between its owners.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/text/Piece.h"

namespace editor {

// Block size of the progressive index of mapped files, and the size used
// whenever a block size of 0 is asked for.
inline constexpr std::uint64_t kDefaultIndexBlockSize = 1'048'576;

// Block-local offsets are 32-bit, so a block is always shorter than 4 GiB;
// larger requested sizes are reduced to this.
inline constexpr std::uint64_t kMaxIndexBlockSize = 0xFFFF'FFFFull;

// The newlines of one block of the original buffer: offsets relative to the
// block's first byte, ascending.
struct BlockNewlines {
  std::vector<std::uint32_t> offsets;
};

// Offsets of every '\n' in `bytes`, relative to their start; the same offsets
// a memchr loop finds. Pure; safe on any thread. `bytes` must be shorter than
// 4 GiB.
BlockNewlines scan_block(std::string_view bytes);

// Number of '\n' bytes in `bytes`: as many as scan_block finds, counted with
// the same vector kernels without storing offsets. Pure; safe on any thread.
std::uint64_t count_newlines(std::string_view bytes);

namespace detail {
// The instruction sets scan_block can use; it picks the best one the
// processor has. Exposed so every kernel can be checked on any machine.
enum class ScanKernel { Portable, Sse2, Avx2, Avx512 };
bool scan_kernel_available(ScanKernel kernel);
// scan_block and count_newlines with a given kernel; empty and 0 when the
// kernel is not available.
BlockNewlines scan_block_using(std::string_view bytes, ScanKernel kernel);
std::uint64_t count_newlines_using(std::string_view bytes, ScanKernel kernel);
}  // namespace detail

// The original buffer's newlines as a complete index holds them, shared
// read-only and never changed: a worker may read them (to write a line-index
// sidecar) while the index goes on being used, reset or destroyed.
struct OriginalNewlines {
  std::uint64_t total_bytes = 0;
  std::uint64_t block_size = 0;
  // One entry per block: its newlines as offsets from the original's start,
  // ascending.
  std::shared_ptr<const std::vector<std::vector<std::uint64_t>>> blocks;
};

class BufferLineIndex {
 public:
  BufferLineIndex() = default;
  // A move leaves the source empty, as after `clear`.
  BufferLineIndex(BufferLineIndex&& other) noexcept;
  BufferLineIndex& operator=(BufferLineIndex&& other) noexcept;
  BufferLineIndex(const BufferLineIndex&) = delete;
  BufferLineIndex& operator=(const BufferLineIndex&) = delete;

  // Resets the index for an original of `original_size` bytes cut into
  // blocks of `block_size` (kDefaultIndexBlockSize when 0). Every block is
  // missing; the index is complete at once when the size is 0. The added
  // buffer's newlines are forgotten.
  void begin_progressive(std::uint64_t original_size, std::uint64_t block_size);

  // Takes block `block`'s newlines. False (nothing changes) when the block
  // number is past the last block or the block is already in. Offsets are
  // trusted to be ascending and inside the block.
  bool ingest_block(std::uint64_t block, const BlockNewlines& newlines);

  bool is_complete() const { return complete_; }

  // Indexes the whole original at once, keeping the current block size
  // (kDefaultIndexBlockSize when none). Complete afterwards.
  void scan_original(std::string_view original);

  // An index begun for `original_size` bytes in blocks of `block_size` that
  // takes over vector i, without a copy, as block i's newlines: offsets from
  // the original's start, ascending and inside block i (the sidecar reader
  // checks them). Complete when a vector is given for every block; vectors
  // past the last block are ignored.
  static BufferLineIndex from_absolute_blocks(
      std::uint64_t original_size, std::uint64_t block_size,
      std::vector<std::vector<std::uint64_t>> blocks);

  // The original's newlines without a copy (constant time), or nothing while
  // the index is incomplete.
  std::optional<OriginalNewlines> share_original() const;

  // Block `block`'s offsets relative to its first byte; empty for a missing
  // block or a number past the end.
  std::vector<std::uint32_t> block_local_offsets(std::uint64_t block) const;

  // Newlines of the blocks that are in; exact once complete.
  std::uint64_t exact_original_newline_count() const;

  // Estimated newline count of the original: the known newlines plus the
  // missing bytes at the density of the blocks that are in. Exact when
  // complete or when no block is in.
  std::uint64_t progressive_line_count() const;

  // Start offset of `line` when every block up to its newline is in (line 0
  // always starts at 0); nothing otherwise.
  std::optional<std::uint64_t> exact_offset_of_line(std::uint64_t line) const;

  // line / (estimated newlines + 1) * original size, never above the size.
  std::uint64_t estimate_offset_of_line(std::uint64_t line) const;

  // Line holding `offset` of the original: exact inside the contiguous
  // indexed prefix of blocks, proportional beyond it.
  std::uint64_t line_at_offset(std::uint64_t offset) const;

  // Records the newlines of bytes just appended to the added buffer at
  // `offset`.
  void on_appended_to_added(std::string_view bytes, std::uint64_t offset);

  // Newlines of `buffer` in [start, start + length). Missing blocks of the
  // original count nothing.
  std::uint64_t count_newlines_in_range(BufferKind buffer, std::uint64_t start,
                                        std::uint64_t length) const;

  // Offset of the n-th (0-based) newline of `buffer` at or after `start`,
  // when it lies before start + length.
  std::optional<std::uint64_t> nth_newline_in_range(BufferKind buffer,
                                                    std::uint64_t start,
                                                    std::uint64_t length,
                                                    std::uint64_t n) const;

  // Empties everything: sizes and counts 0, not complete.
  void clear();

  std::uint64_t total_bytes() const { return total_bytes_; }
  std::uint64_t block_size() const { return block_size_; }
  std::uint64_t block_count() const { return ingested_.size(); }
  std::uint64_t ingested_count() const { return ingested_count_; }
  bool block_ingested(std::uint64_t block) const {
    return block < ingested_.size() && ingested_[block] != 0;
  }

 private:
  void recompute_prefix();
  std::uint64_t estimated_newlines() const;

  using Blocks = std::vector<std::vector<std::uint64_t>>;

  // Invariants: ingested_ has block-count entries and prefix_ block count + 1
  // (both empty when there are no blocks); blocks_ is null before the first
  // begin and otherwise holds block-count vectors, missing blocks empty;
  // prefix_[i] sums the offsets of the ingested blocks before i;
  // ingested_count_ counts the nonzero flags; complete_ == (ingested_count_
  // == block count) once begun; leading_ is the number of ingested blocks
  // before the first missing one. The vectors blocks_ points to are written
  // only while the index is incomplete, and every reset replaces them rather
  // than clearing them, so a share of a complete index stays as it was.
  std::vector<std::uint64_t> added_newlines_;
  std::uint64_t total_bytes_ = 0;
  std::uint64_t block_size_ = 0;
  std::shared_ptr<Blocks> blocks_;
  std::vector<std::uint8_t> ingested_;
  std::vector<std::uint64_t> prefix_;
  std::uint64_t ingested_count_ = 0;
  bool complete_ = false;
  std::uint64_t leading_ = 0;
};

}  // namespace editor
