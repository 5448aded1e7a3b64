/*
 * Checks the newline scanners against a plain memchr loop, then the line index that is built from
 * their results. Scanning a block gives offsets local to that block, and the index takes such
 * blocks in any order, multiplying out the block start to get positions in the whole text. Up to
 * the first missing block its answers are exact; beyond that it estimates from the newline density
 * of the blocks it has. Most expectations come from a brute-force count or from the small
 * five-block text, whose newlines can be counted by hand. The last tests cover rebuilding an index
 * from absolute offsets, moving it, and sharing its newlines beyond its own resets.
 */
#include "editor/text/BufferLineIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace editor {
namespace {

// This is the reference for the scanners. Each search resumes one byte after the last hit, so
// "a\n\nb" gives 1 and 2; resuming at the hit itself would find it forever.
std::vector<std::uint32_t> memchr_offsets(std::string_view bytes) {
  std::vector<std::uint32_t> out;
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  for (const char* p = begin; p < end;) {
    const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (hit == nullptr) break;
    out.push_back(static_cast<std::uint32_t>(static_cast<const char*>(hit) - begin));
    p = static_cast<const char*>(hit) + 1;
  }
  return out;
}

// Text of `size` bytes, each byte a newline with the given chance in percent.
std::string text_with_newlines(std::size_t size, std::mt19937& random, int percent) {
  // random() % 100 lies in 0 to 99, so 0 percent leaves no newline at all and 100 percent makes
  // every byte one.
  std::string text(size, 'x');
  for (char& c : text)
    if (static_cast<int>(random() % 100) < percent) c = '\n';
  return text;
}

TEST(ScanBlock, MatchesMemchrOnEveryShape) {
  // The fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::string> inputs = {"", "no newline here", "ends with\n", "\n", "\n\n\n",
                                     std::string(64, '\n'), std::string(200, 'a')};
  // Lengths around the 16/32/64-byte vector steps, sparse and dense.
  for (std::size_t size : {15u, 16u, 31u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u, 70000u})
    for (int percent : {1, 30, 100}) inputs.push_back(text_with_newlines(size, random, percent));
  // A newline in the last byte after a long run without one.
  inputs.push_back(std::string(191, 'b') + "\n");
  // Views that start off any vector alignment.
  const std::string big = text_with_newlines(5000, random, 5);
  // The views point into the strings of `inputs`, so nothing may be added to that vector from here
  // on: a reallocation would leave them dangling.
  std::vector<std::string_view> views(inputs.begin(), inputs.end());
  // Even the largest skip leaves more than 4000 bytes, so the three views have the same length and
  // differ only in start and content.
  for (std::size_t skip : {1u, 3u, 17u}) views.push_back(std::string_view(big).substr(skip, 4000));
  for (std::string_view input : views)
    EXPECT_EQ(scan_block(input).offsets, memchr_offsets(input))
        << "input of " << input.size() << " bytes";

  using detail::ScanKernel;
  for (ScanKernel kernel : {ScanKernel::Portable, ScanKernel::Sse2, ScanKernel::Avx2}) {
    // A kernel reported as unavailable is passed over, so which ones are really tested depends on
    // the machine.
    if (!detail::scan_kernel_available(kernel)) continue;
    for (std::string_view input : views)
      EXPECT_EQ(detail::scan_block_using(input, kernel).offsets, memchr_offsets(input))
          << "kernel " << static_cast<int>(kernel) << ", input of " << input.size() << " bytes";
  }
}

TEST(ScanBlock, EveryKernelFindsAndCountsWhatMemchrFinds) {
  std::mt19937 random(9);
  std::vector<std::string> inputs = {"", "x", "\n", std::string(64, '\n'), std::string(191, 'b') + "\n"};
  // Lengths around every vector step, and long enough for the counters'
  // summing rounds, sparse and dense.
  for (std::size_t size : {15u, 16u, 31u, 32u, 63u, 64u, 65u, 127u, 128u, 129u, 40000u, 70000u})
    for (int percent : {0, 2, 50, 100}) inputs.push_back(text_with_newlines(size, random, percent));
  const std::string big = text_with_newlines(5000, random, 5);
  std::vector<std::string_view> views(inputs.begin(), inputs.end());
  for (std::size_t skip : {1u, 7u, 33u}) views.push_back(std::string_view(big).substr(skip, 4000));
  using detail::ScanKernel;
  // The list also includes Avx512, and each kernel must pass twice: once for the offsets and once
  // for the separate counting routine.
  for (ScanKernel kernel : {ScanKernel::Portable, ScanKernel::Sse2, ScanKernel::Avx2, ScanKernel::Avx512}) {
    if (!detail::scan_kernel_available(kernel)) continue;
    for (std::string_view input : views) {
      const std::vector<std::uint32_t> expected = memchr_offsets(input);
      EXPECT_EQ(detail::scan_block_using(input, kernel).offsets, expected)
          << "kernel " << static_cast<int>(kernel) << ", input of " << input.size() << " bytes";
      EXPECT_EQ(detail::count_newlines_using(input, kernel), expected.size())
          << "kernel " << static_cast<int>(kernel) << ", input of " << input.size() << " bytes";
    }
  }
  // The entry point without a kernel argument must agree with memchr as well, whichever way it
  // does the counting.
  for (std::string_view input : views) EXPECT_EQ(count_newlines(input), memchr_offsets(input).size());
}

// An original of 5 blocks of 16 bytes, the last one short, the middle one
// without newlines.
const std::string kFiveBlocks =
    "ab\ncd\nef\ngh\nij\nk"   // block 0: 5 newlines
    "\nlmnop\nqrstuvwxy"     // block 1: 2 newlines (one at its first byte)
    "zzzzzzzzzzzzzzzz"       // block 2: none
    "\n\n\n\n0123456789ab"   // block 3: 4 newlines
    "cde\nfgh\n";            // block 4 (8 bytes): 2 newlines
// Blocks of 16 split the 72 bytes into four full blocks and one of 8. The newlines lie at 2, 5, 8,
// 11, 14, then 16, 22, then 48 to 51, then 67 and 71, which makes 13.
constexpr std::uint64_t kBlock = 16;

// The offsets returned start at zero in each block: block 1 gives 0 and 6, not 16 and 22. substr
// cuts the last block to 8 bytes and throws for block 5, whose start at 80 lies past the end.
BlockNewlines block_of(const std::string& text, std::uint64_t block) {
  return scan_block(std::string_view(text).substr(block * kBlock, kBlock));
}

// Counts with std::count, so the expected values do not rest on the scanners under test.
std::uint64_t newlines_in(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(BufferLineIndex, IngestsBlocksInAnyOrderAndIgnoresDuplicates) {
  // The last order gives block 3 twice in a row, to try a repeat while the index is still
  // incomplete.
  const std::vector<std::vector<std::uint64_t>> orders = {
      {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {3, 3, 1, 0, 4, 2}};
  BufferLineIndex reference;
  reference.begin_progressive(kFiveBlocks.size(), kBlock);
  reference.scan_original(kFiveBlocks);
  ASSERT_TRUE(reference.is_complete());
  ASSERT_EQ(reference.exact_original_newline_count(), newlines_in(kFiveBlocks));

  for (const auto& order : orders) {
    BufferLineIndex index;
    index.begin_progressive(kFiveBlocks.size(), kBlock);
    ASSERT_EQ(index.block_count(), 5u);
    std::vector<bool> seen(5, false);
    std::uint64_t known = 0;
    for (std::uint64_t block : order) {
      const bool fresh = !seen[block];
      // ingest_block returns true only for a block that was still missing. A repeat must leave the
      // running count below unchanged.
      EXPECT_EQ(index.ingest_block(block, block_of(kFiveBlocks, block)), fresh)
          << "block " << block;
      if (fresh) known += block_of(kFiveBlocks, block).offsets.size();
      seen[block] = true;
      EXPECT_EQ(index.exact_original_newline_count(), known);
    }
    EXPECT_FALSE(index.ingest_block(5, BlockNewlines{{1}})) << "block past the end";
    // The offsets given here differ from the real ones of block 0, so the comparison below would
    // show it if the repeat had overwritten them.
    EXPECT_FALSE(index.ingest_block(0, BlockNewlines{{1, 2, 3}})) << "a repeat after completion";
    ASSERT_TRUE(index.is_complete());
    // The loop goes one past the last block, so both indexes must also give the same answer for a
    // block that does not exist.
    for (std::uint64_t block = 0; block < 6; ++block)
      EXPECT_EQ(index.block_local_offsets(block), reference.block_local_offsets(block));
    for (std::uint64_t x = 0; x <= kFiveBlocks.size(); ++x)
      EXPECT_EQ(index.line_at_offset(x), newlines_in(std::string_view(kFiveBlocks).substr(0, x)))
          << "offset " << x;
  }
}

TEST(BufferLineIndex, EstimatesFollowTheBlocksThatAreIn) {
  BufferLineIndex index;
  const std::uint64_t total = kFiveBlocks.size();  // 72
  index.begin_progressive(total, kBlock);
  EXPECT_EQ(index.progressive_line_count(), 0u) << "nothing known yet";
  EXPECT_EQ(index.line_at_offset(10), 0u);

  // Block 3 first: one full block of 4 newlines extrapolated over the rest.
  ASSERT_TRUE(index.ingest_block(3, block_of(kFiveBlocks, 3)));
  // The other 56 bytes are assumed to hold 4 newlines per 16 bytes, which is 14, so the estimate
  // is 4 + 14 = 18.
  const std::uint64_t e1 = static_cast<std::uint64_t>(4.0 + (72.0 - 16.0) * (4.0 / 16.0));
  EXPECT_EQ(index.progressive_line_count(), e1);
  EXPECT_EQ(index.exact_offset_of_line(0), std::optional<std::uint64_t>(0));
  for (std::uint64_t line : {1u, 2u, 5u, 12u})
    EXPECT_EQ(index.exact_offset_of_line(line), std::nullopt) << "line " << line;
  EXPECT_EQ(index.line_at_offset(0), 0u);
  // Never past the last estimated line, which the end of the text is on.
  for (std::uint64_t x : {1u, 20u, 50u, 72u})
    EXPECT_EQ(index.line_at_offset(x),
              std::min(e1, static_cast<std::uint64_t>(double(x) / 72.0 * double(e1 + 1))))
        << "offset " << x;
  for (std::uint64_t line : {0u, 1u, 7u, 18u, 19u, 1000u}) {
    const double estimate = double(line) / double(e1 + 1) * 72.0;
    EXPECT_EQ(index.estimate_offset_of_line(line),
              std::min<std::uint64_t>(total, static_cast<std::uint64_t>(estimate)))
        << "line " << line;
    EXPECT_LE(index.estimate_offset_of_line(line), total);
  }

  // Blocks 0 and 1 in as well: the first 32 bytes are exact.
  ASSERT_TRUE(index.ingest_block(1, block_of(kFiveBlocks, 1)));
  ASSERT_TRUE(index.ingest_block(0, block_of(kFiveBlocks, 0)));
  const std::uint64_t known = 5 + 2 + 4;
  // Now 48 bytes with 11 newlines are known, so the remaining 24 bytes add 5.5 and the sum 16.5 is
  // cut to 16.
  const std::uint64_t e2 = static_cast<std::uint64_t>(11.0 + (72.0 - 48.0) * (11.0 / 48.0));
  EXPECT_EQ(index.progressive_line_count(), e2);
  EXPECT_EQ(index.exact_original_newline_count(), known);
  // Only newlines before offset 32 matter here, and they all lie in blocks 0 and 1, so the missing
  // block 2 is not needed.
  EXPECT_EQ(index.line_at_offset(2 * kBlock), 7u) << "exactly at the missing block: prefix[2]";
  EXPECT_EQ(index.line_at_offset(2 * kBlock + 1),
            static_cast<std::uint64_t>(33.0 / 72.0 * double(e2 + 1)))
      << "one byte later: estimate";
  // Five newlines in block 0 and the one at offset 16 come before offset 17.
  EXPECT_EQ(index.line_at_offset(17), 6u);
  EXPECT_EQ(index.line_at_offset(total), e2) << "the end is on the last estimated line, not past it";
  EXPECT_EQ(index.exact_offset_of_line(1), std::optional<std::uint64_t>(3));
  EXPECT_EQ(index.exact_offset_of_line(6), std::optional<std::uint64_t>(17));
  EXPECT_EQ(index.exact_offset_of_line(7), std::optional<std::uint64_t>(23));
  // Block 3 is in, but nobody can tell which number its first newline has until block 2 is known.
  EXPECT_EQ(index.exact_offset_of_line(8), std::nullopt) << "newline 7 lies in block 3";
}

TEST(BufferLineIndex, RangeQueriesOnBothBuffersMatchBruteForce) {
  // Original: every block in except the one given (none when -1); the
  // answers must match a brute-force count over the newlines that are known.
  for (int missing : {-1, 2, 1}) {
    // Block 2 has no newline, so leaving it out must not change any answer. Leaving out block 1
    // loses the newlines at 16 and 22, and range queries then simply do without them rather than
    // estimate.
    BufferLineIndex index;
    index.begin_progressive(kFiveBlocks.size(), kBlock);
    std::vector<std::uint64_t> known;
    for (std::uint64_t block = 0; block < 5; ++block) {
      if (static_cast<int>(block) == missing) continue;
      index.ingest_block(block, block_of(kFiveBlocks, block));
      // The loop binds a member of the temporary, which keeps the whole temporary alive until the
      // loop ends.
      for (std::uint32_t local : block_of(kFiveBlocks, block).offsets)
        known.push_back(block * kBlock + local);
    }
    std::sort(known.begin(), known.end());
    // Starts and lengths run past the end of the text, where ranges must count as if cut off
    // there.
    for (std::uint64_t start = 0; start <= kFiveBlocks.size() + 2; ++start) {
      for (std::uint64_t length = 0; length <= kFiveBlocks.size() + 2; ++length) {
        const std::uint64_t end = start + length;
        std::vector<std::uint64_t> inside;
        for (std::uint64_t offset : known)
          if (offset >= start && offset < end) inside.push_back(offset);
        ASSERT_EQ(index.count_newlines_in_range(BufferKind::Original, start, length),
                  inside.size())
            << "missing " << missing << " range [" << start << ", " << end << ")";
        // n is zero-based and goes one too far on purpose. For the range [3, 17) the newlines are
        // 5, 8, 11, 14 and 16, so n = 4 gives 16 and n = 5 gives nullopt. The answer is a position
        // in the buffer, not one relative to the start.
        for (std::uint64_t n = 0; n <= inside.size(); ++n) {
          const auto expected = n < inside.size() ? std::optional<std::uint64_t>(inside[n])
                                                  : std::nullopt;
          ASSERT_EQ(index.nth_newline_in_range(BufferKind::Original, start, length, n), expected)
              << "missing " << missing << " range [" << start << ", " << end << ") n " << n;
        }
      }
    }
  }

  // Added: two appends, the second continuing at the first one's end.
  BufferLineIndex index;
  index.begin_progressive(0, 0);
  const std::string added = "a\nb\n\ncd\ne";
  index.on_appended_to_added(std::string_view(added).substr(0, 4), 0);
  // The second argument is where the piece begins in the added buffer. This piece starts with a
  // newline, which must be recorded at 4 and not at 0.
  index.on_appended_to_added(std::string_view(added).substr(4), 4);
  for (std::uint64_t start = 0; start <= added.size(); ++start) {
    for (std::uint64_t length = 0; start + length <= added.size() + 1; ++length) {
      std::vector<std::uint64_t> inside;
      // The min keeps i inside the string when the range reaches one byte past its end.
      for (std::uint64_t i = start; i < std::min<std::uint64_t>(start + length, added.size()); ++i)
        if (added[i] == '\n') inside.push_back(i);
      ASSERT_EQ(index.count_newlines_in_range(BufferKind::Added, start, length), inside.size());
      for (std::uint64_t n = 0; n <= inside.size(); ++n) {
        const auto expected =
            n < inside.size() ? std::optional<std::uint64_t>(inside[n]) : std::nullopt;
        ASSERT_EQ(index.nth_newline_in_range(BufferKind::Added, start, length, n), expected)
            << "added range [" << start << ", +" << length << ") n " << n;
      }
    }
  }
}

TEST(BufferLineIndex, BlockSizeZeroMeansOneMebibyte) {
  BufferLineIndex index;
  // Only the size is given and no text, so nothing is scanned yet. Three full blocks and one more
  // byte need a fourth block.
  index.begin_progressive(3 * kDefaultIndexBlockSize + 1, 0);
  EXPECT_EQ(index.block_size(), kDefaultIndexBlockSize);
  EXPECT_EQ(index.block_count(), 4u);
  EXPECT_FALSE(index.is_complete());
  // scan_original keeps a block size already chosen.
  index.begin_progressive(40, 16);
  index.scan_original("0123456789\n0123456789\n0123456789\n012345");
  EXPECT_EQ(index.block_size(), 16u);
  EXPECT_EQ(index.block_count(), 3u);
  EXPECT_TRUE(index.is_complete());
  EXPECT_EQ(index.exact_original_newline_count(), 3u);
}

TEST(BufferLineIndex, EmptyOriginalIsCompleteAtOnce) {
  BufferLineIndex index;
  index.begin_progressive(0, 16);
  // With no blocks to wait for, nothing is missing, so the index is complete without any call to
  // ingest_block.
  EXPECT_TRUE(index.is_complete());
  EXPECT_EQ(index.block_count(), 0u);
  EXPECT_EQ(index.line_at_offset(0), 0u);
  EXPECT_EQ(index.progressive_line_count(), 0u);
  // Any line beyond the text is clamped to its end, which is offset 0 here.
  EXPECT_EQ(index.estimate_offset_of_line(5), 0u);
  EXPECT_EQ(index.count_newlines_in_range(BufferKind::Original, 0, 10), 0u);
  EXPECT_EQ(index.nth_newline_in_range(BufferKind::Original, 0, 10, 0), std::nullopt);
  EXPECT_FALSE(index.ingest_block(0, BlockNewlines{}));
}

TEST(BufferLineIndex, AbsoluteBlocksMakeTheScannedIndex) {
  BufferLineIndex scanned;
  scanned.begin_progressive(kFiveBlocks.size(), kBlock);
  scanned.scan_original(kFiveBlocks);
  std::vector<std::vector<std::uint64_t>> blocks;
  for (std::uint64_t block = 0; block < scanned.block_count(); ++block) {
    blocks.emplace_back();
    // The offsets are made absolute by adding the block's start, so block 1 becomes 16 and 22.
    // Block 2 still gets its own empty vector.
    for (std::uint32_t offset : scanned.block_local_offsets(block)) blocks.back().push_back(block * kBlock + offset);
  }
  BufferLineIndex source = BufferLineIndex::from_absolute_blocks(kFiveBlocks.size(), kBlock, blocks);
  const BufferLineIndex restored = std::move(source);
  // The moved-from index is read on purpose: it must have given up its blocks and must not claim
  // to be complete, unlike an index begun on an empty text.
  EXPECT_EQ(source.block_count(), 0u) << "a moved-from index is empty";
  EXPECT_FALSE(source.is_complete());
  EXPECT_EQ(source.exact_offset_of_line(1), std::nullopt);
  EXPECT_TRUE(restored.is_complete());
  EXPECT_EQ(restored.exact_original_newline_count(), newlines_in(kFiveBlocks));
  for (std::uint64_t line = 0; line <= 14; ++line)
    EXPECT_EQ(restored.exact_offset_of_line(line), scanned.exact_offset_of_line(line));

  // Four vectors are now left for five blocks. An empty vector means a block scanned without
  // newlines, while an absent one means a block not yet seen.
  blocks.pop_back();
  EXPECT_FALSE(BufferLineIndex::from_absolute_blocks(kFiveBlocks.size(), kBlock, blocks).is_complete())
      << "a block without a vector stays missing";
}

TEST(BufferLineIndex, AShareOfACompleteIndexOutlivesItsResets) {
  BufferLineIndex index;
  index.begin_progressive(kFiveBlocks.size(), kBlock);
  index.ingest_block(0, scan_block(kFiveBlocks.substr(0, kBlock)));
  EXPECT_FALSE(index.share_original().has_value()) << "an incomplete index shares nothing";

  // Scanning the whole text fills in the four blocks still missing, so the index can be shared
  // without starting over.
  index.scan_original(kFiveBlocks);
  const std::optional<OriginalNewlines> share = index.share_original();
  ASSERT_TRUE(share.has_value());
  EXPECT_EQ(share->total_bytes, kFiveBlocks.size());
  EXPECT_EQ(share->block_size, kBlock);
  ASSERT_EQ(share->blocks->size(), index.block_count());
  // The expected offsets are copied out before the resets below, since the index cannot supply
  // them afterwards.
  std::vector<std::vector<std::uint64_t>> expected;
  for (std::uint64_t block = 0; block < index.block_count(); ++block) {
    expected.emplace_back();
    for (std::uint32_t offset : index.block_local_offsets(block)) expected.back().push_back(block * kBlock + offset);
  }
  EXPECT_EQ(*share->blocks, expected);

  // Every way the owner can start over leaves the share as it was.
  index.begin_progressive(kFiveBlocks.size(), kBlock);
  index.ingest_block(1, scan_block(kFiveBlocks.substr(kBlock, kBlock)));
  // The new text has just two blocks, so a share that still followed the index would differ in its
  // number of blocks as well.
  index.scan_original(kFiveBlocks.substr(0, 2 * kBlock));
  index.clear();
  { BufferLineIndex moved = std::move(index); }
  EXPECT_EQ(*share->blocks, expected);
}

}  // namespace
}  // namespace editor
