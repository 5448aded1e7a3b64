/*
 * Sorts 64-bit values by counting: one read of the data fills a histogram per byte position, then
 * each pass scatters the elements from one buffer into the other, lowest byte first. The buffers
 * swap roles after a pass, so an exit from there on must leave `data` owning the buffer that holds
 * the complete set.
 */
#include "editor/cidx/RadixSort.h"

#include <array>

namespace editor::cidx {

namespace {

constexpr int kSortedBytes = 7;

bool stopped(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

}  // namespace

bool radix_sort_pairs(std::vector<std::uint64_t>& data, std::vector<std::uint64_t>& scratch,
                      const std::atomic<bool>* stop) {
  if (stopped(stop)) return false;
  const std::size_t count = data.size();
  if (count < 2) return true;
  scratch.resize(count);

  if (stopped(stop)) return false;
  std::array<std::array<std::uint64_t, 256>, kSortedBytes> histograms{};
  for (std::size_t i = 0; i < count; ++i) {
    if (i % kSortStopPollInterval == 0 && stopped(stop)) return false;
    const std::uint64_t value = data[i];
    for (int position = 0; position < kSortedBytes; ++position) {
      ++histograms[position][(value >> (8 * position)) & 0xFF];
    }
  }

  std::uint64_t* source = data.data();
  std::uint64_t* target = scratch.data();
  for (int position = 0; position < kSortedBytes; ++position) {
    if (stopped(stop)) {
      if (source != data.data()) data.swap(scratch);
      return false;
    }
    const int shift = 8 * position;
    std::array<std::uint64_t, 256>& buckets = histograms[position];
    // The multiset never changes, so the histogram of the original order
    // still describes the current one.
    if (buckets[(source[0] >> shift) & 0xFF] == count) continue;
    // Turns counts into start positions: sizes 2, 0, 3 become 0, 2, 2. Each start then advances as
    // elements land in its bucket.
    std::uint64_t running = 0;
    for (std::uint64_t& bucket : buckets) {
      const std::uint64_t size = bucket;
      bucket = running;
      running += size;
    }
    // Going forward keeps elements with equal bytes in their earlier order, which preserves the
    // sorting done on the lower bytes.
    for (std::size_t i = 0; i < count; ++i) {
      if (i % kSortStopPollInterval == 0 && stopped(stop)) {
        // The source buffer still holds every element; hand that one back.
        if (source != data.data()) data.swap(scratch);
        return false;
      }
      const std::uint64_t value = source[i];
      target[buckets[(value >> shift) & 0xFF]++] = value;
    }
    std::swap(source, target);
  }
  if (source != data.data()) data.swap(scratch);
  return true;
}

}  // namespace editor::cidx
