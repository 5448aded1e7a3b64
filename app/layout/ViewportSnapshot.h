// Where the text view stood at one viewport tick: its first visible line,
// how many rows fit and how many lines the document has. The pump compares
// it with the previous tick's to tell the scroll direction for prefetching,
// and re-keys queued layout work by its distance from these lines.
#pragma once

#include <cstdint>

namespace kiv_app {

struct ViewportSnapshot {
  std::uint32_t first_line = 0;    // the view's first visible document line
  std::int32_t visible_count = 0;  // whole rows in the viewport
  std::uint32_t line_count = 0;    // lines of the document, 0 without one

  friend bool operator==(const ViewportSnapshot&, const ViewportSnapshot&) = default;
};

}  // namespace kiv_app
