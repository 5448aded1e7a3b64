/*
 * Checks the counting that turns bytes of a long line into cells and back. tally_bytes and
 * find_cell walk the text and serve as the reference; ColumnMarks stores tallies along the way and
 * must give the same answers, whether built from pieces, at once or while the text grows. The last
 * test covers splitting cells into rows.
 */
#include "editor/layout/Columns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "LayoutFakes.h"

namespace {

using editor::layout::CellRows;
using editor::layout::CellStop;
using editor::layout::CellTally;
using editor::layout::ColumnMarks;
using editor::layout::find_cell;
using editor::layout::kColumnMarkBytes;
using editor::layout::tally_bytes;

CellTally whole(std::string_view text) { return tally_bytes(text, 0, text.size()); }

// Every kind of character a long line holds: ASCII, a tab, Cyrillic, wide
// CJK, a combining mark, an emoji, and malformed bytes.
std::string mixed(std::size_t bytes, unsigned seed) {
  // Parts join at random, so a cut-short lead may be completed by the next part: C3 followed by 80
  // is a valid character. The result can run up to 12 bytes past the requested size, and the same
  // seed gives the same text.
  static const char* const kParts[] = {"plain ascii ", "\t", "Привет ", "中文", "e\xCC\x81", "\xF0\x9F\x98\x80",
                                       "\x80", "\xC3", "\xE2\x82", "x"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < bytes) text += kParts[random() % std::size(kParts)];
  return text;
}

TEST(Columns, EachCharacterTakesItsCells) {
  struct Case {
    const char* text;
    CellTally tally;  // code points, tabs, cells
  };
  // Tabs are tallied apart from cells so that the tab width can be applied later: {3, 1, 2} at
  // width 4 is 2 + 1 * 4 = 6. Continuation bytes add no code point, but a stray one still takes a
  // cell, so E2 82 z counts 2 code points and 3 cells.
  const Case cases[] = {
      {"a\tb", {3, 1, 2}},
      {"Привет", {6, 0, 6}},
      {"中文", {2, 0, 4}},
      {"e\xCC\x81", {2, 0, 1}},             // the mark takes no cell
      {"\xF0\x9F\x98\x80", {1, 0, 2}},      // an emoji is wide
      {"\x80", {0, 0, 1}},                  // a stray continuation byte
      {"\xC3", {1, 0, 1}},                  // a lead cut short
      {"\xE2\x82z", {2, 0, 3}},             // a sequence broken by a letter
      {"\x01", {1, 0, 1}},                  // a control character
  };
  for (const Case& c : cases) EXPECT_EQ(whole(c.text), c.tally) << c.text;
  EXPECT_EQ(CellTally({3, 1, 2}).cells_with_tabs(4), 6u);
}

// Runs cut anywhere, inside a character too, add up to the whole.
TEST(Columns, TalliesOfAdjacentRunsAddUp) {
  const std::string text = mixed(300, 1);
  const CellTally all = whole(text);
  for (std::uint64_t a = 0; a <= text.size(); ++a) {
    for (std::uint64_t b = a; b <= text.size(); b += 7) {
      // The whole text is passed with offsets rather than cut into substrings, so a run that
      // starts or ends inside a character can still be judged by its neighbours and the character
      // is not counted twice.
      ASSERT_EQ(tally_bytes(text, 0, a) + tally_bytes(text, a, b) + tally_bytes(text, b, text.size()), all)
          << a << " " << b;
    }
  }
}

TEST(Columns, MarksAnswerLikeAWalkFromTheStart) {
  const std::string text = mixed(5 * kColumnMarkBytes + 123, 2);
  // Counted in two background pieces and assembled, as the view's worker does.
  std::vector<CellTally> pieces = ColumnMarks::piece_tallies(text, 0, 2 * kColumnMarkBytes);
  // The cut lies on a multiple of kColumnMarkBytes. Five full stretches and a shorter rest give
  // the six marks expected below.
  const std::vector<CellTally> rest = ColumnMarks::piece_tallies(text, 2 * kColumnMarkBytes, text.size());
  pieces.insert(pieces.end(), rest.begin(), rest.end());
  const ColumnMarks marks = ColumnMarks::from_pieces(pieces);
  EXPECT_EQ(marks.mark_count(), 6u);
  std::mt19937 random(3);
  for (int i = 0; i < 200; ++i) {
    const std::uint64_t from = random() % text.size();
    const std::uint64_t to = from + random() % (text.size() - from + 1);
    ASSERT_EQ(marks.between(text, from, to), tally_bytes(text, from, to)) << from << " " << to;
    const std::uint64_t span = tally_bytes(text, from, to).cells_with_tabs(4);
    // Ranges from 0 to span + 1, so some targets lie past the last cell and exercise the not-found
    // result, which has length 0 and stops at `to`.
    const std::uint64_t target = span == 0 ? 0 : random() % (span + 2);
    const CellStop fast = marks.find(text, from, to, target, 4);
    const CellStop walked = find_cell(text, from, to, target, 4);
    ASSERT_EQ(fast.byte, walked.byte) << from << " " << to << " " << target;
    ASSERT_EQ(fast.before, walked.before);
    ASSERT_EQ(fast.width, walked.width);
    // The character found holds the target cell.
    if (walked.length > 0) {
      const std::uint64_t at = walked.before.cells_with_tabs(4);
      EXPECT_LE(at, target);
      EXPECT_GT(at + walked.width, target);
      EXPECT_EQ(tally_bytes(text, from, walked.byte), walked.before);
    } else {
      EXPECT_EQ(walked.byte, to);
      EXPECT_LE(span, target);
    }
  }
}

TEST(Columns, MarksFollowABufferThatGrows) {
  const std::string text = mixed(4 * kColumnMarkBytes, 4);
  ColumnMarks growing;
  // Each call passes the whole buffer so far, not just the new bytes. The loop may stop short of
  // the end, which the extend after it makes up for.
  for (std::size_t end = 0; end <= text.size(); end += 1000) growing.extend(std::string_view(text).substr(0, end));
  growing.extend(text);
  const ColumnMarks at_once = ColumnMarks::of(text);
  EXPECT_EQ(growing.mark_count(), at_once.mark_count() - 1) << "the last mark waits for the bytes after it";
  for (std::uint64_t x = 0; x <= text.size(); x += 333) EXPECT_EQ(growing.prefix(text, x), at_once.prefix(text, x));
}

TEST(Columns, ZeroWidthCharactersStayWithTheOneBefore) {
  // The bytes are a at 0, e at 1, the mark at 2 and 3, z at 4. Cell 2 must therefore give byte 4,
  // and cell 3, which does not exist, gives the end, 5.
  const std::string text = "ae\xCC\x81z";  // a, e + acute, z
  EXPECT_EQ(find_cell(text, 0, text.size(), 1, 4).byte, 1u);
  EXPECT_EQ(find_cell(text, 0, text.size(), 2, 4).byte, 4u) << "past the mark";
  EXPECT_EQ(find_cell(text, 0, text.size(), 3, 4).byte, text.size());
}

TEST(Columns, RowsAreRunsOfWholeCells) {
  // 11 cells, one kept free: 10 starts, and 8 after a 16 px indent.
  const CellRows rows = editor::layout::cell_rows(88.f, 8.0, 16.f);
  // 88 / 8 = 11 less one is 10; (88 - 16) / 8 = 9 less one is 8.
  EXPECT_EQ(rows.first, 10u);
  EXPECT_EQ(rows.later, 8u);
  struct Case {
    std::uint64_t cells, rows;
  };
  // The first row holds 10 cells and the second 8, so 18 cells still fit in two rows and the 19th
  // opens a third. No cells at all still make one row.
  for (const Case c : {Case{0, 1}, Case{10, 1}, Case{11, 2}, Case{18, 2}, Case{19, 3}}) {
    EXPECT_EQ(rows.rows_for(c.cells), c.rows) << c.cells;
  }
  EXPECT_EQ(rows.start_of(2), 18u);
  EXPECT_EQ(rows.row_of(17), 1u);
  EXPECT_EQ(rows.row_of(18), 2u);
  EXPECT_EQ(editor::layout::cell_rows(3.f, 8.0, 0.f).first, 1u) << "at least a cell a row";
  layout_test::FixedMeasurer measurer(7.f, 9.f);
  EXPECT_EQ(editor::layout::long_paragraph_cell_width(measurer), 9.f) << "the widest glyph";
}

}  // namespace
