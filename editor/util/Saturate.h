// Narrowing of 64-bit counts and line numbers to the 32-bit fields that hold
// them (line counts, fold ranges): values that do not fit stick at the top.
//
//   std::uint32_t line = editor::saturate_u32(node.last_line);
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace editor {

// `value`, or UINT32_MAX when it is larger.
constexpr std::uint32_t saturate_u32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace editor
