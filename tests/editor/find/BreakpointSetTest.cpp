/*
 * Checks that toggling flips a line in or out of the set, and that shift_lines keeps breakpoints
 * on their lines as line breaks come and go.
 */
#include "editor/find/BreakpointSet.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace editor {
namespace {

using Lines = std::set<std::uint32_t>;

BreakpointSet with_lines(const Lines& lines) {
  BreakpointSet set;
  // Toggling only adds here because a std::set has no duplicates; a repeated line would be taken
  // out again.
  for (const std::uint32_t line : lines) set.toggle(line);
  return set;
}

TEST(BreakpointSet, ToggleAddsThenRemoves) {
  BreakpointSet set;
  EXPECT_TRUE(set.toggle(4));
  EXPECT_TRUE(set.contains(4));
  EXPECT_FALSE(set.toggle(4));
  EXPECT_FALSE(set.contains(4));
  EXPECT_TRUE(set.lines().empty());
  set.toggle(9);
  set.toggle(2);
  EXPECT_EQ(set.lines(), (Lines{2, 9}));
  set.clear();
  EXPECT_TRUE(set.lines().empty());
}

TEST(BreakpointSet, ShiftLinesFollowsInsertedAndRemovedBreaks) {
  constexpr std::uint32_t kLast = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    const char* name;
    Lines before;
    std::uint32_t line;
    int delta;
    Lines after;
  };
  const Case cases[] = {
      {"insert two breaks at line 3", {1, 3, 7}, 3, 2, {1, 5, 9}},
      {"remove two breaks at line 3", {1, 3, 4, 5, 7}, 3, -2, {1, 3, 5}},
      {"join line 4 with line 5", {4, 5}, 4, -1, {4}},
      {"no change", {1, 2}, 1, 0, {1, 2}},
      {"edit below every breakpoint", {1, 2}, 10, 5, {1, 2}},
      {"removal reaching past every breakpoint", {1, 2, 3}, 2, -100, {1}},
      {"a line pushed past the last possible line is dropped", {5, kLast - 1}, 0, 3, {8}},
  };
  for (const Case& c : cases) {
    BreakpointSet set = with_lines(c.before);
    set.shift_lines(c.line, c.delta);
    EXPECT_EQ(set.lines(), c.after) << c.name;
  }
}

}  // namespace
}  // namespace editor
