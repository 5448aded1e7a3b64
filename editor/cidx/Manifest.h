// The manifest of a content-index folder: which segment files make up the
// index and what the index is bound to.
//
//   editor::cidx::Manifest manifest{binding.key, binding.stamp, binding.part_size, {3, 4}};
//   editor::cidx::save_manifest(folder, manifest);
//   auto loaded = editor::cidx::load_manifest(folder);
//   if (loaded && loaded->matches(binding)) open(segment_path(folder, loaded->segments[0]));
//
// The file "manifest" (KIVCIDX, little-endian, no padding): magic (8), u32
// version, u32 key length K, u64 stamp, u64 part size, u32 segment count S,
// S u32 ids strictly ascending, then the K key bytes; exactly 36 + 4S + K
// bytes. It is rewritten whole and atomically each time the segment list
// changes, always after the segments it names are complete on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor::cidx {

inline constexpr std::uint32_t kIndexFormatVersion = 2;
inline constexpr std::string_view kManifestMagic{"KIVCIDX\0", 8};
inline constexpr std::string_view kManifestFileName = "manifest";
inline constexpr std::uint64_t kManifestHeaderSize = 36;
// The loader reads no larger manifest.
inline constexpr std::uint64_t kManifestReadLimit = 64ull * 1024 * 1024;
inline constexpr std::string_view kSegmentSuffix = ".seg";

// What an index is built for; an index whose manifest differs in any field is
// treated as absent and rebuilt.
struct IndexBinding {
  std::string key;             // the root's key text, as for its file table
  std::uint64_t stamp = 0;     // the file table's stamp (the root rules' fingerprint)
  std::uint64_t part_size = 0; // text files above it are indexed in parts of it
};

struct Manifest {
  std::string key;
  std::uint64_t stamp = 0;
  std::uint64_t part_size = 0;
  std::vector<std::uint32_t> segments;  // ids, strictly ascending

  bool matches(const IndexBinding& binding) const {
    return key == binding.key && stamp == binding.stamp && part_size == binding.part_size;
  }
};

// folder / "<id>.seg", the id in decimal without leading zeros.
std::filesystem::path segment_path(const std::filesystem::path& folder, std::uint32_t id);

// Writes folder/"manifest" atomically. False, leaving any earlier manifest in
// place, when the ids are not strictly ascending, the key or the list is too
// long for its 32-bit count, or the write or commit fails.
bool save_manifest(const std::filesystem::path& folder, const Manifest& manifest);

// The manifest of `folder`; nothing when it is missing, larger than 64 MiB,
// foreign, of another version, not exactly its size, or its ids are not
// strictly ascending.
std::optional<Manifest> load_manifest(const std::filesystem::path& folder);

}  // namespace editor::cidx
