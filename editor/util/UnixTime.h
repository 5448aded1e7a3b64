// File times as counts since 1970-01-01 UTC, the form every stored format of
// the editor uses. std::filesystem::file_time_type does not count from 1970
// with this standard library, so no format may store its raw count: they all
// convert here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace editor {

// Nanoseconds since the Unix epoch of a file-clock time.
std::int64_t to_unix_ns(std::filesystem::file_time_type time);
// The file-clock time of a Unix-epoch nanosecond count (inverse of the above).
std::filesystem::file_time_type from_unix_ns(std::int64_t unix_ns);

// Modification time of a stat record, in Unix-epoch nanoseconds.
std::int64_t mtime_unix_ns(const struct stat& st);
// Modification time of `path` (following links) in Unix-epoch nanoseconds;
// empty when the file cannot be stat'ed.
std::optional<std::int64_t> mtime_unix_ns(const std::filesystem::path& path);

// Whole milliseconds, rounded toward negative infinity.
constexpr std::int64_t unix_ns_to_ms(std::int64_t unix_ns) {
  return unix_ns >= 0 ? unix_ns / 1'000'000 : -((-unix_ns + 999'999) / 1'000'000);
}

}  // namespace editor
