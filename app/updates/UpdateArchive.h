// Unpacks an update archive (a zip file made with `zip -r -y`, links kept as
// links) into an empty private folder. The archive is signed, yet every
// entry is still checked, so that no archive can write outside the folder or
// leave anything in it but folders, regular files and links:
//
// - names that are absolute or have a ".." part are refused;
// - a link must be relative and, followed through the archive's own links,
//   stay inside its top folder;
// - any other kind of entry (a device, a FIFO, a socket) is refused;
// - modes keep their permission bits only (no set-id, no sticky bit);
// - files are created exclusively and never through a link (O_EXCL |
//   O_NOFOLLOW), links only after every file is written;
// - at most `max_entries` entries and `max_bytes` of content, counted while
//   the bytes are written, whatever the archive claims.
//
//   const UnpackResult result = unpack_archive(mapped.view(), staging, kArchiveLimits);
//   if (result.status != UnpackStatus::Unpacked) fail(result);  // the caller removes staging
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kiv_app::updates {

struct ArchiveLimits {
  std::uint64_t max_entries;  // entries of any kind
  std::uint64_t max_bytes;    // content of files and links, as written
};

// What an update may hold.
inline constexpr ArchiveLimits kArchiveLimits{50'000, std::uint64_t{2} << 30};

enum class UnpackStatus {
  Unpacked,  // every entry is in place
  Refused,   // an entry that may not be unpacked; `entry` names it
  TooLarge,  // more entries or bytes than the limits allow
  Failed,    // the archive could not be read or a file not written
};

struct UnpackResult {
  UnpackStatus status = UnpackStatus::Failed;
  std::string entry;  // the refused entry's name as the archive spells it
};

// Unpacks the zip archive `bytes` into `folder`, which exists and is empty.
// Whatever the result, the folder may hold part of the archive afterwards.
UnpackResult unpack_archive(std::string_view bytes, const std::filesystem::path& folder,
                            const ArchiveLimits& limits);

}  // namespace kiv_app::updates
