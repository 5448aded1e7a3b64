/*
 * Adds one open attempt to counters that workers share, each by its own relaxed atomic add.
 */
#include "editor/search/FileSearchStats.h"

namespace editor {

void FileSearchStats::note_open(bool ok, std::uint64_t elapsed_ns) {
  open_ns.fetch_add(elapsed_ns, std::memory_order_relaxed);
  (ok ? opened : open_failed).fetch_add(1, std::memory_order_relaxed);
  // Bounds are exclusive: exactly 100'000 ns lands in bucket 1.
  std::size_t bucket = 0;
  while (bucket < kOpenHistogramBoundsNs.size() && elapsed_ns >= kOpenHistogramBoundsNs[bucket]) ++bucket;
  open_histogram[bucket].fetch_add(1, std::memory_order_relaxed);
}

}  // namespace editor
