// A fixed-advance measurer and a byte-per-cluster segmenter for the layout
// benchmarks, so they time the layout code and not text shaping.
#pragma once

#include <string_view>
#include <vector>

#include "editor/layout/GraphemeSegmenter.h"
#include "editor/layout/WidthMeasurer.h"

namespace kiv_bench {

class MonoMeasurer : public editor::layout::IWidthMeasurer {
 public:
  float space_advance() const override { return 8.f; }
  float advance(std::string_view) const override { return 8.f; }
  std::uint64_t generation() const override { return 1; }
};

// One cluster per byte (the text is ASCII), a break opportunity after spaces.
class ByteSegmenter : public editor::layout::IGraphemeSegmenter {
 public:
  void segment(std::string_view text, std::vector<editor::layout::GraphemeInfo>& out) const override {
    for (std::size_t i = 0; i < text.size(); ++i) {
      out.push_back({i, 1, text[i] == ' ' && i + 1 < text.size()});
    }
  }
};

}  // namespace kiv_bench
