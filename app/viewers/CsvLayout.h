// The layout arithmetic of the table view, kept apart from the widget so
// that it can be checked on plain numbers: column widths from character
// counts, the columns' left edges, and which column or row lies under a
// point.
//
//   const std::vector<int> widths = csv_column_widths({4, 12}, 8, 10, 3, 60);
//   const std::vector<int> x = csv_column_x_offsets(widths);   // {0, 52, 168}
//   const int column = csv_column_at_x(x, 60);                 // 1
#pragma once

#include <vector>

namespace kiv_app {

// For every character count k: 2 * pad_px + char_px * k, with k clamped to
// [min_chars, max_chars].
std::vector<int> csv_column_widths(const std::vector<int>& chars, int char_px, int pad_px, int min_chars,
                                   int max_chars);

// 0, then the running sums of `widths`: one entry more than `widths`, the
// last one the total width.
std::vector<int> csv_column_x_offsets(const std::vector<int>& widths);

// The column whose [offsets[i], offsets[i + 1]) holds x; -1 for a negative
// x, an x at or past the last offset, or fewer than two offsets.
int csv_column_at_x(const std::vector<int>& offsets, int x);

// first_row + (y - header_h) / row_h; -1 above the rows (y < header_h) or
// for a row height below 1.
int csv_row_at_y(int y, int header_h, int row_h, int first_row);

}  // namespace kiv_app
