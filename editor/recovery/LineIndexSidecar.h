// The line-index sidecar record (ZUX1): a complete newline index of a large
// file together with a key of the file's content, so the next open of the
// same unchanged file installs its index at once instead of scanning.
//
//   auto key = editor::make_sidecar_key(map.data(), map.size(), mtime_ms);
//   std::string record = editor::serialize_index(*table.line_index().share_original(), key);
//   ...next run...
//   if (auto index = editor::deserialize_index(record, key)) table.restore_full_index(std::move(*index));
//
// Pure functions; safe on any thread. Layout, little-endian, no padding:
//   "ZUX1", u32 version 1, key (u64 size, mtime, head hash, tail hash),
//   u64 total bytes, u64 block size, u64 block count, u64 newline count,
//   per block: u32 n + n x u32 block-local offsets, then u64 fnv1a64 of all before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/text/BufferLineIndex.h"

namespace editor {

// Identifies a file's content without hashing all of it. Equal when all four
// fields are equal.
struct SidecarKey {
  std::uint64_t size = 0;
  std::uint64_t mtime = 0;      // as the caller passes it (the sidecar store: Unix-epoch ms)
  std::uint64_t head_hash = 0;  // fnv1a64 of the first min(size, 64 KiB) bytes
  std::uint64_t tail_hash = 0;  // fnv1a64 of the last min(size, 64 KiB) bytes

  friend bool operator==(const SidecarKey&, const SidecarKey&) = default;
};

inline constexpr std::uint32_t kSidecarVersion = 1;
// Bytes of the file hashed at each end for the key.
inline constexpr std::uint64_t kSidecarKeyHashBytes = 65'536;

// Both hashes are 0 when `bytes` is null or `size` is 0.
SidecarKey make_sidecar_key(const char* bytes, std::uint64_t size, std::uint64_t mtime);

// The record of a complete index's newlines (BufferLineIndex::share_original);
// reads the share only, so it may run on a worker.
std::string serialize_index(const OriginalNewlines& newlines, const SidecarKey& key);

// The complete index stored in `record`, or nothing when the record is short,
// of another version or key, inconsistent or damaged. Never a partial index.
std::optional<BufferLineIndex> deserialize_index(std::string_view record, const SidecarKey& expected);

}  // namespace editor
