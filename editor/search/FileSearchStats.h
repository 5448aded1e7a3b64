// Optional diagnostic counters of one find-in-files call, for benchmarks and
// tuning. Workers add to the counters at once (relaxed atomics); only the
// calling thread writes peak_threads. The application passes none.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace editor {

// Upper bounds (exclusive, ns) of the first four open_histogram buckets; the
// fifth takes the rest.
inline constexpr std::array<std::uint64_t, 4> kOpenHistogramBoundsNs{100'000, 1'000'000, 10'000'000,
                                                                     100'000'000};

struct FileSearchStats {
  std::atomic<std::uint64_t> opened{0};
  std::atomic<std::uint64_t> open_failed{0};
  std::atomic<std::uint64_t> binary_skipped{0};
  std::atomic<std::uint64_t> large_files{0};  // plain files above the whole-read limit
  std::atomic<std::uint64_t> large_bytes{0};
  std::atomic<std::uint64_t> bytes_read{0};
  std::atomic<std::uint64_t> open_ns{0};
  std::atomic<std::uint64_t> read_ns{0};
  std::atomic<std::uint64_t> stamped{0};
  std::atomic<std::uint64_t> stamp_ns{0};
  std::atomic<std::uint64_t> extracted{0};
  std::atomic<std::uint64_t> extract_ns{0};
  std::atomic<std::uint64_t> stored_used{0};
  std::atomic<std::uint64_t> stored_ns{0};
  std::atomic<std::uint64_t> decoded{0};  // small plain files decoded after the raw pre-test
  std::array<std::atomic<std::uint64_t>, 5> open_histogram{};
  std::uint32_t peak_threads = 0;

  // Counts one open attempt that took `elapsed_ns`.
  void note_open(bool ok, std::uint64_t elapsed_ns);
};

}  // namespace editor
