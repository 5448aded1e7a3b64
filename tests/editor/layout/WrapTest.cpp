/*
 * Checks how a paragraph is cut into visual rows, with a fake measurer and segmenter so that
 * pixels and byte offsets can be worked out by hand. The tests call wrap_paragraph() and compare
 * the spans, widths, indents or cluster boundaries of its rows. Where wrap_row_count() is called
 * too, it gets the same arguments and must give the same number of rows. The chunk tests call
 * wrap_paragraph_chunked() with sizes of a few bytes, which puts chunk borders inside short texts.
 */
#include "editor/layout/Wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LayoutFakes.h"

namespace {

using editor::layout::ParagraphLayout;
using editor::layout::VisualLine;
using editor::layout::WrapIndentMode;
using editor::layout::wrap_paragraph;
using editor::layout::wrap_row_count;
using editor::layout::detail::wrap_paragraph_chunked;
using layout_test::FixedMeasurer;
using layout_test::SimpleSegmenter;

using Spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

Spans spans_of(const ParagraphLayout& layout) {
  Spans spans;
  for (const VisualLine& row : layout.rows) spans.emplace_back(row.start, row.end);
  return spans;
}

// Every row's boundary lists agree with its start, end and width.
void expect_rows_consistent(const ParagraphLayout& layout) {
  for (const VisualLine& row : layout.rows) {
    ASSERT_EQ(row.xs.size(), row.offsets.size());
    ASSERT_FALSE(row.xs.empty());
    EXPECT_EQ(row.xs.front(), 0.f);
    EXPECT_EQ(row.xs.back(), row.width);
    EXPECT_EQ(row.offsets.front(), row.start);
    EXPECT_EQ(row.offsets.back(), row.end);
  }
}

TEST(Wrap, EmptyParagraphIsOneEmptyRow) {
  FixedMeasurer measurer;
  SimpleSegmenter segmenter;
  // Deep mode would indent later rows, but the only row here is the first, so its indent stays 0.
  // Its lists still hold one boundary, at x = 0 and offset 0.
  const ParagraphLayout layout = wrap_paragraph("", 100.f, measurer, segmenter, 4, WrapIndentMode::Deep, false);
  ASSERT_EQ(layout.rows.size(), 1u);
  const VisualLine& row = layout.rows[0];
  EXPECT_EQ(row.start, 0u);
  EXPECT_EQ(row.end, 0u);
  EXPECT_EQ(row.width, 0.f);
  EXPECT_EQ(row.indent, 0.f);
  EXPECT_EQ(row.xs, std::vector<float>{0.f});
  EXPECT_EQ(row.offsets, std::vector<std::uint64_t>{0});
  EXPECT_EQ(wrap_row_count("", 100.f, measurer, segmenter, 4, WrapIndentMode::Deep, false), 1);
}

TEST(Wrap, BreaksRowsAndCountsThemAlike) {
  // Glyphs advance 8 px, "W" 100 px; a break opportunity follows each space.
  struct Case {
    const char* name;
    std::string text;
    float width;
    Spans rows;
  };
  // A row may fill the width exactly. In "ab cd ef" at 56 px, seven glyphs fit and the eighth does
  // not, so the row goes back to the last opportunity, byte 6, not to the one at byte 3. Spans
  // count bytes: in the multibyte case, 16 px hold two clusters that take 3 bytes.
  const std::vector<Case> cases = {
      {"fits", "abc", 100.f, {{0, 3}}},
      {"space stays on the first row", "abc def", 40.f, {{0, 4}, {4, 7}}},
      {"breaks at the last opportunity", "ab cd ef", 56.f, {{0, 6}, {6, 8}}},
      {"no opportunity breaks between clusters", "abcdefgh", 30.f, {{0, 3}, {3, 6}, {6, 8}}},
      {"wide cluster takes a row alone", "aWb", 50.f, {{0, 1}, {1, 2}, {2, 3}}},
      {"width zero: a cluster per row", "abc", 0.f, {{0, 1}, {1, 2}, {2, 3}}},
      {"trailing spaces count", "ab   ", 24.f, {{0, 3}, {3, 5}}},
      {"multibyte clusters", "\xC3\xA9t\xC3\xA9", 16.f, {{0, 3}, {3, 5}}},
  };
  FixedMeasurer measurer;
  measurer.set_advance("W", 100.f);
  SimpleSegmenter segmenter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParagraphLayout layout =
        wrap_paragraph(c.text, c.width, measurer, segmenter, 4, WrapIndentMode::None, false);
    EXPECT_EQ(spans_of(layout), c.rows);
    expect_rows_consistent(layout);
    // The count must match the layout even where a cluster is wider than the row.
    EXPECT_EQ(wrap_row_count(c.text, c.width, measurer, segmenter, 4, WrapIndentMode::None, false),
              static_cast<int>(c.rows.size()));
  }
}

TEST(Wrap, SpaceBelongsToTheFirstRowAndCountsInItsWidth) {
  FixedMeasurer measurer;
  SimpleSegmenter segmenter;
  const ParagraphLayout layout = wrap_paragraph("abc def", 44.f, measurer, segmenter, 4, WrapIndentMode::None, false);
  ASSERT_EQ(layout.rows.size(), 2u);
  // At 44 px "abc d" would fit, but the next glyph does not, so the row ends after the space: 4 *
  // 8 = 32. In the second row xs starts again at 0, while offsets go on counting from the start of
  // the paragraph.
  EXPECT_EQ(layout.rows[0].width, 32.f);
  EXPECT_EQ(layout.rows[0].xs, (std::vector<float>{0, 8, 16, 24, 32}));
  EXPECT_EQ(layout.rows[1].offsets, (std::vector<std::uint64_t>{4, 5, 6, 7}));
  EXPECT_EQ(layout.rows[1].xs, (std::vector<float>{0, 8, 16, 24}));
}

TEST(Wrap, TabsAdvanceToTheNextStop) {
  struct Case {
    const char* name;
    std::string text;  // the tab is the last cluster
    int tab_width;
    float space;
    float tab_advance;
  };
  // Stops lie tab_width * space apart, here 32 px. From x = 8 the tab advances 24; from a stop it
  // goes to the next one instead of standing still. The last two cases have no such distance and
  // expect finite advances.
  const std::vector<Case> cases = {
      {"at x = 0", "\t", 4, 8.f, 32.f},
      {"at x = 8", "a\t", 4, 8.f, 24.f},
      {"exactly on a stop", "aaaa\t", 4, 8.f, 32.f},
      {"tab width 0", "a\t", 0, 8.f, 8.f},
      {"space advance 0", "a\t", 4, 0.f, 0.f},
  };
  SimpleSegmenter segmenter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedMeasurer measurer(c.space, 8.f);
    const ParagraphLayout layout =
        wrap_paragraph(c.text, 1000.f, measurer, segmenter, c.tab_width, WrapIndentMode::None, false);
    ASSERT_EQ(layout.rows.size(), 1u);
    const std::vector<float>& xs = layout.rows[0].xs;
    // The tab is the last cluster, so its advance is the distance between the last two boundaries.
    EXPECT_EQ(xs[xs.size() - 1] - xs[xs.size() - 2], c.tab_advance);
  }
}

TEST(Wrap, TabStopsOnContinuationRowsStartAtTheRowText) {
  FixedMeasurer measurer;
  SimpleSegmenter segmenter(false);
  // Indent 16 px; the tab starts row 1 and must advance a whole stop (32),
  // not the 16 px it would from the indent.
  const ParagraphLayout layout =
      wrap_paragraph("  aaaaaa\tb", 80.f, measurer, segmenter, 4, WrapIndentMode::Same, false);
  // Two spaces and six letters end at 64 px, and the tab would reach 96, past the width of 80, so
  // it opens the next row. That row has 80 - 16 = 64 px, enough for the tab and the letter, which
  // end at 40.
  ASSERT_EQ(layout.rows.size(), 2u);
  EXPECT_EQ(layout.indent_px, 16.f);
  EXPECT_EQ(layout.rows[0].indent, 0.f);
  EXPECT_EQ(layout.rows[1].indent, 16.f);
  EXPECT_EQ(layout.rows[1].xs, (std::vector<float>{0, 32, 40}));
}

TEST(Wrap, ContinuationIndentByMode) {
  struct Case {
    const char* name;
    std::string text;
    WrapIndentMode mode;
    float width;
    float indent;
  };
  // Leading whitespace is measured with tab stops: a space and a tab end at 32 px, not 40. Deep
  // adds one tab width of 32 to that, so two tabs give 64 + 32 = 96. The cap applies to the sum:
  // at a width of 100 those 96 px become 50.
  const std::vector<Case> cases = {
      {"none", "    abc", WrapIndentMode::None, 200.f, 0.f},
      {"same spaces", "    abc", WrapIndentMode::Same, 200.f, 32.f},
      {"same space then tab", " \tabc", WrapIndentMode::Same, 200.f, 32.f},
      {"same without whitespace", "abc", WrapIndentMode::Same, 200.f, 0.f},
      {"deep without whitespace", "abc", WrapIndentMode::Deep, 200.f, 32.f},
      {"deep adds a tab width", "  abc", WrapIndentMode::Deep, 200.f, 48.f},
      {"deep after two tabs", "\t\tx", WrapIndentMode::Deep, 1000.f, 96.f},
      {"capped at half the width", "abc", WrapIndentMode::Deep, 40.f, 20.f},
      {"two tabs capped at half the width", "\t\tx", WrapIndentMode::Deep, 100.f, 50.f},
      {"negative width gives none", "  abc", WrapIndentMode::Same, -10.f, 0.f},
  };
  FixedMeasurer measurer;
  SimpleSegmenter segmenter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Short texts will do, since indent_px is set even if the paragraph fits on one row.
    EXPECT_EQ(wrap_paragraph(c.text, c.width, measurer, segmenter, 4, c.mode, false).indent_px, c.indent);
  }
}

TEST(Wrap, DeepIndentLeavesContinuationRowsHalfTheWidth) {
  FixedMeasurer measurer;
  SimpleSegmenter segmenter(false);
  // Width 40: row 0 holds 5 glyphs, later rows (limit 20) hold 2.
  const ParagraphLayout layout =
      wrap_paragraph("abcdefghi", 40.f, measurer, segmenter, 8, WrapIndentMode::Deep, false);
  // A tab width of 8 asks for 64 px, which is capped at half of 40. Only the first row has the
  // full width, so the nine glyphs split into 5, 2 and 2.
  EXPECT_EQ(layout.indent_px, 20.f);
  EXPECT_EQ(spans_of(layout), (Spans{{0, 5}, {5, 7}, {7, 9}}));
  EXPECT_EQ(wrap_row_count("abcdefghi", 40.f, measurer, segmenter, 8, WrapIndentMode::Deep, false), 3);
}

TEST(Wrap, CellGridUsesWholeCells) {
  FixedMeasurer measurer(8.f, 5.f);
  SimpleSegmenter segmenter;
  // U+4E00, "e" + U+0301, U+2764 U+FE0F: 2, 1 and 2 cells; the measurer's 5 px is not used.
  const std::string text = "\xE4\xB8\x80" "e\xCC\x81" "\xE2\x9D\xA4\xEF\xB8\x8F";
  // The last argument turns the cell grid on. The text is written in pieces because a hex escape
  // takes in each hex digit that follows, and the letter e is one.
  const ParagraphLayout layout = wrap_paragraph(text, 1000.f, measurer, segmenter, 4, WrapIndentMode::None, true);
  ASSERT_EQ(layout.rows.size(), 1u);
  EXPECT_EQ(layout.rows[0].xs, (std::vector<float>{0, 16, 24, 40}));
  EXPECT_EQ(measurer.advance_calls, 0u);
}

TEST(Wrap, ChunkBoundaryCutsAClusterButNotACharacter) {
  FixedMeasurer measurer;
  SimpleSegmenter segmenter;
  // Bytes: a e CC 81 b. A chunk of 2 ends before U+0301, which then forms a
  // cluster of its own; a chunk of 3 ends inside it and grows to its end.
  const std::string text = "ae\xCC\x81" "b";
  struct Case {
    std::size_t chunk;
    std::vector<std::uint64_t> offsets;
  };
  // With a chunk of 2 the pieces are bytes 0 to 2, then U+0301 alone, then b, which puts a
  // boundary at 2 between e and its accent. The width of 1000 keeps everything on one row, so
  // offsets lists the cluster boundaries alone.
  const std::vector<Case> cases = {
      {2, {0, 1, 2, 4, 5}},
      {3, {0, 1, 4, 5}},
      {0, {0, 1, 2, 4, 5}},  // below 1 counts as 1; U+0301's bytes stay together
      {editor::layout::kWrapChunkBytes, {0, 1, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    const ParagraphLayout layout =
        wrap_paragraph_chunked(text, 1000.f, measurer, segmenter, 4, c.chunk, WrapIndentMode::None, false);
    ASSERT_EQ(layout.rows.size(), 1u);
    EXPECT_EQ(layout.rows[0].offsets, c.offsets);
  }
}

TEST(Wrap, ChunkEndIsNoBreakOpportunity) {
  FixedMeasurer measurer;
  SimpleSegmenter segmenter;
  // The first chunk is "ab " whose space is its last cluster, so no break
  // follows it; the row must break between clusters instead.
  const std::string text = "ab cdef";
  const ParagraphLayout chunked =
      wrap_paragraph_chunked(text, 40.f, measurer, segmenter, 4, 3, WrapIndentMode::None, false);
  EXPECT_EQ(spans_of(chunked), (Spans{{0, 5}, {5, 7}}));
  // Without the chunk border the space does offer a break. Five glyphs fit in 40 px either way,
  // but here the row goes back to byte 3, and the four glyphs left fill the second row.
  const ParagraphLayout whole = wrap_paragraph(text, 40.f, measurer, segmenter, 4, WrapIndentMode::None, false);
  EXPECT_EQ(spans_of(whole), (Spans{{0, 3}, {3, 7}}));
}

TEST(Wrap, SegmentsLongParagraphsInBoundedChunks) {
  FixedMeasurer measurer;
  SimpleSegmenter segmenter;
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "word \xC3\xA9 ";
  const ParagraphLayout layout =
      wrap_paragraph_chunked(text, 200.f, measurer, segmenter, 4, 64, WrapIndentMode::None, false);
  // A chunk grows only to finish a character it has cut, and a UTF-8 character has at most 4
  // bytes, so 3 more is the limit.
  EXPECT_LE(segmenter.largest_call, 64u + 3u);
  expect_rows_consistent(layout);
  // Rows tile the paragraph.
  std::uint64_t expected_start = 0;
  // Each row must start where the one before it ended. Together with the check of the final end
  // below, this shows that no byte is lost or laid out twice across the many chunks.
  for (const VisualLine& row : layout.rows) {
    EXPECT_EQ(row.start, expected_start);
    EXPECT_LE(row.width, 200.f);
    expected_start = row.end;
  }
  EXPECT_EQ(expected_start, text.size());
  // The layout keeps the generation and width it was made with, which lets a holder compare them
  // with the present ones.
  EXPECT_EQ(layout.font_generation, measurer.generation());
  EXPECT_EQ(layout.width, 200.f);
}

TEST(Wrap, IndentModeSettingNames) {
  using editor::layout::wrap_indent_mode_from_setting;
  EXPECT_EQ(wrap_indent_mode_from_setting("same"), WrapIndentMode::Same);
  EXPECT_EQ(wrap_indent_mode_from_setting("deep"), WrapIndentMode::Deep);
  EXPECT_EQ(wrap_indent_mode_from_setting("none"), WrapIndentMode::None);
  // Names are matched by case, and one that is not known gives None.
  EXPECT_EQ(wrap_indent_mode_from_setting("Deep"), WrapIndentMode::None);
  EXPECT_STREQ(editor::layout::wrap_indent_mode_setting(WrapIndentMode::Deep), "deep");
}

}  // namespace
