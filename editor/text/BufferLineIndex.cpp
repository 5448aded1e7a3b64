/*
 * Answers line and offset questions from sorted lists of newline positions, one list per
 * fixed-size block of the original text and one for all added text. Blocks may arrive in any order
 * once the tables have been sized; running totals per block then let a binary search find the
 * block that holds a given newline. Line lookups are exact inside the unbroken run of known blocks
 * from the start, and past it they are refused or estimated from the newline density so far. The
 * block lists sit behind a shared pointer, so a finished index can lend them without copying.
 */
#include "editor/text/BufferLineIndex.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace editor {

namespace {

// Offsets of `offsets` in [lo, hi).
std::uint64_t count_between(const std::vector<std::uint64_t>& offsets,
                            std::uint64_t lo, std::uint64_t hi) {
  // Both bounds use lower_bound, so lo is included and hi is not: 3, 7, 9 in [3, 9) counts 2.
  // Needs lo <= hi, because the second search starts at first.
  auto first = std::lower_bound(offsets.begin(), offsets.end(), lo);
  auto last = std::lower_bound(first, offsets.end(), hi);
  return static_cast<std::uint64_t>(last - first);
}

// Lets a range with a huge length mean "to the end" instead of wrapping to a small end.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace

BufferLineIndex::BufferLineIndex(BufferLineIndex&& other) noexcept {
  *this = std::move(other);
}

BufferLineIndex& BufferLineIndex::operator=(BufferLineIndex&& other) noexcept {
  // Without this, the clear below would wipe the index on self-assignment.
  if (this == &other) return *this;
  added_newlines_ = std::move(other.added_newlines_);
  total_bytes_ = other.total_bytes_;
  block_size_ = other.block_size_;
  blocks_ = std::move(other.blocks_);
  ingested_ = std::move(other.ingested_);
  prefix_ = std::move(other.prefix_);
  ingested_count_ = other.ingested_count_;
  complete_ = other.complete_;
  leading_ = other.leading_;
  // Moving only copies the plain numbers, so the source must be reset or it would claim blocks its
  // emptied vectors no longer have.
  other.clear();
  return *this;
}

void BufferLineIndex::begin_progressive(std::uint64_t original_size,
                                        std::uint64_t block_size) {
  // Also covers a rescan after clear(), which leaves the block size at 0.
  if (block_size == 0) block_size = kDefaultIndexBlockSize;
  block_size = std::min(block_size, kMaxIndexBlockSize);
  added_newlines_.clear();
  total_bytes_ = original_size;
  block_size_ = block_size;
  // Rounds up: 10 bytes in blocks of 4 give 3 blocks, the last one short. An empty text has none
  // and counts as complete at once.
  const std::uint64_t count = (original_size + block_size - 1) / block_size;
  // Fresh vectors: a share of the previous index keeps the old ones.
  blocks_ = std::make_shared<Blocks>(count);
  ingested_.assign(count, 0);
  // One entry more than there are blocks: entry j is the number of known newlines before block j,
  // and the last entry is the total.
  prefix_.assign(count == 0 ? 0 : count + 1, 0);
  ingested_count_ = 0;
  leading_ = 0;
  complete_ = count == 0;
}

bool BufferLineIndex::ingest_block(std::uint64_t block,
                                   const BlockNewlines& newlines) {
  // Refusing a repeated block keeps the ingested count true, since completeness is judged by that
  // count alone.
  if (block >= ingested_.size() || ingested_[block] != 0) return false;
  const std::uint64_t base = block * block_size_;
  std::vector<std::uint64_t>& stored = (*blocks_)[block];
  stored.assign(newlines.offsets.begin(), newlines.offsets.end());
  // Stored offsets are absolute: local offset 1 in block 2 of size 4 becomes 9.
  for (std::uint64_t& offset : stored) offset += base;
  ingested_[block] = 1;
  ++ingested_count_;
  // Blocks come in any order, and a new one shifts every total after it.
  recompute_prefix();
  while (leading_ < ingested_.size() && ingested_[leading_] != 0) ++leading_;
  // With blocks 0 and 2 known the leading run is 1; when block 1 arrives it jumps to 3.
  complete_ = ingested_count_ == ingested_.size();
  return true;
}

// Unknown blocks add nothing, so their entry repeats the one before. Must not run with zero
// blocks, as prefix_ is then empty.
void BufferLineIndex::recompute_prefix() {
  prefix_[0] = 0;
  for (std::size_t j = 0; j < ingested_.size(); ++j)
    prefix_[j + 1] = prefix_[j] + (ingested_[j] != 0 ? (*blocks_)[j].size() : 0);
}

// Starts afresh with the current block size, which also drops the newlines of the added text.
void BufferLineIndex::scan_original(std::string_view original) {
  begin_progressive(original.size(), block_size_);
  for (std::uint64_t block = 0; block < ingested_.size(); ++block) {
    const std::uint64_t start = block * block_size_;
    ingest_block(block, scan_block(original.substr(start, block_size_)));
  }
}

// The offsets must already be absolute, ascending and inside their block; they are moved in
// unchecked. Surplus blocks are ignored, and too few leave the index incomplete.
BufferLineIndex BufferLineIndex::from_absolute_blocks(
    std::uint64_t original_size, std::uint64_t block_size,
    std::vector<std::vector<std::uint64_t>> blocks) {
  BufferLineIndex index;
  index.begin_progressive(original_size, block_size);
  const std::size_t count = std::min<std::size_t>(blocks.size(), index.ingested_.size());
  for (std::size_t block = 0; block < count; ++block) {
    (*index.blocks_)[block] = std::move(blocks[block]);
    index.ingested_[block] = 1;
  }
  index.ingested_count_ = count;
  if (!index.ingested_.empty()) index.recompute_prefix();
  while (index.leading_ < index.ingested_.size() && index.ingested_[index.leading_] != 0) ++index.leading_;
  index.complete_ = index.ingested_count_ == index.ingested_.size();
  return index;
}

// Shares the lists themselves. A complete index accepts no more blocks and a new start allocates
// new storage, so this object does not change them afterwards.
std::optional<OriginalNewlines> BufferLineIndex::share_original() const {
  if (!complete_) return std::nullopt;
  return OriginalNewlines{total_bytes_, block_size_, blocks_};
}

// An empty answer means either an unknown block or one without newlines.
std::vector<std::uint32_t> BufferLineIndex::block_local_offsets(
    std::uint64_t block) const {
  std::vector<std::uint32_t> local;
  if (!block_ingested(block)) return local;
  const std::uint64_t base = block * block_size_;
  const std::vector<std::uint64_t>& offsets = (*blocks_)[block];
  local.reserve(offsets.size());
  for (std::uint64_t offset : offsets)
    local.push_back(static_cast<std::uint32_t>(offset - base));
  return local;
}

std::uint64_t BufferLineIndex::exact_original_newline_count() const {
  return prefix_.empty() ? 0 : prefix_.back();
}

std::uint64_t BufferLineIndex::progressive_line_count() const {
  return estimated_newlines();
}

// Extends the density of the known blocks over the rest: 100 bytes in blocks of 10, two of them
// known with 4 newlines, give 4 + 80 * 0.2 = 20.
std::uint64_t BufferLineIndex::estimated_newlines() const {
  const std::uint64_t known = exact_original_newline_count();
  if (complete_ || ingested_count_ == 0) return known;
  const std::uint64_t full = ingested_count_ * block_size_;
  // The last block may be short, so full can exceed the text size.
  const std::uint64_t covered = std::min(total_bytes_, full);
  const double density =
      covered == 0 ? 0.0 : static_cast<double>(known) / static_cast<double>(covered);
  const std::uint64_t remaining = full < total_bytes_ ? total_bytes_ - covered : 0;
  return static_cast<std::uint64_t>(static_cast<double>(known) +
                                    static_cast<double>(remaining) * density);
}

std::optional<std::uint64_t> BufferLineIndex::exact_offset_of_line(
    std::uint64_t line) const {
  if (line == 0) return 0;
  if (leading_ == 0) return std::nullopt;
  const std::uint64_t wanted = line - 1;  // 0-based newline number
  // Newlines in known blocks behind a gap do not count here, because their line numbers are still
  // open.
  if (wanted >= prefix_[leading_]) return std::nullopt;
  // prefix_ is non-decreasing; the block holding newline `wanted` is the one
  // before the first entry greater than it.
  auto end = prefix_.begin() + static_cast<std::ptrdiff_t>(leading_) + 1;
  // With totals 0, 2, 2, 5 and wanted 2, the first greater entry is number 3, so the block is 2
  // and the empty block 1 is passed over.
  const std::size_t block =
      static_cast<std::size_t>(std::upper_bound(prefix_.begin(), end, wanted) -
                               prefix_.begin()) - 1;
  // A line starts one byte after the newline before it; for a text ending in a newline this is the
  // text's size.
  return (*blocks_)[block][wanted - prefix_[block]] + 1;
}

std::uint64_t BufferLineIndex::estimate_offset_of_line(std::uint64_t line) const {
  if (total_bytes_ == 0) return 0;
  const double lines = static_cast<double>(estimated_newlines()) + 1.0;
  const double offset =
      static_cast<double>(line) / lines * static_cast<double>(total_bytes_);
  // Compared as doubles first, since converting a value too large for the integer type is
  // undefined. The min below covers a size that rounded up when converted.
  if (offset >= static_cast<double>(total_bytes_)) return total_bytes_;
  return std::min(total_bytes_, static_cast<std::uint64_t>(offset));
}

std::uint64_t BufferLineIndex::line_at_offset(std::uint64_t offset) const {
  if (ingested_.empty()) return 0;
  // An offset right at the end of the leading run is still exact, as all newlines before it are
  // known.
  if (offset > leading_ * block_size_) {
    if (total_bytes_ == 0) return 0;
    const std::uint64_t newlines = estimated_newlines();
    const double lines = static_cast<double>(newlines) + 1.0;
    // The end of the text lies on the last line, not one past it.
    return std::min(newlines, static_cast<std::uint64_t>(static_cast<double>(offset) /
                                                         static_cast<double>(total_bytes_) * lines));
  }
  const std::uint64_t block = std::min(leading_, offset / block_size_);
  std::uint64_t line = prefix_[block];
  if (block_ingested(block)) {
    const auto& offsets = (*blocks_)[block];
    line += static_cast<std::uint64_t>(
        std::lower_bound(offsets.begin(), offsets.end(), offset) - offsets.begin());
  }
  return line;
}

// The offset is where these bytes begin in the added buffer. Calls must come in rising order,
// because the list is searched as sorted.
void BufferLineIndex::on_appended_to_added(std::string_view bytes,
                                           std::uint64_t offset) {
  const char* data = bytes.data();
  const char* end = data + bytes.size();
  for (const char* p = data; p < end;) {
    const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (hit == nullptr) break;
    const char* newline = static_cast<const char*>(hit);
    added_newlines_.push_back(offset + static_cast<std::uint64_t>(newline - data));
    p = newline + 1;
  }
}

// Unknown blocks are skipped, so the count for the original text is a lower bound until the range
// is fully ingested.
std::uint64_t BufferLineIndex::count_newlines_in_range(BufferKind buffer,
                                                       std::uint64_t start,
                                                       std::uint64_t length) const {
  if (length == 0) return 0;
  const std::uint64_t end = saturating_add(start, length);
  if (buffer == BufferKind::Added) return count_between(added_newlines_, start, end);
  if (ingested_.empty()) return 0;
  const std::uint64_t first = start / block_size_;
  // Rounds the end up to a whole block by its remainder; adding to end first could overflow when
  // it is saturated.
  const std::uint64_t last = std::min<std::uint64_t>(
      end / block_size_ + (end % block_size_ != 0 ? 1 : 0), ingested_.size());
  std::uint64_t count = 0;
  for (std::uint64_t block = first; block < last; ++block) {
    if (ingested_[block] == 0) continue;
    const auto& offsets = (*blocks_)[block];
    const std::uint64_t block_start = block * block_size_;
    const std::uint64_t block_end = block_start + block_size_;
    if (start <= block_start && end >= block_end)
      count += offsets.size();  // the whole block lies in the range
    else
      count += count_between(offsets, start, end);
  }
  return count;
}

// Here n counts from 0 and, in the original text, only over known newlines.
std::optional<std::uint64_t> BufferLineIndex::nth_newline_in_range(
    BufferKind buffer, std::uint64_t start, std::uint64_t length,
    std::uint64_t n) const {
  if (length == 0) return std::nullopt;
  const std::uint64_t end = saturating_add(start, length);
  std::uint64_t candidate = 0;
  if (buffer == BufferKind::Added) {
    const std::uint64_t k = static_cast<std::uint64_t>(
        std::lower_bound(added_newlines_.begin(), added_newlines_.end(), start) -
        added_newlines_.begin());
    // Written as a subtraction because k never exceeds the size, while k + n could overflow.
    if (n >= added_newlines_.size() - k) return std::nullopt;
    candidate = added_newlines_[k + n];
  } else {
    if (prefix_.empty()) return std::nullopt;
    // Newlines below `start` among the ingested blocks: every block wholly
    // before it, plus the part of the block it falls inside.
    const std::uint64_t start_block = std::min<std::uint64_t>(start / block_size_, ingested_.size());
    std::uint64_t before = prefix_[start_block];
    if (start % block_size_ != 0 && block_ingested(start_block)) {
      const auto& offsets = (*blocks_)[start_block];
      before += static_cast<std::uint64_t>(
          std::lower_bound(offsets.begin(), offsets.end(), start) - offsets.begin());
    }
    if (n >= UINT64_MAX - before) return std::nullopt;
    // Turns n into a number within the whole text: newlines at 2, 5, 9, 14 with start 4 and n 1
    // give 1 + 1 = 2, which is offset 9.
    const std::uint64_t idx = before + n;
    if (idx >= prefix_.back()) return std::nullopt;
    const std::size_t block = static_cast<std::size_t>(
        std::upper_bound(prefix_.begin(), prefix_.end(), idx) - prefix_.begin()) - 1;
    if (block >= ingested_.size() || idx - prefix_[block] >= (*blocks_)[block].size())
      return std::nullopt;
    candidate = (*blocks_)[block][idx - prefix_[block]];
  }
  // The candidate cannot lie before start, so only the end is left to check.
  if (candidate >= end) return std::nullopt;
  return candidate;
}

// Drops only this object's share of the lists. Queries test for empty tables before dividing by
// the block size, which is 0 from here on.
void BufferLineIndex::clear() {
  added_newlines_.clear();
  total_bytes_ = 0;
  block_size_ = 0;
  blocks_.reset();
  ingested_.clear();
  prefix_.clear();
  ingested_count_ = 0;
  leading_ = 0;
  complete_ = false;
}

}  // namespace editor
