/*
 * Pins down how many terminal-style cells a code point or a grapheme cluster takes, and how
 * lenient decoding treats malformed UTF-8. The width tables are checked for shape as well, since a
 * lookup can only rely on ranges that are ordered and do not overlap.
 */
#include "editor/layout/Cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/layout/CellWidthTables.h"
#include "editor/layout/LenientUtf8.h"

namespace {

using editor::layout::cells_for;
using editor::layout::cells_for_cluster;

TEST(Cells, CodePoints) {
  struct Case {
    char32_t cp;
    int cells;
  };
  // Control characters still take one cell, while combining marks, joiners and selectors take
  // none. A lone regional indicator is already two wide. U+18DF2 and U+18DF3 sit on either side of
  // the end of a wide range.
  const std::vector<Case> cases = {
      {U'a', 1},     {0x0A, 1},      {0x00, 1},      {0x00AD, 0},    {0x0301, 0},   {0x200B, 0},
      {0x2060, 0},   {0xFE0F, 0},    {0xFEFF, 0},    {0xE0001, 0},   {0xE01EF, 0},  {0x4E00, 2},
      {0x1100, 2},   {0x231A, 2},    {0x1F1E6, 2},   {0x1F1FF, 2},   {0x2764, 1},   {0x3000, 2},
      {0xFF01, 2},   {0x20000, 2},   {0x3FFFD, 2},   {0x1FAEF, 2},   {0x2630, 2},   {0x10FFFF, 1},
      {0x18D80, 2},  {0x18DF2, 2},   {0x18DF3, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cells_for(c.cp), c.cells) << "U+" << std::hex << static_cast<unsigned>(c.cp);
  }
}

TEST(Cells, Clusters) {
  struct Case {
    const char* name;
    std::string bytes;
    int cells;
  };
  // A variation selector after an emoji base sets the width: U+2764 alone is 1, with U+FE0F it is
  // 2, and U+231A drops from 2 to 1 with U+FE0E. In the last case C3 lacks its continuation byte,
  // yet the selector behind it must still be found and widen "#".
  const std::vector<Case> cases = {
      {"empty", "", 1},
      {"ascii", "a", 1},
      {"CJK", "\xE4\xB8\x80", 2},
      {"combining mark alone", "\xCC\x81", 0},
      {"letter with combining mark", "e\xCC\x81", 1},
      {"soft hyphen", "\xC2\xAD", 0},
      {"heart", "\xE2\x9D\xA4", 1},
      {"heart with emoji selector", "\xE2\x9D\xA4\xEF\xB8\x8F", 2},
      {"watch with text selector", "\xE2\x8C\x9A\xEF\xB8\x8E", 1},
      {"regional indicator pair", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2},
      {"selector on a non-emoji keeps the base", "\xE4\xB8\x80\xEF\xB8\x8E", 2},
      {"first selector decides", "\xE2\x9D\xA4\xEF\xB8\x8E\xEF\xB8\x8F", 1},
      {"stray continuation byte", "\x80", 1},
      {"truncated lead byte", "\xE4\xB8", 1},
      {"malformed tail before a selector", "#\xC3\xEF\xB8\x8F", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cells_for_cluster(c.bytes), c.cells) << c.name;
  }
}

TEST(Cells, TablesAreSortedDisjointAndMerged) {
  using editor::layout::tables::CodePointRange;
  // Range counts of the Unicode 17.0 properties once adjacent ranges merge.
  const struct {
    const char* name;
    std::span<const CodePointRange> ranges;
    std::size_t count;
  } tables[] = {
      {"zero width", editor::layout::tables::zero_width_ranges(), 376},
      {"wide", editor::layout::tables::wide_ranges(), 123},
      {"emoji", editor::layout::tables::emoji_ranges(), 151},
  };
  for (const auto& [name, ranges, count] : tables) {
    EXPECT_EQ(ranges.size(), count) << name;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_LE(ranges[i].first, ranges[i].last) << name << " range " << i;
      if (i > 0) {
        // The + 1 also rules out touching ranges: after one ending at 7, a range starting at 8
        // fails because the two should have been merged, while 9 passes.
        EXPECT_GT(ranges[i].first, ranges[i - 1].last + 1) << name << " range " << i;
      }
    }
  }
}

TEST(LenientUtf8, DecodesWholeSequencesAndLetsEveryOtherByteStandForItself) {
  struct Case {
    const char* name;
    std::string bytes;
    char32_t code_point;
    std::size_t length;
  };
  // C3 A9 gives (3 << 6) | 0x29 = 0xE9. ED A0 80 would be U+D800 and F4 90 80 80 would be
  // U+110000, so only their first byte is taken. Length is at least 1 in each case, which keeps a
  // caller that steps by it moving. The literal with "a" is split because a hex escape would
  // swallow that letter as a digit.
  const std::vector<Case> cases = {
      {"ascii", "a", U'a', 1},
      {"two bytes", "\xC3\xA9", 0xE9, 2},
      {"three bytes", "\xE4\xB8\xAD", 0x4E2D, 3},
      {"four bytes", "\xF0\x9F\x91\x8D", 0x1F44D, 4},
      {"overlong form accepted", "\xC0\xAF", 0x2F, 2},
      {"stray continuation", "\x80", 0x80, 1},
      {"byte that leads nothing", "\xFF", 0xFF, 1},
      {"cut short", "\xE4\xB8", 0xE4, 1},
      {"bad continuation", "\xE4" "a" "\xAD", 0xE4, 1},
      {"surrogate", "\xED\xA0\x80", 0xED, 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0xF4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const editor::layout::LenientCodePoint decoded = editor::layout::decode_lenient(c.bytes, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(decoded.code_point), static_cast<std::uint32_t>(c.code_point));
    EXPECT_EQ(decoded.length, c.length);
  }
}

}  // namespace
