// The crash-quarantine rule: files that were being opened when a run ended
// abnormally, as pure functions over a list the caller owns and stores.
//
//   std::vector<editor::QuarantineEntry> list = load_from_settings();
//   editor::record_crash(list, identity_of(path), now_seconds);
//   if (editor::is_quarantined(list, identity)) ask_before_opening();
//
// A file is identified by its path bytes, size and modification time, so a
// file changed on disk is a different file and no longer quarantined.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace editor {

struct FileIdentity {
  std::string path;        // absolute path, UTF-8; compared byte for byte
  std::int64_t size = 0;   // bytes; 0 when the file does not exist
  std::int64_t mtime = 0;  // nanoseconds since 1970 UTC; 0 when the file does not exist
};

struct QuarantineEntry {
  std::string path;
  std::int64_t size = 0;
  std::int64_t mtime = 0;
  std::int64_t when = 0;     // seconds since 1970 UTC of the latest crash recorded
  std::int32_t strikes = 0;  // crashes recorded for this identity
};

// The list never holds more entries than this after `record_crash`.
inline constexpr std::size_t kQuarantineCapacity = 32;

bool same_file(const FileIdentity& a, const FileIdentity& b);

// True when some entry has the identity; one strike is enough.
bool is_quarantined(std::span<const QuarantineEntry> list, const FileIdentity& file);

// Adds a strike to the file's entry, or appends a new one; when the list then
// exceeds its capacity, the entry with the oldest `when` (the earliest in the
// list on a tie) is dropped.
void record_crash(std::vector<QuarantineEntry>& list, const FileIdentity& file, std::int64_t now_seconds);

// Removes every entry with the identity; true when any was removed.
bool forget(std::vector<QuarantineEntry>& list, const FileIdentity& file);

}  // namespace editor
