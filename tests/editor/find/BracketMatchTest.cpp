/*
 * Checks which bracket match_bracket_at picks near a caret and where it finds the partner. Results
 * are offsets with the opening bracket first, whichever side the search began from, or nothing.
 * Inert ranges hide the brackets inside them, both as a starting point and as a partner; is_inert
 * is tested on its own for the edges of those ranges.
 */
#include "editor/find/BracketMatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChoppedTable.h"

namespace editor {
namespace {

using Pair = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

std::string describe(const Pair& pair) {
  return pair ? "(" + std::to_string(pair->first) + ", " + std::to_string(pair->second) + ")" : "nothing";
}

TEST(BracketMatch, FindsThePartner) {
  struct Case {
    const char* name;
    const char* text;
    std::uint64_t offset;
    std::uint64_t max_scan;
    Pair expected;
  };
  // The byte at the caret is tried first, then the one before it: in "{a}x" offset 3 is x, so the
  // brace at 2 is used. The window counts the starting bracket too: in "(abc)" the partner is 4
  // bytes on and needs a window of 5.
  const Case cases[] = {
      {"opening at the caret", "f(a(b)c)", 1, kBracketScanWindow, {{1, 7}}},
      {"closing at the caret", "f(a(b)c)", 7, kBracketScanWindow, {{1, 7}}},
      {"caret just after a closing brace", "{a}x", 3, kBracketScanWindow, {{0, 2}}},
      {"caret between ) and ( takes the (", "(a)(b)", 3, kBracketScanWindow, {{3, 5}}},
      {"caret past the end examines the last byte", "(a)", 99, kBracketScanWindow, {{0, 2}}},
      {"only the bracket's own pair counts", "(])", 0, kBracketScanWindow, {{0, 2}}},
      {"other kinds inside are ignored", "[(])", 0, kBracketScanWindow, {{0, 2}}},
      {"window holding the partner", "(abc)", 0, 5, {{0, 4}}},
      {"window one byte too short", "(abc)", 0, 4, std::nullopt},
      {"backward window holding the partner", "(abc)", 4, 5, {{0, 4}}},
      {"backward window one byte too short", "(abc)", 4, 4, std::nullopt},
      {"unbalanced opening at the end", "ab(", 2, kBracketScanWindow, std::nullopt},
      {"unbalanced closing", "a)", 1, kBracketScanWindow, std::nullopt},
      {"no bracket near the caret", "abc", 1, kBracketScanWindow, std::nullopt},
      {"zero window", "()", 0, 0, std::nullopt},
      {"empty document", "", 0, kBracketScanWindow, std::nullopt},
  };
  for (const Case& c : cases) {
    // One byte per piece makes each step cross a chunk boundary; 64 is longer than these texts and
    // leaves them whole.
    for (const std::size_t piece : {1, 64}) {
      const PieceTable table = kiv_test::chopped_table(c.text, piece);
      const Pair found = match_bracket_at(table, c.offset, {}, c.max_scan);
      EXPECT_EQ(found, c.expected) << c.name << ": got " << describe(found);
    }
  }
}

TEST(BracketMatch, InertRangesHideBrackets) {
  // (")")  with the string ")" inert, then a second pair with a comment.
  const PieceTable table{std::string("(\")\") [/*]*/]")};
  // Ranges are a start and a length: {1, 3} covers offsets 1 to 3, the quoted bracket, and {7, 5}
  // covers 7 to 11, the comment.
  const std::vector<InertRange> inert = {{1, 3}, {7, 5}};
  EXPECT_EQ(match_bracket_at(table, 0, inert, kBracketScanWindow), (Pair{{0, 4}}));
  EXPECT_EQ(match_bracket_at(table, 4, inert, kBracketScanWindow), (Pair{{0, 4}}));
  EXPECT_EQ(match_bracket_at(table, 2, inert, kBracketScanWindow), std::nullopt);
  EXPECT_EQ(match_bracket_at(table, 6, inert, kBracketScanWindow), (Pair{{6, 12}}));
  EXPECT_EQ(match_bracket_at(table, 12, inert, kBracketScanWindow), (Pair{{6, 12}}));
  EXPECT_EQ(match_bracket_at(table, 9, inert, kBracketScanWindow), std::nullopt);
}

TEST(BracketMatch, InertLookup) {
  // The end is exclusive, so {2, 3} holds 2 to 4 but not 5, and a range of length 0 holds nothing,
  // not even its own start.
  const std::vector<InertRange> inert = {{2, 3}, {10, 1}, {20, 0}};
  const std::pair<std::uint64_t, bool> cases[] = {{0, false}, {2, true},   {4, true},  {5, false},
                                                  {10, true}, {11, false}, {20, false}, {99, false}};
  for (const auto& [offset, expected] : cases) EXPECT_EQ(is_inert(inert, offset), expected) << offset;
  EXPECT_FALSE(is_inert({}, 0));
}

}  // namespace
}  // namespace editor
