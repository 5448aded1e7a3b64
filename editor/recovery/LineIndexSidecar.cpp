#include "editor/recovery/LineIndexSidecar.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "editor/util/Fnv1a.h"
#include "editor/util/LittleEndian.h"

namespace editor {
namespace {

constexpr char kMagic[4] = {'Z', 'U', 'X', '1'};

}  // namespace

SidecarKey make_sidecar_key(const char* bytes, std::uint64_t size, std::uint64_t mtime) {
  SidecarKey key{size, mtime, 0, 0};
  if (bytes == nullptr || size == 0) return key;
  const std::uint64_t n = std::min(size, kSidecarKeyHashBytes);
  key.head_hash = fnv1a64(std::string_view(bytes, n));
  key.tail_hash = fnv1a64(std::string_view(bytes + (size - n), n));
  return key;
}

std::string serialize_index(const OriginalNewlines& newlines, const SidecarKey& key) {
  static const std::vector<std::vector<std::uint64_t>> kNoBlocks;
  const auto& blocks = newlines.blocks ? *newlines.blocks : kNoBlocks;
  std::uint64_t newline_count = 0;
  for (const auto& offsets : blocks) newline_count += offsets.size();
  std::string out(kMagic, sizeof kMagic);
  out.reserve(sizeof kMagic + 4 + 8 * 8 + 4 * (blocks.size() + newline_count) + 8);
  append_le<std::uint32_t>(out, kSidecarVersion);
  append_le<std::uint64_t>(out, key.size);
  append_le<std::uint64_t>(out, key.mtime);
  append_le<std::uint64_t>(out, key.head_hash);
  append_le<std::uint64_t>(out, key.tail_hash);
  append_le<std::uint64_t>(out, newlines.total_bytes);
  append_le<std::uint64_t>(out, newlines.block_size);
  append_le<std::uint64_t>(out, blocks.size());
  append_le<std::uint64_t>(out, newline_count);
  for (std::uint64_t block = 0; block < blocks.size(); ++block) {
    const std::uint64_t base = block * newlines.block_size;
    append_le<std::uint32_t>(out, static_cast<std::uint32_t>(blocks[block].size()));
    for (std::uint64_t offset : blocks[block]) append_le<std::uint32_t>(out, static_cast<std::uint32_t>(offset - base));
  }
  append_le<std::uint64_t>(out, fnv1a64(out));
  return out;
}

std::optional<BufferLineIndex> deserialize_index(std::string_view record, const SidecarKey& expected) {
  if (record.size() < 4 || std::memcmp(record.data(), kMagic, 4) != 0) return std::nullopt;
  LeCursor cursor(record, 4);
  std::uint32_t version = 0;
  if (!cursor.read(version) || version != kSidecarVersion) return std::nullopt;
  SidecarKey stored;
  if (!cursor.read(stored.size) || !cursor.read(stored.mtime) || !cursor.read(stored.head_hash) ||
      !cursor.read(stored.tail_hash) || stored != expected) {
    return std::nullopt;
  }
  std::uint64_t total = 0, block_size = 0, block_count = 0, newline_count = 0;
  if (!cursor.read(total) || !cursor.read(block_size) || !cursor.read(block_count) || !cursor.read(newline_count)) {
    return std::nullopt;
  }
  if (block_size == 0 && total != 0) return std::nullopt;
  // A record indexes the file its key names, in blocks the index can hold;
  // anything else is forged and would make the index allocate for a size no
  // file has.
  if (total != stored.size || block_size > kMaxIndexBlockSize) return std::nullopt;
  const std::uint64_t expected_blocks = block_size == 0 ? 0 : total / block_size + (total % block_size != 0);
  if (block_count != expected_blocks || cursor.remaining() / 4 < block_count) return std::nullopt;

  // The checksum covers every byte before it. It is folded in while the
  // blocks are parsed, in the same pass: the hash's chain of multiplications
  // is the slow part and leaves room for the parsing beside it.
  std::uint64_t hash = fnv1a64(record.substr(0, cursor.position()));
  std::vector<std::vector<std::uint64_t>> blocks(block_count);
  std::uint64_t newlines = 0;
  for (std::uint64_t block = 0; block < block_count; ++block) {
    const std::size_t count_at = cursor.position();
    std::uint32_t n = 0;
    std::string_view stored_offsets;
    if (!cursor.read(n) || !cursor.bytes(std::uint64_t{n} * 4, stored_offsets)) return std::nullopt;
    hash = fnv1a64(record.substr(count_at, 4), hash);
    // A newline lies inside the file (the last block may be short) and after
    // the one before it; the table trusts this index for every line lookup,
    // so an index that breaks it would give wrong lines and broken pieces.
    const std::uint64_t base = block * block_size;
    const std::uint64_t block_bytes = std::min(block_size, total - base);
    std::vector<std::uint64_t>& offsets = blocks[block];
    offsets.resize(n);
    std::uint64_t next_allowed = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char* stored = stored_offsets.data() + 4 * i;
      hash = fnv1a64(std::string_view(stored, 4), hash);
      const std::uint64_t offset = load_le<std::uint32_t>(stored);
      if (offset < next_allowed || offset >= block_bytes) return std::nullopt;
      next_allowed = offset + 1;
      offsets[i] = base + offset;
    }
    newlines += n;
  }
  if (newlines != newline_count) return std::nullopt;
  std::uint64_t checksum = 0;
  if (!cursor.read(checksum) || cursor.remaining() != 0 || hash != checksum) return std::nullopt;

  BufferLineIndex index = BufferLineIndex::from_absolute_blocks(total, block_size, std::move(blocks));
  if (!index.is_complete()) return std::nullopt;
  return index;
}

}  // namespace editor
