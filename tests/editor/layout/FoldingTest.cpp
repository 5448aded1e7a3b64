/*
 * Covers folding from finding ranges to hiding lines. The free functions derive ranges from
 * indentation in a PieceTable; FoldSource answers the same questions either that way or from a
 * given list of ranges; FoldView takes the folded ranges and a line count and maps between
 * document lines and visible rows. In a FoldRange the first number is the header, which stays
 * visible, and the second is the last line hidden with it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "editor/layout/FoldSource.h"
#include "editor/layout/FoldView.h"
#include "editor/layout/IndentFolding.h"
#include "editor/text/PieceTable.h"

namespace {

using editor::FoldRange;
using editor::FoldSource;
using editor::FoldView;
using editor::PieceTable;

// Every copy ends in a newline, so text made only of these has one more, empty, line in the table.
// An empty `line` yields a run of blank lines.
std::string repeat_lines(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

TEST(IndentFolding, FiveLineExample) {
  const PieceTable table(std::string("a\n  b\n\n  c\nd"));
  const std::vector<bool> headers = {true, false, false, false, false};
  for (std::uint32_t line = 0; line < 5; ++line) {
    EXPECT_EQ(editor::is_fold_header(table, line, 4), headers[line]) << "line " << line;
  }
  EXPECT_EQ(editor::fold_range_at(table, 0, 4), (FoldRange{0, 3}));
  EXPECT_EQ(editor::fold_range_at(table, 1, 4), std::nullopt);
  for (std::uint32_t line : {1u, 2u, 3u}) {
    EXPECT_EQ(editor::enclosing_fold_range(table, line, 4), (FoldRange{0, 3})) << "line " << line;
  }
  EXPECT_EQ(editor::enclosing_fold_range(table, 0, 4), std::nullopt);
  EXPECT_EQ(editor::enclosing_fold_range(table, 4, 4), std::nullopt);
  EXPECT_EQ(editor::compute_foldable_ranges(table, 4), (std::vector<FoldRange>{{0, 3}}));
  // Built without ranges, a FoldSource falls back to indentation and must agree with the free
  // functions above.
  const FoldSource indentation;
  EXPECT_TRUE(indentation.is_header(table, 0, 4));
  EXPECT_EQ(indentation.range_at(table, 0, 4), (FoldRange{0, 3}));
  EXPECT_EQ(indentation.enclosing(table, 2, 4), (FoldRange{0, 3}));
}

TEST(IndentFolding, HeadersThatAreNot) {
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t line;
  };
  const std::vector<Case> cases = {
      {"only blank lines follow", "a\n\n  \n\t\n", 0},
      {"header at the last line", "a\n  b", 1},
      {"blank line", "a\n   \n  b", 1},
      {"past the end", "a\n  b", 7},
      {"next line equally indented", "  a\n  b", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PieceTable table(c.text);
    EXPECT_FALSE(editor::is_fold_header(table, c.line, 4));
    EXPECT_EQ(editor::fold_range_at(table, c.line, 4), std::nullopt);
  }
}

TEST(IndentFolding, LineIndentColumnsAndBlankness) {
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t line;
    int tab;
    int columns;
    bool blank;
  };
  // A tab moves to the next multiple of the tab width: tab plus two spaces is 4 + 2 = 6, but two
  // spaces plus a tab is 4, not 6. Two tabs of 1 << 30 already make 2^31, one more than INT_MAX,
  // so the sum has to be capped rather than overflow.
  const std::vector<Case> cases = {
      {"tab then two spaces", "\t  x", 0, 4, 6, false},
      {"two spaces then tab", "  \tx", 0, 4, 4, false},
      {"tab width below 1 counts as 4", "\tx", 0, 0, 4, false},
      {"spaces before CR LF", "   \r\nx", 0, 4, 3, true},
      {"spaces before LF", "  \nx", 0, 4, 2, true},
      {"spaces up to the end", "x\n    ", 1, 4, 4, true},
      {"empty last line", "x\n", 1, 4, 0, true},
      {"vertical tab is text", "\vx", 0, 4, 0, false},
      {"form feed is text", "  \f", 0, 4, 2, false},
      {"past the end", "x", 3, 4, 0, true},
      {"huge tab width stops at the largest indent", "\t\t\tx", 0, 1 << 30, INT_MAX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PieceTable table(c.text);
    const editor::LineIndent indent = editor::line_indent(table, c.line, c.tab);
    EXPECT_EQ(indent.columns, c.columns);
    EXPECT_EQ(indent.blank, c.blank);
  }
}

TEST(IndentFolding, BlankRunsAreBounded) {
  const int limit = static_cast<int>(editor::kFoldBlankLineLimit);
  struct Case {
    int blanks;
    bool joined;  // the line after the blank run still belongs to the range
  };
  for (const Case& c : std::vector<Case>{{limit - 1, true}, {limit, true}, {limit + 1, false}}) {
    SCOPED_TRACE(c.blanks);
    // Header, one indented line, the blank run, another indented line.
    const PieceTable table("a\n  b\n" + repeat_lines("", c.blanks) + "  c\nd");
    const auto last_indented = static_cast<std::uint32_t>(2 + c.blanks);
    EXPECT_EQ(editor::fold_range_at(table, 0, 4), (FoldRange{0, c.joined ? last_indented : 1u}));
  }
  // Directly below a header the bound is one tighter: with `limit` blanks the indented line sits
  // limit + 1 lines down and is no longer found, while with limit - 1 it is.
  for (const Case& c : std::vector<Case>{{limit - 1, true}, {limit, false}}) {
    SCOPED_TRACE(c.blanks);
    const PieceTable table("a\n" + repeat_lines("", c.blanks) + "  c");
    EXPECT_EQ(editor::is_fold_header(table, 0, 4), c.joined);
  }
  // A blank line of the run belongs to the range exactly when the run is short enough.
  for (const Case& c : std::vector<Case>{{limit, true}, {limit + 1, false}}) {
    SCOPED_TRACE(c.blanks);
    const PieceTable table("a\n  b\n" + repeat_lines("", c.blanks) + "  c\nd");
    const auto last_blank = static_cast<std::uint32_t>(1 + c.blanks);
    const auto expected = c.joined ? std::optional<FoldRange>(FoldRange{0, last_blank + 1}) : std::nullopt;
    EXPECT_EQ(editor::enclosing_fold_range(table, last_blank, 4), expected);
  }
}

TEST(IndentFolding, WholeTextRangesMatchPerLineRanges) {
  const PieceTable table(std::string(
      "namespace a {\n"
      "  struct b {\n"
      "    int c;\n"
      "\n"
      "    int d;\n"
      "  };\n"
      "\tvoid e() {\n"
      "\t  f();\n"
      "  \n"
      "\t}\n"
      "}\n"
      "last\n"
      "  tail\n"
      "\n"));
  const std::vector<FoldRange> expected = {{0, 9}, {1, 4}, {5, 9}, {6, 7}, {11, 12}};
  EXPECT_EQ(editor::compute_foldable_ranges(table, 4), expected);
  std::vector<FoldRange> per_line;
  for (std::uint32_t line = 0; line < table.line_count(); ++line) {
    if (auto range = editor::fold_range_at(table, line, 4)) per_line.push_back(*range);
    EXPECT_EQ(editor::is_fold_header(table, line, 4), editor::fold_range_at(table, line, 4).has_value())
        << "line " << line;
  }
  EXPECT_EQ(per_line, expected);
  EXPECT_EQ(editor::enclosing_fold_range(table, 3, 4), (FoldRange{1, 4}));
  // The blank line after f() trails e()'s range, and only the nearest less
  // indented line above is tried as a header.
  EXPECT_EQ(editor::enclosing_fold_range(table, 8, 4), std::nullopt);
  EXPECT_EQ(editor::enclosing_fold_range(table, 9, 4), (FoldRange{5, 9}));
}

TEST(FoldSource, StructuralRangesKeepTheLongestPerHeader) {
  const FoldSource source({{3, 3}, {5, 7}, {5, 9}, {9, 4}});
  EXPECT_TRUE(source.structural());
  EXPECT_EQ(source.ranges(), (std::vector<FoldRange>{{5, 9}}));
  ASSERT_NE(source.find_header(5), nullptr);
  EXPECT_EQ(source.find_header(5)->last, 9u);
  EXPECT_EQ(source.find_header(3), nullptr);
}

TEST(FoldSource, StructuralQueriesWithNestedAndOverlappingRanges) {
  const PieceTable table(repeat_lines("x", 12));  // 13 lines, no indentation at all
  const FoldSource source({{4, 8}, {1, 10}, {2, 5}});
  struct Case {
    std::uint32_t line;
    std::optional<FoldRange> enclosing;
  };
  const std::vector<Case> cases = {
      {0, std::nullopt}, {1, std::nullopt},  {2, FoldRange{1, 10}}, {3, FoldRange{2, 5}},
      {5, FoldRange{4, 8}}, {6, FoldRange{4, 8}}, {9, FoldRange{1, 10}}, {11, std::nullopt},
      {40, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(source.enclosing(table, c.line, 4), c.enclosing) << "line " << c.line;
  EXPECT_TRUE(source.is_header(table, 2, 4));
  EXPECT_FALSE(source.is_header(table, 3, 4));
  EXPECT_EQ(source.range_at(table, 4, 4), (FoldRange{4, 8}));
  // Given ranges may outlive an edit that shortens the text, so queries check the header against
  // the current line count, here 3.
  const PieceTable short_table(std::string("x\nx\nx"));
  EXPECT_FALSE(source.is_header(short_table, 4, 4)) << "header beyond the line count";
  EXPECT_EQ(source.range_at(short_table, 4, 4), std::nullopt);
}

TEST(FoldView, OverlappingFoldsOverTenLines) {
  const FoldView view({{4, 8}, {2, 5}}, 10);
  // {4, 8} hides 5 to 8 and {2, 5} hides 3 to 5. Together that is 3 to 8, which leaves 10 - 6 = 4
  // visible lines; header 4 is itself hidden.
  EXPECT_EQ(view.hidden(), (std::vector<FoldView::Hidden>{{3, 8}}));
  EXPECT_EQ(view.visible_count(), 4u);
  EXPECT_EQ(view.line_count(), 10u);
  for (std::uint32_t line = 0; line < 10; ++line) {
    EXPECT_EQ(view.is_hidden(line), line >= 3 && line <= 8) << "line " << line;
  }
  const std::vector<std::uint32_t> rows = {0, 1, 2, 2, 2, 2, 2, 2, 2, 3};
  for (std::uint32_t line = 0; line < 10; ++line) EXPECT_EQ(view.visible_row_of(line), rows[line]) << "line " << line;
  const std::vector<std::uint32_t> lines = {0, 1, 2, 9};
  for (int visible = 0; visible < 4; ++visible) EXPECT_EQ(view.doc_line_at(visible), lines[visible]) << visible;
  // A negative row is clamped to the first line.
  EXPECT_EQ(view.doc_line_at(-3), 0u);
  EXPECT_EQ(view.enclosing(4), (FoldRange{2, 5}));
  EXPECT_EQ(view.enclosing(6), (FoldRange{4, 8}));
  EXPECT_EQ(view.enclosing(2), std::nullopt);
}

TEST(FoldView, SpansAreClippedAndMerged) {
  struct Case {
    const char* name;
    std::vector<FoldRange> folded;
    std::uint32_t line_count;
    std::vector<FoldView::Hidden> hidden;
    std::uint32_t visible;
  };
  // Hidden spans start one below the header. {1, 3} and {3, 6} hide 2 to 3 and 4 to 6, which touch
  // and merge; {1, 3} and {4, 6} stay apart because header 4 remains visible between them. A range
  // reaching past the document is cut at its last line, and one whose header lies beyond it hides
  // nothing.
  const std::vector<Case> cases = {
      {"last beyond the document", {{7, 100}}, 10, {{8, 9}}, 8},
      {"line count 0", {{1, 4}}, 0, {}, 0},
      {"header beyond the document", {{12, 20}}, 10, {}, 10},
      {"adjacent spans merge", {{1, 3}, {3, 6}}, 10, {{2, 6}}, 5},
      {"separate spans stay apart", {{1, 3}, {4, 6}}, 10, {{2, 3}, {5, 6}}, 6},
      {"nested range", {{1, 5}, {3, 4}}, 10, {{2, 5}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FoldView view(c.folded, c.line_count);
    EXPECT_EQ(view.hidden(), c.hidden);
    EXPECT_EQ(view.visible_count(), c.visible);
  }
  EXPECT_TRUE(FoldView().hidden().empty());
}

TEST(FoldView, SameFoldsIgnoresOrderAndLineCount) {
  // Only the set of folds counts: the same two ranges match in another order or with 12 lines,
  // while a missing range or a different last line does not.
  const FoldView a({{2, 4}, {6, 8}}, 10);
  EXPECT_TRUE(a.same_folds_as(FoldView({{6, 8}, {2, 4}}, 10)));
  EXPECT_TRUE(a.same_folds_as(FoldView({{2, 4}, {6, 8}}, 12)));
  EXPECT_FALSE(a.same_folds_as(FoldView({{2, 4}}, 10)));
  EXPECT_FALSE(a.same_folds_as(FoldView({{2, 4}, {6, 9}}, 10)));
  EXPECT_FALSE(a.same_folds_as(FoldView()));
}

}  // namespace
