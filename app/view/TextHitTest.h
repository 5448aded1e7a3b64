// Pure mappings inside one line of UTF-8 text: byte offsets to visual
// columns (tabs advance to the next tab stop, every other character is one
// column) and back, columns to pixels of a fixed cell, and word boundaries.
// The caret set uses them for vertical moves and word moves; the view for
// word selection. No state, no Qt.
//
//   TextHitTest::visual_col_of_position("\tab", 2, 4);   // 5
//   TextHitTest::word_end_after("abc  def", 4);          // 8
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv_app {

struct TextHitTest {
  // Bytes of the UTF-8 character that starts with `lead`: 2, 3 or 4 for
  // the lead bytes of such sequences, 1 for anything else.
  static int utf8_length_of_lead(unsigned char lead);

  // Column of byte `offset` (clipped to the line). A character that ends
  // after the offset is not counted. A tab width below 1 counts as 1.
  static int visual_col_of_position(std::string_view line, std::uint64_t offset, int tab_width);
  // Byte offset that reaches `column`: the offset before a tab that would
  // pass it, the offset after the character that reaches it, the line
  // length when the line ends first; 0 for a column below 1.
  static std::uint64_t position_of_visual_col(std::string_view line, int column, int tab_width);

  static int pixel_x_of_visual_col(int column, int cell_width) { return column * cell_width; }
  // The nearest column; 0 for x < 1 or a cell width below 1.
  static int visual_col_of_pixel_x(int x, int cell_width);

  // ASCII letters and digits, '_', and every byte from 0x80 (so any
  // non-ASCII character is part of a word): the find engine's word bytes.
  static bool is_word_char(unsigned char byte);
  // Start of the word before `offset`, skipping the non-word bytes right
  // before it; 0 when none.
  static std::uint64_t word_start_before(std::string_view line, std::uint64_t offset);
  // End of the word at `offset`, or of the next word after the non-word
  // bytes there; the line length when the line ends first.
  static std::uint64_t word_end_after(std::string_view line, std::uint64_t offset);
};

}  // namespace kiv_app
