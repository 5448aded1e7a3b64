// Recovery records (KIVREC, ".kivrec"): one tab's unsaved changes, kept on
// disk so they survive a crash. A record names the file it was made against,
// a fingerprint of that file, the encoding and line ending to restore, and
// the edits as a text patch (KPH1).
//
//   editor::recovery::Record record{"text", editor::recovery::fingerprint_of(path), ...};
//   editor::recovery::write(target, record);           // atomic, mode 0600
//   auto result = editor::recovery::read(target);
//   if (result.status == editor::recovery::ReadStatus::Ok) restore(result.record);
//
// Layout, little-endian; a string is a u64 length and its bytes:
//   "KIVREC\0\0", u32 version 1, kind, u8 base flag [, u64 size, u64 mtime_ms,
//   u64 hash], path, display_name, encoding, u8 eol, patch, u64 fnv1a64 of all
//   bytes before it. The file ends right after the checksum.
//
// Pure functions of a path and a record; they share no state and run on any
// thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace editor::recovery {

// One state of a file.
struct Fingerprint {
  std::uint64_t size = 0;
  std::uint64_t mtime_ms = 0;  // milliseconds since 1970 UTC
  std::uint64_t hash = 0;      // fnv1a64 of the whole content

  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// The kind of a rich document's record: this prefix, then the id of the
// plug-in whose recovery channel made and applies its patch.
inline constexpr std::string_view kPluginKindPrefix = "plugin:";

struct Record {
  std::string kind;                 // "text", or kPluginKindPrefix and a plug-in id for a rich-text tab
  std::optional<Fingerprint> base;  // the file the patch applies to; absent: an empty text
  std::string path;                 // UTF-8; empty for an untitled tab
  std::string display_name;         // the tab's title when `path` is empty
  std::string encoding;             // id of the document's text encoding
  std::uint8_t eol = 0;             // the document's line-ending value
  std::string patch;                // KPH1 blob from the base text to the edited text

  friend bool operator==(const Record&, const Record&) = default;
};

enum class ReadStatus : std::uint32_t {
  Ok = 0,
  NotFound = 1,            // no file at the path
  Unreadable = 2,          // not a regular file, a file-system error, or not mappable
  BadHeader = 3,           // wrong magic, or version 0
  UnsupportedVersion = 4,  // a version other than 0 and 1
  Truncated = 5,           // ends before a field or the checksum
  Corrupt = 6,             // bad base flag, checksum mismatch, or bytes after the checksum
};

// `record` is filled only for Ok; otherwise it is a default Record.
struct ReadResult {
  ReadStatus status = ReadStatus::NotFound;
  Record record;
};

inline constexpr std::uint32_t kRecordVersion = 1;

// Writes the record atomically with mode 0600 (it holds unsaved text of files
// that may be private). False, with any earlier record left as it was, when
// the file could not be written and committed.
bool write(const std::filesystem::path& target, const Record& record);

// Reads and checks a record. Never throws; every malformed file gives one of
// the statuses above.
ReadResult read(const std::filesystem::path& path);

// The fingerprint of the file as it is now; nothing when its time cannot be
// read or it cannot be mapped. Hashes the whole file: keep it off the GUI
// thread.
std::optional<Fingerprint> fingerprint_of(const std::filesystem::path& path);

}  // namespace editor::recovery
