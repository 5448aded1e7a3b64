// The text-engine side of wrapping: grapheme clusters and line-break
// opportunities. The text view implements it with the platform's Unicode
// boundaries; any segmenter meeting the contract below may be used.
#pragma once

#include <string_view>
#include <vector>

#include "editor/layout/ParagraphLayout.h"

namespace editor::layout {

class IGraphemeSegmenter {
 public:
  virtual ~IGraphemeSegmenter() = default;
  // Appends one GraphemeInfo per cluster of `text`, in order, offsets
  // relative to text's start, covering it without gaps or overlaps.
  // break_after is false for the last cluster of `text`.
  virtual void segment(std::string_view text, std::vector<GraphemeInfo>& out) const = 0;
};

}  // namespace editor::layout
