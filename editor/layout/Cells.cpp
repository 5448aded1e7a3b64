#include "editor/layout/Cells.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "editor/layout/CellWidthTables.h"

namespace editor::layout {
namespace {

bool in_ranges(std::span<const tables::CodePointRange> ranges, char32_t cp) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), cp,
                             [](char32_t value, const tables::CodePointRange& range) {
                               return value < range.first;
                             });
  return it != ranges.begin() && cp <= std::prev(it)->last;
}

bool is_zero_width(char32_t cp) { return in_ranges(tables::zero_width_ranges(), cp); }

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// Decodes the code point at `at` (which is below the cluster's size). A lead
// byte without enough continuation bytes, or any stray byte, stands for
// itself so that every byte is consumed and the scan always advances.
Decoded decode_at(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  std::size_t extra = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else {
    return {lead, 1};
  }
  if (bytes.size() - at <= extra) return {lead, 1};
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<std::uint8_t>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return {lead, 1};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, extra + 1};
}

}  // namespace

int cells_for(char32_t code_point) {
  if (is_zero_width(code_point)) return 0;
  if (code_point >= kFirstRegionalIndicator && code_point <= kLastRegionalIndicator) return 2;
  if (in_ranges(tables::wide_ranges(), code_point)) return 2;
  return 1;
}

int cells_for_cluster(std::string_view cluster) {
  if (cluster.empty()) return 1;
  const Decoded first = decode_at(cluster, 0);
  if (is_zero_width(first.code_point)) return 0;
  const int base = cells_for(first.code_point);
  for (std::size_t at = first.length; at < cluster.size();) {
    const Decoded next = decode_at(cluster, at);
    if (next.code_point == kTextPresentationSelector || next.code_point == kEmojiPresentationSelector) {
      if (!in_ranges(tables::emoji_ranges(), first.code_point)) return base;
      return next.code_point == kEmojiPresentationSelector ? 2 : 1;
    }
    at += next.length;
  }
  return base;
}

}  // namespace editor::layout
