/*
 * Maps character counts to pixel widths, widths to left edges, and a point back to a column or
 * row. The lookups expect x in the same coordinates as the offsets, with any scrolling and margin
 * already taken into account.
 */
#include "app/viewers/CsvLayout.h"

#include <algorithm>

namespace kiv_app {

std::vector<int> csv_column_widths(const std::vector<int>& chars, int char_px, int pad_px, int min_chars,
                                   int max_chars) {
  std::vector<int> widths;
  widths.reserve(chars.size());
  for (const int k : chars) {
    const int clamped = k < min_chars ? min_chars : (k > max_chars ? max_chars : k);
    widths.push_back(2 * pad_px + char_px * clamped);
  }
  return widths;
}

std::vector<int> csv_column_x_offsets(const std::vector<int>& widths) {
  std::vector<int> offsets{0};
  offsets.reserve(widths.size() + 1);
  for (const int width : widths) offsets.push_back(offsets.back() + width);
  return offsets;
}

int csv_column_at_x(const std::vector<int>& offsets, int x) {
  if (x < 0 || offsets.size() < 2 || x >= offsets.back()) return -1;
  // The first offset past x closes the column that holds it.
  const auto next = std::upper_bound(offsets.begin(), offsets.end(), x);
  // With offsets {0, 52, 168}, x = 52 makes upper_bound stop at 168, index 2, so the answer is
  // column 1.
  return static_cast<int>(next - offsets.begin()) - 1;
}

int csv_row_at_y(int y, int header_h, int row_h, int first_row) {
  if (y < header_h || row_h < 1) return -1;
  return first_row + (y - header_h) / row_h;
}

}  // namespace kiv_app
