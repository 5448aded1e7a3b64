/*
 * Compares radix_sort_pairs with std::sort on fixed and random input, and checks that it refuses
 * to run once the stop flag is set. A pair holds a trigram from bit 32 up and a file number below,
 * so plain integer order is trigram first, then file.
 */
#include "editor/cidx/RadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace editor::cidx {
namespace {

using Pairs = std::vector<std::uint64_t>;

TEST(RadixSortPairs, SortsAscending) {
  // The third pair of the mixed case below has trigram 0x616262 and file 9. It must come before
  // file 1 of 0x616263, although its low half is larger.
  const std::uint64_t pair = std::uint64_t{0x616263} << 32;
  const Pairs cases[] = {
      {},
      {7},
      {5, 3, 3},
      {pair | 2, pair | 1, (pair - (std::uint64_t{1} << 32)) | 9, 0},
      // Differ only in byte 6 (the top byte of the trigram).
      {std::uint64_t{0xFF} << 48, std::uint64_t{0x01} << 48, 0},
      {42, 42, 42, 42},
  };
  for (const Pairs& input : cases) {
    Pairs data = input;
    Pairs scratch;
    Pairs expected = input;
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(radix_sort_pairs(data, scratch, nullptr));
    EXPECT_EQ(data, expected) << "input of " << input.size() << " pairs";
  }
}

TEST(RadixSortPairs, SortsManyRandomPairs) {
  std::mt19937_64 random(99);
  Pairs data(300'000);
  // Trigrams from a narrow range, so some byte positions agree and are skipped.
  for (std::uint64_t& value : data) {
    // Bytes 2, 3, 6 and 7 are zero in each value here.
    value = (std::uint64_t{0x6100 + random() % 0x200} << 32) | (random() % 5000);
  }
  Pairs expected = data;
  std::sort(expected.begin(), expected.end());
  Pairs scratch;
  std::atomic<bool> stop{false};
  ASSERT_TRUE(radix_sort_pairs(data, scratch, &stop));
  EXPECT_TRUE(data == expected);
  EXPECT_EQ(scratch.size(), data.size());
}

TEST(RadixSortPairs, RefusesWhenStoppedAtEntry) {
  std::atomic<bool> stop{true};
  Pairs scratch;
  for (Pairs data : {Pairs{}, Pairs{1}, Pairs{5, 3, 3}}) {
    const Pairs before = data;
    EXPECT_FALSE(radix_sort_pairs(data, scratch, &stop)) << data.size() << " pairs";
    // The order after a stop is left open, so both sides are sorted before comparing.
    std::sort(data.begin(), data.end());
    Pairs sorted_before = before;
    std::sort(sorted_before.begin(), sorted_before.end());
    EXPECT_EQ(data, sorted_before) << "a stopped sort keeps every pair";
  }
}

}  // namespace
}  // namespace editor::cidx
