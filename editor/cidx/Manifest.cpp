/*
 * Writes and reads the manifest, a small binary file with a fixed little-endian header, then the
 * segment ids, then the key. Saving builds all bytes in memory and hands them to the atomic
 * writer; loading returns a manifest only when the magic, version, exact length and id order all
 * hold. The two functions share one layout through fixed offsets, so a change in one must be
 * matched in the other.
 */
#include "editor/cidx/Manifest.h"

#include "editor/cidx/SmallFile.h"
#include "editor/io/AtomicFileWriter.h"
#include "editor/util/LittleEndian.h"

#include <algorithm>

namespace editor::cidx {

namespace {

// Looks for a neighbouring pair that does not rise, so 3, 5, 5 fails for its duplicate; an empty
// list or a single id passes.
bool strictly_ascending(const std::vector<std::uint32_t>& ids) {
  return std::adjacent_find(ids.begin(), ids.end(), [](auto a, auto b) { return a >= b; }) == ids.end();
}

}  // namespace

std::filesystem::path segment_path(const std::filesystem::path& folder, std::uint32_t id) {
  return folder / (std::to_string(id) + std::string(kSegmentSuffix));
}

bool save_manifest(const std::filesystem::path& folder, const Manifest& manifest) {
  // Both lengths are stored in 32 bits, and the casts below would silently cut off a larger one.
  if (manifest.key.size() > 0xFFFFFFFFu || manifest.segments.size() > 0xFFFFFFFFu) return false;
  if (!strictly_ascending(manifest.segments)) return false;
  std::string bytes(kManifestMagic);
  bytes.reserve(kManifestHeaderSize + 4 * manifest.segments.size() + manifest.key.size());
  append_le<std::uint32_t>(bytes, kIndexFormatVersion);
  append_le<std::uint32_t>(bytes, static_cast<std::uint32_t>(manifest.key.size()));
  append_le<std::uint64_t>(bytes, manifest.stamp);
  append_le<std::uint64_t>(bytes, manifest.part_size);
  append_le<std::uint32_t>(bytes, static_cast<std::uint32_t>(manifest.segments.size()));
  for (const std::uint32_t id : manifest.segments) append_le<std::uint32_t>(bytes, id);
  bytes += manifest.key;

  AtomicFileWriter writer;
  if (!writer.open(folder / kManifestFileName)) return false;
  if (!writer.write(bytes)) {
    writer.abort();
    return false;
  }
  return writer.commit();
}

std::optional<Manifest> load_manifest(const std::filesystem::path& folder) {
  const auto bytes = read_small_file(folder / kManifestFileName, kManifestReadLimit);
  if (!bytes || bytes->size() < kManifestHeaderSize) return std::nullopt;
  const std::string_view data = *bytes;
  if (data.substr(0, kManifestMagic.size()) != kManifestMagic) return std::nullopt;
  if (load_le<std::uint32_t>(data.data() + 8) != kIndexFormatVersion) return std::nullopt;
  // Widened to 64 bits so the length sum below cannot wrap: 4 * 1073741824 would be 0 in 32 bits.
  const std::uint64_t key_length = load_le<std::uint32_t>(data.data() + 12);
  const std::uint64_t segment_count = load_le<std::uint32_t>(data.data() + 32);
  // The length must match exactly: two ids and a key of 10 bytes need the header plus 18. This
  // also bounds the reserve and the loads below, since a count too big for the file ends here.
  if (data.size() != kManifestHeaderSize + 4 * segment_count + key_length) return std::nullopt;

  Manifest manifest;
  manifest.stamp = load_le<std::uint64_t>(data.data() + 16);
  manifest.part_size = load_le<std::uint64_t>(data.data() + 24);
  manifest.segments.reserve(segment_count);
  for (std::uint64_t i = 0; i < segment_count; ++i) {
    manifest.segments.push_back(load_le<std::uint32_t>(data.data() + kManifestHeaderSize + 4 * i));
  }
  if (!strictly_ascending(manifest.segments)) return std::nullopt;
  // The key is everything after the ids and may be empty.
  manifest.key = std::string(data.substr(kManifestHeaderSize + 4 * segment_count));
  return manifest;
}

}  // namespace editor::cidx
