/*
 * Converts file-clock times and stat records to signed nanosecond counts from 1970 and back,
 * leaving the shift between the clocks' epochs to std::chrono.
 */
#include "editor/util/UnixTime.h"

#include <chrono>

namespace editor {

std::int64_t to_unix_ns(std::filesystem::file_time_type time) {
  const auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
}

std::filesystem::file_time_type from_unix_ns(std::int64_t unix_ns) {
  const std::chrono::sys_time<std::chrono::nanoseconds> system{std::chrono::nanoseconds(unix_ns)};
  return std::chrono::file_clock::from_sys(system);
}

std::int64_t mtime_unix_ns(const struct stat& st) {
  // The nanosecond part counts forward even before 1970: -1 s with 500'000'000 ns gives
  // -500'000'000.
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

std::optional<std::int64_t> mtime_unix_ns(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return mtime_unix_ns(st);
}

}  // namespace editor
