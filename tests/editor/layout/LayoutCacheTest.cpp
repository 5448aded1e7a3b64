/*
 * Pins down the lookup, eviction and renumbering rules of the paragraph layout cache. Layouts are
 * stored with one shared epoch, width, font generation and indent stamp unless a test changes one,
 * and lookups pass the same values to peek, so a miss means the entry is gone or stale. The
 * recency tests rely on peek leaving the eviction order alone, which lets them look inside between
 * puts.
 */
#include "editor/layout/LayoutCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using editor::layout::LayoutCache;
using editor::layout::ParagraphLayout;

constexpr std::uint64_t kEpoch = 3;
constexpr float kWidth = 640.f;
constexpr std::uint64_t kGeneration = 5;
constexpr std::uint64_t kStamp = 7;

ParagraphLayout stamped(int rows = 1) {
  ParagraphLayout layout;
  layout.layout_epoch = kEpoch;
  layout.width = kWidth;
  layout.font_generation = kGeneration;
  layout.indent_stamp = kStamp;
  layout.rows.resize(static_cast<std::size_t>(rows));
  return layout;
}

bool cached(const LayoutCache& cache, std::uint32_t paragraph) {
  return cache.peek(paragraph, kEpoch, kWidth, kGeneration, kStamp) != nullptr;
}

TEST(LayoutCache, PeekMissesOnAnyStampDifference) {
  LayoutCache cache;
  cache.put(4, stamped(2));
  const ParagraphLayout* hit = cache.peek(4, kEpoch, kWidth, kGeneration, kStamp);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->rows.size(), 2u);
  struct Case {
    const char* name;
    std::uint64_t epoch;
    float width;
    std::uint64_t generation;
    std::uint64_t stamp;
  };
  // Each case changes a single value of the key, so a comparison missing from peek shows up under
  // its own name. The half pixel rules out comparing widths as whole pixels.
  const std::vector<Case> misses = {
      {"epoch", kEpoch + 1, kWidth, kGeneration, kStamp},
      {"half a pixel wider", kEpoch, kWidth + 0.5f, kGeneration, kStamp},
      {"font generation", kEpoch, kWidth, kGeneration + 1, kStamp},
      {"indent stamp", kEpoch, kWidth, kGeneration, kStamp + 1},
  };
  for (const Case& c : misses) {
    EXPECT_EQ(cache.peek(4, c.epoch, c.width, c.generation, c.stamp), nullptr) << c.name;
  }
  EXPECT_EQ(cache.peek(5, kEpoch, kWidth, kGeneration, kStamp), nullptr);
}

TEST(LayoutCache, EvictsTheLeastRecentlyUsedBeyondCapacity) {
  LayoutCache cache(editor::layout::kLayoutCacheCapacity);
  for (std::uint32_t p = 0; p < editor::layout::kLayoutCacheCapacity; ++p) cache.put(p, stamped());
  // Peeking the oldest does not make it recent; touching paragraph 1 does.
  EXPECT_TRUE(cached(cache, 0));
  cache.touch(*cache.find(1));
  cache.put(1, stamped(3));  // already cached: nothing evicted
  EXPECT_EQ(cache.size(), editor::layout::kLayoutCacheCapacity);
  EXPECT_TRUE(cached(cache, 0));

  // The cache is full and 0 is still its oldest entry, so this put drops 0. Paragraph 2 is the
  // oldest after that, because 1 has moved behind the others.
  cache.put(editor::layout::kLayoutCacheCapacity, stamped());
  EXPECT_EQ(cache.size(), editor::layout::kLayoutCacheCapacity);
  EXPECT_FALSE(cached(cache, 0));
  EXPECT_TRUE(cached(cache, 1));
  EXPECT_TRUE(cached(cache, 2));

  cache.put(editor::layout::kLayoutCacheCapacity + 1, stamped());
  EXPECT_FALSE(cached(cache, 2)) << "1 was put again, so 2 is now the oldest";
  EXPECT_TRUE(cached(cache, 1));
}

TEST(LayoutCache, PutReplacesStampsAndRows) {
  LayoutCache cache;
  ParagraphLayout old = stamped(1);
  old.layout_epoch = 1;
  cache.put(9, std::move(old));
  // The entry exists, but with epoch 1 against the 3 asked for, so it is a miss until the next put
  // replaces it.
  EXPECT_FALSE(cached(cache, 9));
  ParagraphLayout& stored = cache.put(9, stamped(4));
  EXPECT_EQ(stored.rows.size(), 4u);
  EXPECT_TRUE(cached(cache, 9));
  EXPECT_EQ(cache.size(), 1u);
  cache.invalidate(9);
  cache.invalidate(9);
  EXPECT_EQ(cache.size(), 0u);
}

TEST(LayoutCache, SpliceLinesDropsEditedAndRenumbersFollowing) {
  struct Case {
    const char* name;
    int removed;
    int inserted;
    std::vector<std::uint32_t> present;  // after the splice
    std::vector<std::uint32_t> absent;
  };
  // The splice starts at paragraph 10. Removing two breaks drops 10 to 12 and moves 13 to 11 and
  // 20 to 18; inserting three drops only 10 and moves 11 to 14 and 20 to 23.
  const std::vector<Case> cases = {
      {"two line breaks removed", 2, 0, {9, 11, 18}, {10, 12, 13, 20}},
      {"three line breaks inserted", 0, 3, {9, 14, 15, 23}, {10, 11, 12, 13, 20}},
      {"edit inside one line", 0, 0, {9, 11, 12, 13, 20}, {10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutCache cache;
    for (std::uint32_t p : {9u, 10u, 11u, 12u, 13u, 20u}) cache.put(p, stamped());
    cache.splice_lines(10, c.removed, c.inserted);
    for (std::uint32_t p : c.present) EXPECT_TRUE(cached(cache, p)) << "expected paragraph " << p;
    for (std::uint32_t p : c.absent) EXPECT_FALSE(cached(cache, p)) << "unexpected paragraph " << p;
  }
}

TEST(LayoutCache, SpliceKeepsRecency) {
  LayoutCache cache(3);
  cache.put(20, stamped());
  cache.put(30, stamped());
  cache.put(10, stamped());
  cache.splice_lines(5, 0, 1);  // 20 -> 21 (oldest), 30 -> 31, 10 -> 11
  // The cache holds three, so this put evicts one. Had the splice reordered entries by paragraph
  // number, 11 would go instead of 21.
  cache.put(1, stamped());
  EXPECT_FALSE(cached(cache, 21));
  EXPECT_TRUE(cached(cache, 31));
  EXPECT_TRUE(cached(cache, 11));
}

}  // namespace
