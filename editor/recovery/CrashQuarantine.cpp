/*
 * Keeps a caller-owned list of files that were open during crashes, with one strike count per file
 * identity. Lookup, recording and removal share one comparison of path, size and time, so they
 * agree on what the same file is. Nothing here reads the disk or the clock.
 */
#include "editor/recovery/CrashQuarantine.h"

#include <algorithm>

namespace editor {
namespace {

bool same_identity(const QuarantineEntry& entry, const FileIdentity& file) {
  return entry.path == file.path && entry.size == file.size && entry.mtime == file.mtime;
}

}  // namespace

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.path == b.path && a.size == b.size && a.mtime == b.mtime;
}

bool is_quarantined(std::span<const QuarantineEntry> list, const FileIdentity& file) {
  return std::any_of(list.begin(), list.end(), [&](const QuarantineEntry& e) { return same_identity(e, file); });
}

void record_crash(std::vector<QuarantineEntry>& list, const FileIdentity& file, std::int64_t now_seconds) {
  for (QuarantineEntry& entry : list) {
    if (same_identity(entry, file)) {
      ++entry.strikes;
      entry.when = now_seconds;
      // Returning here keeps one entry per identity; the list did not grow, so no eviction is
      // needed.
      return;
    }
  }
  list.push_back({file.path, file.size, file.mtime, now_seconds, 1});
  if (list.size() <= kQuarantineCapacity) return;
  // min_element keeps the first of equal elements, which is the earliest listed.
  const auto oldest = std::min_element(list.begin(), list.end(), [](const QuarantineEntry& a, const QuarantineEntry& b) {
    return a.when < b.when;
  });
  // One removal is enough for a list that was within capacity on entry: 32 entries become 33, then
  // 32 again.
  list.erase(oldest);
}

bool forget(std::vector<QuarantineEntry>& list, const FileIdentity& file) {
  const auto removed = std::erase_if(list, [&](const QuarantineEntry& e) { return same_identity(e, file); });
  return removed > 0;
}

}  // namespace editor
