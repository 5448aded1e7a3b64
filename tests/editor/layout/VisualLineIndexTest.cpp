#include "editor/layout/VisualLineIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using editor::layout::VisualLineIndex;

TEST(VisualLineIndex, HiddenParagraphsAndThePastTheEnd) {
  VisualLineIndex index;
  index.reset({1, 0, 0, 2});
  EXPECT_EQ(index.total(), 3);
  EXPECT_EQ(index.visual_lines_before(0), 0);
  EXPECT_EQ(index.visual_lines_before(3), 1);
  EXPECT_EQ(index.visual_lines_before(100), 3);
  struct Case {
    std::int64_t row;
    std::uint32_t paragraph;
  };
  for (const Case& c : std::vector<Case>{{0, 0}, {1, 3}, {2, 3}, {3, 3}, {-1, 0}, {1000, 3}}) {
    EXPECT_EQ(index.paragraph_at_visual_line(c.row), c.paragraph) << "row " << c.row;
  }
}

TEST(VisualLineIndex, EmptyIndex) {
  VisualLineIndex index;
  EXPECT_EQ(index.total(), 0);
  EXPECT_EQ(index.visual_lines_before(5), 0);
  EXPECT_EQ(index.paragraph_at_visual_line(0), 0u);
  EXPECT_EQ(index.row_count(0), 0);
  index.update(0, 4);
  EXPECT_EQ(index.total(), 0);
  index.reset({});
  EXPECT_EQ(index.paragraph_at_visual_line(3), 0u);
}

TEST(VisualLineIndex, UpdatePastTheEndChangesNothing) {
  VisualLineIndex index;
  index.reset({2, 3});
  index.update(2, 7);
  EXPECT_EQ(index.total(), 5);
  EXPECT_EQ(index.row_count(2), 0);
  index.update(1, 1);
  EXPECT_EQ(index.total(), 3);
  EXPECT_EQ(index.paragraph_at_visual_line(2), 1u);
}

TEST(VisualLineIndex, AgreesWithADirectCountUnderUpdates) {
  std::mt19937 random(42);
  for (std::size_t n : {1u, 2u, 7u, 64u, 1000u}) {
    SCOPED_TRACE(n);
    std::vector<int> counts(n);
    for (int& c : counts) c = static_cast<int>(random() % 4);
    VisualLineIndex index;
    index.reset(counts);
    for (int round = 0; round < 200; ++round) {
      const auto p = static_cast<std::uint32_t>(random() % n);
      counts[p] = static_cast<int>(random() % 5);
      index.update(p, counts[p]);
    }
    std::int64_t before = 0;
    for (std::uint32_t p = 0; p < n; ++p) {
      ASSERT_EQ(index.visual_lines_before(p), before) << "paragraph " << p;
      for (int r = 0; r < counts[p]; ++r) {
        ASSERT_EQ(index.paragraph_at_visual_line(before + r), p) << "row " << before + r;
      }
      before += counts[p];
    }
    EXPECT_EQ(index.total(), before);
  }
}

}  // namespace
