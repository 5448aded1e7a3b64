// Sorting of the (trigram, file number) pairs the index builder produces.
//
//   std::vector<std::uint64_t> pairs = ..., scratch;
//   if (!editor::cidx::radix_sort_pairs(pairs, scratch, &stop)) return;  // stopped
//
// A pair is trigram * 2^32 + file number (bits 56 to 63 always zero), so the
// ascending order is by trigram, then by file: the order the segment writer
// requires.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace editor::cidx {

// How often the sort loops poll the stop flag, in elements.
inline constexpr std::uint64_t kSortStopPollInterval = std::uint64_t{1} << 20;

// Sorts `data` ascending by its low seven bytes (a stable LSB-first radix
// sort; the eighth byte is never looked at) using `scratch`, which is resized
// to data's length. Byte positions in which every pair agrees cost no data
// movement. `stop` may be null; it is read before each pass and every 2^20
// elements, and when it is seen set the sort returns false and data's order
// is unspecified (its elements are still all there).
bool radix_sort_pairs(std::vector<std::uint64_t>& data, std::vector<std::uint64_t>& scratch,
                      const std::atomic<bool>* stop);

}  // namespace editor::cidx
