/*
 * Checks an index that tells how many visual rows lie before a paragraph and which paragraph holds
 * a given row. Small tests state the answers as literals; larger ones keep a plain list of counts
 * beside the index, make the same edit to both and compare, with matches() for a full walk. Both
 * sides must get each edit with the same arguments, or they drift apart and later steps fail for
 * no fault of the index. The last three tests also look at block_count() and stored_counts(),
 * since right answers alone would not show how the counts are stored.
 */
#include "editor/layout/VisualLineIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using editor::layout::VisualLineIndex;
using RowRun = VisualLineIndex::Run;

// The plain model: one count per paragraph.
struct Model {
  std::vector<int> counts;

  // Arguments out of range are clipped, not rejected: a first past the end appends, and an erasure
  // stops at the last paragraph. With 10 counts, splice(50, 0, {{2, 3}}) clips both from and to to
  // 10 and adds two counts of 3. The index is expected to clip in the same way.
  void splice(std::uint32_t first, std::uint32_t erased, const std::vector<RowRun>& inserted) {
    const std::size_t from = std::min<std::size_t>(first, counts.size());
    const std::size_t to = std::min<std::size_t>(from + erased, counts.size());
    std::vector<int> added;
    for (const RowRun& run : inserted) added.insert(added.end(), run.paragraphs, run.rows);
    // Erasing moves only what lies behind the range, so from still marks the right place for the
    // insertion; inserting first would shift the range to erase.
    counts.erase(counts.begin() + static_cast<std::ptrdiff_t>(from), counts.begin() + static_cast<std::ptrdiff_t>(to));
    counts.insert(counts.begin() + static_cast<std::ptrdiff_t>(from), added.begin(), added.end());
  }
};

// Every paragraph's count and rows before it, and the paragraph of its
// first and last row; the rows past the end; the size and total.
::testing::AssertionResult matches(const VisualLineIndex& index, const Model& model) {
  // A wrong size ends the check here, before the loop asks for paragraphs that only one side
  // holds.
  if (index.size() != model.counts.size()) {
    return ::testing::AssertionFailure() << "size " << index.size() << ", expected " << model.counts.size();
  }
  std::int64_t before = 0;
  for (std::uint32_t p = 0; p < model.counts.size(); ++p) {
    const int rows = model.counts[p];
    if (index.row_count(p) != rows) {
      return ::testing::AssertionFailure() << "row_count(" << p << ") " << index.row_count(p) << ", expected " << rows;
    }
    if (index.visual_lines_before(p) != before) {
      return ::testing::AssertionFailure() << "visual_lines_before(" << p << ") " << index.visual_lines_before(p)
                                           << ", expected " << before;
    }
    // The two border rows catch a lookup that is off by one on either side. A hidden paragraph has
    // rows = 0, which makes the second value before - 1, a row of some earlier paragraph, so rows
    // > 0 skips it.
    for (const std::int64_t row : {before, before + rows - 1}) {
      if (rows > 0 && index.paragraph_at_visual_line(row) != p) {
        return ::testing::AssertionFailure() << "paragraph_at_visual_line(" << row << ") "
                                             << index.paragraph_at_visual_line(row) << ", expected " << p;
      }
    }
    before += rows;
  }
  if (index.total() != before) return ::testing::AssertionFailure() << "total " << index.total() << ", expected " << before;
  const std::uint32_t last = model.counts.empty() ? 0 : static_cast<std::uint32_t>(model.counts.size() - 1);
  // before is now the total, one past the last row, and the lookup must settle on the last
  // paragraph. For an empty model last is 0, so paragraph 0 and no rows before paragraph 1 are
  // expected.
  if (index.paragraph_at_visual_line(before) != last || index.visual_lines_before(last + 1) != before) {
    return ::testing::AssertionFailure() << "past the end";
  }
  if (index.stored_counts() > model.counts.size()) return ::testing::AssertionFailure() << "stores more than it holds";
  return ::testing::AssertionSuccess();
}

// Counts {1, 0, 0, 2} put row 0 in paragraph 0 and rows 1 and 2 in paragraph 3; the hidden ones in
// between are never the answer. Negative rows give paragraph 0, and rows from the total on give
// the last paragraph.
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

// Each query must give 0 when there are no paragraphs, and an update has nothing to change, so the
// total stays 0.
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
  // Paragraph 1 goes from 3 rows to 1, which makes the total 2 + 1. Row 2, the first after the two
  // rows of paragraph 0, is then its only row.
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
    // Updates draw 0 to 4 rows, so paragraphs become hidden and visible again. With n = 1 all 200
    // rounds hit the same paragraph; with n = 1000 many keep the count that reset() gave them.
    for (int round = 0; round < 200; ++round) {
      const auto p = static_cast<std::uint32_t>(random() % n);
      counts[p] = static_cast<int>(random() % 5);
      index.update(p, counts[p]);
    }
    std::int64_t before = 0;
    for (std::uint32_t p = 0; p < n; ++p) {
      ASSERT_EQ(index.visual_lines_before(p), before) << "paragraph " << p;
      // Looks up each row, not just the first and last of a paragraph as matches() does.
      for (int r = 0; r < counts[p]; ++r) {
        ASSERT_EQ(index.paragraph_at_visual_line(before + r), p) << "row " << before + r;
      }
      before += counts[p];
    }
    EXPECT_EQ(index.total(), before);
  }
}

// Inserts, erasures, replacements and updates of every size, from single
// lines to stretches longer than a block, against the plain model.
TEST(VisualLineIndex, AgreesWithThePlainModelUnderEdits) {
  constexpr std::uint32_t kBlock = VisualLineIndex::kBlockParagraphs;
  for (const unsigned seed : {1u, 7u, 42u, 2024u, 99991u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Gives 0 to n - 1, and 0 for n = 0, where the modulo would be undefined.
    const auto below = [&random](std::uint64_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(random() % n); };
    // Mostly one row, as unwrapped and unlaid paragraphs are; some hidden
    // and some wrapped.
    const auto some_rows = [&]() { return std::array<int, 8>{1, 1, 1, 1, 0, 0, 2, 5}[below(8)]; };
    // The four ranges are equally likely, so edits inside one block, across a border and over
    // several blocks all come up often.
    const auto some_length = [&]() -> std::uint32_t {
      switch (below(4)) {
        case 0: return 1 + below(3);
        case 1: return 1 + below(kBlock);
        case 2: return VisualLineIndex::kMinRunParagraphs + below(3 * kBlock);
        default: return 1 + below(64);
      }
    };
    Model model;
    VisualLineIndex index;
    std::vector<RowRun> start = {{3 * kBlock, 1}, {5, 0}, {2 * kBlock, 1}};
    model.splice(0, 0, start);
    index.reset_runs(start);
    for (int step = 0; step < 300; ++step) {
      const auto size = static_cast<std::uint32_t>(model.counts.size());
      // The + 1 lets at equal size, so edits also land behind the last paragraph. It is added in
      // 64 bits so that the sum cannot wrap.
      const std::uint32_t at = below(std::uint64_t{size} + 1);
      std::string op;
      // Above 12 * kBlock paragraphs only cases 0 to 2 are drawn. None of them inserts, so the
      // list stops growing until erasures bring it back under the limit, which keeps the full
      // walks affordable.
      switch (below(size > 12 * kBlock ? 3 : 5)) {
        case 0: {  // erasure, sometimes of everything
          // A count of size reaches past the end unless at is 0 and is then clipped, so this
          // empties the list only from at onwards.
          const std::uint32_t count = below(40) == 0 ? size : some_length();
          op = "erase " + std::to_string(at) + " " + std::to_string(count);
          model.splice(at, count, {});
          index.erase(at, count);
          break;
        }
        case 1:  // a burst of updates, as a worker's row counts arrive
        case 2: {
          const std::uint32_t count = below(8) == 0 ? kBlock + below(kBlock) : 1 + below(40);
          const int rows = some_rows();
          op = "update " + std::to_string(at) + " x" + std::to_string(count);
          // p <= size allows one update just past the end, which the model skips and the index
          // must ignore.
          for (std::uint32_t p = at; p < at + count && p <= size; ++p) {
            const int value = below(3) == 0 ? some_rows() : rows;
            if (p < size) model.counts[p] = value;
            index.update(p, value);
          }
          break;
        }
        case 3: {  // insertion of one run
          const std::uint32_t count = some_length();
          const int rows = some_rows();
          op = "insert " + std::to_string(at) + " " + std::to_string(count) + "x" + std::to_string(rows);
          model.splice(at, 0, {{count, rows}});
          index.insert(at, count, rows);
          break;
        }
        default: {  // replacement by several runs
          const std::uint32_t count = some_length();
          std::vector<RowRun> runs;
          // below(4) may give no run at all, and the splice is then a plain erasure.
          for (std::uint32_t r = below(4); r > 0; --r) runs.push_back({some_length(), some_rows()});
          op = "splice " + std::to_string(at) + " " + std::to_string(count) + " runs " + std::to_string(runs.size());
          model.splice(at, count, runs);
          index.splice(at, count, runs);
          break;
        }
      }
      SCOPED_TRACE("step " + std::to_string(step) + ": " + op);
      ASSERT_EQ(index.size(), model.counts.size());
      std::int64_t total = 0;
      for (const int c : model.counts) total += c;
      ASSERT_EQ(index.total(), total);
      // A full walk after each of the 300 steps would be slow, so it runs at every 25th step and
      // the last; the steps between check size, total and 16 counts.
      if (step % 25 == 0 || step == 299) {
        ASSERT_TRUE(matches(index, model));
      } else {
        // Around the edit, and a few anywhere.
        for (std::uint32_t probe = 0; probe < 16 && !model.counts.empty(); ++probe) {
          const std::uint32_t p = probe < 8 ? std::min<std::uint32_t>(at + probe, size - 1) : below(model.counts.size());
          // size was taken before the edit, so after an erasure p may lie past the present end. If
          // size was 0, size - 1 wraps to the largest value and at + probe stands unclipped, which
          // this test also catches.
          if (p >= model.counts.size()) continue;
          ASSERT_EQ(index.row_count(p), model.counts[p]) << "paragraph " << p;
        }
      }
    }
  }
}

TEST(VisualLineIndex, EditsAtTheEdges) {
  struct Case {
    const char* name;
    std::vector<RowRun> start;
    std::uint32_t first;
    std::uint32_t erased;
    std::vector<RowRun> inserted;
  };
  constexpr std::uint32_t kRun = VisualLineIndex::kMinRunParagraphs;
  // The edits sit on or next to run borders. In "replace across three blocks", 11 paragraphs from
  // kRun - 2 are the last 2 of the first run, all 7 hidden ones and the first 2 of the third run.
  const std::vector<Case> cases = {
      {"insert into an empty index", {}, 0, 0, {{3, 1}}},
      {"insert past the end of an empty index", {}, 9, 4, {{2, 2}}},
      {"insert at 0 of a run", {{kRun, 1}}, 0, 0, {{1, 1}}},
      {"insert at 0 with another count", {{kRun, 1}}, 0, 0, {{1, 3}}},
      {"insert at the end", {{kRun, 1}, {4, 2}}, kRun + 4, 0, {{2, 0}}},
      {"insert past the end appends", {{10, 1}}, 50, 0, {{2, 3}}},
      {"insert between two runs", {{kRun, 1}, {kRun, 0}}, kRun, 0, {{5, 2}}},
      {"erase everything", {{kRun, 1}, {3, 0}, {kRun, 2}}, 0, 2 * kRun + 3, {}},
      {"erase past the end is clipped", {{kRun, 1}, {3, 0}}, kRun - 1, 100, {}},
      {"erase the last paragraph", {{kRun, 1}, {3, 0}}, kRun + 2, 1, {}},
      {"erase nothing", {{5, 1}}, 2, 0, {}},
      {"replace across three blocks", {{kRun, 1}, {7, 0}, {kRun, 2}}, kRun - 2, 11, {{1, 4}, {kRun, 1}}},
      {"replace everything", {{kRun, 1}, {7, 0}}, 0, kRun + 7, {{4, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model model;
    model.splice(0, 0, c.start);
    VisualLineIndex index;
    index.reset_runs(c.start);
    // Comparing before the edit as well tells a fault in reset_runs() from one in splice().
    ASSERT_TRUE(matches(index, model));
    model.splice(c.first, c.erased, c.inserted);
    index.splice(c.first, c.erased, c.inserted);
    EXPECT_TRUE(matches(index, model));
  }
}

// With every paragraph one row (no wrap, no folds), nothing is stored per
// paragraph whatever is typed or removed, and folds cost their own lines.
TEST(VisualLineIndex, RunsStoreNothingPerParagraph) {
  constexpr std::uint32_t kLines = 30'000'000;
  VisualLineIndex index;
  index.reset_runs({{kLines, 1}});
  index.insert(0, 1, 1);
  index.insert(kLines / 2, 3, 1);
  index.insert(index.size(), 2, 1);
  index.erase(7, 4);
  index.erase(index.size() - 1, 1);
  index.update(12, 1);
  // The insertions add 1 + 3 + 2 and the erasures take 4 + 1, which leaves one paragraph more than
  // at the start. Each has one row, so the total is the same number.
  EXPECT_EQ(index.size(), kLines + 1);
  EXPECT_EQ(index.total(), kLines + 1);
  EXPECT_EQ(index.block_count(), 1u);
  EXPECT_EQ(index.stored_counts(), 0u);
  for (const std::uint32_t p : {0u, 1u, kLines / 2, kLines}) {
    EXPECT_EQ(index.visual_lines_before(p), p);
    EXPECT_EQ(index.paragraph_at_visual_line(p), p);
  }

  index.reset_runs({{kLines / 2, 1}, {3, 0}, {100'000, 1}, {kLines / 4, 0}, {kLines / 4, 1}});
  EXPECT_LE(index.stored_counts(), 3u) << "a short fold stores its own lines at most";
  EXPECT_EQ(index.total(), kLines / 2 + 100'000 + kLines / 4);
  // The 3 hidden paragraphs hold no row, so the row after the first kLines / 2 belongs to the
  // paragraph behind them. The next check skips the long fold of kLines / 4 in the same way.
  EXPECT_EQ(index.paragraph_at_visual_line(kLines / 2), kLines / 2 + 3);
  EXPECT_EQ(index.paragraph_at_visual_line(kLines / 2 + 100'000), kLines / 2 + 3 + 100'000 + kLines / 4);
}

// A count that differs from its run stores one block of counts, not the run.
TEST(VisualLineIndex, UpdatesInARunStoreOneBlock) {
  constexpr std::uint32_t kLines = 1'000'000;
  VisualLineIndex index;
  index.reset_runs({{kLines, 1}});
  for (std::uint32_t p = 500'000; p < 500'010; ++p) index.update(p, 3);
  EXPECT_LE(index.stored_counts(), VisualLineIndex::kMaxBlockParagraphs);
  // Ten paragraphs grow from 1 row to 3, which adds 20. Before paragraph 500'010 lie 500'000
  // single rows and 10 * 3 more, so row 500'029 is the last one of paragraph 500'009.
  EXPECT_EQ(index.total(), kLines + 20);
  EXPECT_EQ(index.visual_lines_before(500'010), 500'030);
  EXPECT_EQ(index.paragraph_at_visual_line(500'029), 500'009u);
  EXPECT_EQ(index.paragraph_at_visual_line(500'030), 500'010u);
}

// A counted block that outgrows its limit splits; one that erasures leave
// small joins its neighbour again.
TEST(VisualLineIndex, CountedBlocksSplitAndMerge) {
  constexpr std::uint32_t kMax = VisualLineIndex::kMaxBlockParagraphs;
  Model model;
  // Counts repeat as 1, 2, 3, so no two neighbours are equal and the block cannot be held as a
  // run.
  for (std::uint32_t p = 0; p < kMax; ++p) model.counts.push_back(1 + static_cast<int>(p % 3));
  VisualLineIndex index;
  index.reset(model.counts);
  ASSERT_EQ(index.block_count(), 1u);
  for (int typed = 0; typed < 10; ++typed) {
    model.splice(kMax / 2, 0, {{1, 1}});
    index.insert(kMax / 2, 1, 1);
  }
  EXPECT_EQ(index.block_count(), 2u);
  EXPECT_TRUE(matches(index, model));
  // Erasing from the end drains the tail until kBlockParagraphs + kMinBlockParagraphs / 2 counts
  // are left, and these must then share one block.
  while (model.counts.size() > VisualLineIndex::kBlockParagraphs + VisualLineIndex::kMinBlockParagraphs / 2) {
    const auto last = static_cast<std::uint32_t>(model.counts.size() - 1);
    model.splice(last, 1, {});
    index.erase(last, 1);
  }
  EXPECT_EQ(index.block_count(), 1u);
  EXPECT_TRUE(matches(index, model));
}

}  // namespace
