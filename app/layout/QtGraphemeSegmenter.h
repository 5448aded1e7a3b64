// The core wrapper's text side on Qt: grapheme clusters and line-break
// opportunities from Qt's Unicode boundary rules. Stateless; the text view
// and each background task have their own.
//
//   std::vector<editor::layout::GraphemeInfo> clusters;
//   QtGraphemeSegmenter().segment("a \xF0\x9F\x91\x8D", clusters);   // "a", " " (break after), the emoji
#pragma once

#include <string_view>
#include <vector>

#include "editor/layout/GraphemeSegmenter.h"

namespace kiv_app {

class QtGraphemeSegmenter : public editor::layout::IGraphemeSegmenter {
 public:
  // Appends one entry per cluster; `out` is not cleared first. A byte that
  // forms no character is a cluster of its own (read as U+0080 to U+00FF).
  // The last cluster never allows a break after it.
  void segment(std::string_view text, std::vector<editor::layout::GraphemeInfo>& out) const override;
};

}  // namespace kiv_app
