// The number of decimal digits of an unsigned value (1 for 0), for widths
// that fit a number: the text view's line numbers, the table view's rows.
//
//   const int width = editor::decimal_digits(line_count) * digit_advance;
#pragma once

#include <cstdint>

namespace editor {

constexpr int decimal_digits(std::uint64_t value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace editor
