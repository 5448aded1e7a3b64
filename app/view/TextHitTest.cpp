/*
 * Maps between byte offsets, visual columns and pixels, and finds word edges, by scanning one
 * line's bytes. Both column functions step alike, a tab to its next stop and a character by its
 * lead byte, so a column taken from one line can be looked up in another. The word scans go byte
 * by byte.
 */
#include "app/view/TextHitTest.h"

#include <algorithm>

#include "editor/find/LiteralMatcher.h"

namespace kiv_app {

int TextHitTest::utf8_length_of_lead(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

int TextHitTest::visual_col_of_position(std::string_view line, std::uint64_t offset, int tab_width) {
  const int tab = std::max(tab_width, 1);
  const std::uint64_t end = std::min<std::uint64_t>(offset, line.size());
  int column = 0;
  std::uint64_t i = 0;
  while (i < end) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte == '\t') {
      // With a tab width of 4, columns 4 to 7 all advance to 8.
      column = (column / tab + 1) * tab;
      ++i;
      continue;
    }
    const auto length = static_cast<std::uint64_t>(utf8_length_of_lead(byte));
    // A character cut by the offset is left out, so the scan reads no byte past `end`.
    if (i + length > end) break;
    ++column;
    i += length;
  }
  return column;
}

std::uint64_t TextHitTest::position_of_visual_col(std::string_view line, int column, int tab_width) {
  if (column < 1) return 0;
  const int tab = std::max(tab_width, 1);
  int current = 0;
  std::uint64_t i = 0;
  while (i < line.size()) {
    const auto byte = static_cast<unsigned char>(line[i]);
    const bool is_tab = byte == '\t';
    const int next = is_tab ? (current / tab + 1) * tab : current + 1;
    const auto length = is_tab ? std::uint64_t{1} : static_cast<std::uint64_t>(utf8_length_of_lead(byte));
    if (next > column) return i;
    // The min covers a line that was cut inside a character.
    if (next == column) return std::min<std::uint64_t>(i + length, line.size());
    current = next;
    i += length;
  }
  return line.size();
}

int TextHitTest::visual_col_of_pixel_x(int x, int cell_width) {
  if (x < 1 || cell_width < 1) return 0;
  // Half a cell is added to round: at width 8, x = 11 gives column 1 and x = 12 gives 2.
  return (x + cell_width / 2) / cell_width;
}

bool TextHitTest::is_word_char(unsigned char byte) { return editor::is_word_byte(byte); }

std::uint64_t TextHitTest::word_start_before(std::string_view line, std::uint64_t offset) {
  std::uint64_t i = std::min<std::uint64_t>(offset, line.size());
  while (i > 0 && !is_word_char(static_cast<unsigned char>(line[i - 1]))) --i;
  while (i > 0 && is_word_char(static_cast<unsigned char>(line[i - 1]))) --i;
  return i;
}

std::uint64_t TextHitTest::word_end_after(std::string_view line, std::uint64_t offset) {
  if (offset >= line.size()) return line.size();
  std::uint64_t i = offset;
  while (i < line.size() && !is_word_char(static_cast<unsigned char>(line[i]))) ++i;
  while (i < line.size() && is_word_char(static_cast<unsigned char>(line[i]))) ++i;
  return i;
}

}  // namespace kiv_app
