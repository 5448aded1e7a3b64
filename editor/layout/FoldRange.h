// A foldable range of document lines: the header line stays visible and the
// lines after it up to `last` can be hidden. Produced by the indentation
// rules and by structural sources; consumed by FoldSource and FoldView.
#pragma once

#include <cstdint>

namespace editor {

// Valid when first < last.
struct FoldRange {
  std::uint32_t first = 0;  // the header line
  std::uint32_t last = 0;   // last line of the range, inclusive

  friend bool operator==(const FoldRange&, const FoldRange&) = default;
};

}  // namespace editor
