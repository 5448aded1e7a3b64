// The code-point tables behind cells_for and cells_for_cluster: sorted,
// disjoint inclusive ranges, generated from the Unicode character database by
// scripts/gen_cell_width_tables.py (Unicode 17.0). Only Cells.cpp and the
// tests that check the tables' order read them.
#pragma once

#include <span>

namespace editor::layout::tables {

struct CodePointRange {
  char32_t first;
  char32_t last;  // inclusive
};

// General_Category Mn, Me or Cf: drawn with no cell of their own.
std::span<const CodePointRange> zero_width_ranges();
// East_Asian_Width W or F: two cells.
std::span<const CodePointRange> wide_ranges();
// The Emoji property: a variation selector after one picks 1 or 2 cells.
std::span<const CodePointRange> emoji_ranges();

}  // namespace editor::layout::tables
