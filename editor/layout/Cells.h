// How many cells of a monospaced grid a code point or a grapheme cluster
// takes: 0 for marks and format characters, 2 for wide East Asian characters,
// regional indicators and emoji chosen by U+FE0F, else 1. The wrapper uses it
// for cell-grid rows, and the view's cell-grid renderer snaps clusters with it.
#pragma once

#include <string_view>

namespace editor::layout {

inline constexpr char32_t kTextPresentationSelector = 0xFE0E;
inline constexpr char32_t kEmojiPresentationSelector = 0xFE0F;
inline constexpr char32_t kFirstRegionalIndicator = 0x1F1E6;
inline constexpr char32_t kLastRegionalIndicator = 0x1F1FF;

// 0, 1 or 2 cells for one code point; control characters take 1.
int cells_for(char32_t code_point);

// 0, 1 or 2 cells for the UTF-8 bytes of one cluster. An empty cluster takes
// 1. Malformed bytes count as code points of their own byte value.
int cells_for_cluster(std::string_view cluster);

}  // namespace editor::layout
