// Small stand-ins for the font and text engine in layout tests: every
// cluster advances a fixed amount unless given its own, and clusters are a
// code point plus the combining marks and variation selectors after it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/layout/GraphemeSegmenter.h"
#include "editor/layout/WidthMeasurer.h"

namespace layout_test {

class FixedMeasurer : public editor::layout::IWidthMeasurer {
 public:
  explicit FixedMeasurer(float space = 8.f, float glyph = 8.f) : space_(space), glyph_(glyph) {}
  float space_advance() const override { return space_; }
  float advance(std::string_view text) const override {
    ++advance_calls;
    auto it = special_.find(std::string(text));
    return it == special_.end() ? glyph_ : it->second;
  }
  std::uint64_t generation() const override { return generation_; }

  void set_advance(std::string cluster, float px) { special_[std::move(cluster)] = px; }
  void set_generation(std::uint64_t generation) { generation_ = generation; }

  mutable std::uint64_t advance_calls = 0;

 private:
  float space_;
  float glyph_;
  std::uint64_t generation_ = 1;
  std::map<std::string, float> special_;
};

class SimpleSegmenter : public editor::layout::IGraphemeSegmenter {
 public:
  // With `breaks_after_spaces` a break opportunity follows every space.
  explicit SimpleSegmenter(bool breaks_after_spaces = true) : breaks_after_spaces_(breaks_after_spaces) {}

  void segment(std::string_view text, std::vector<editor::layout::GraphemeInfo>& out) const override {
    largest_call = std::max<std::uint64_t>(largest_call, text.size());
    ++calls;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = at + sequence_length(text, at);
      while (end < text.size() && extends_cluster(text, end)) end += sequence_length(text, end);
      const bool last = end >= text.size();
      out.push_back({at, end - at, !last && breaks_after_spaces_ && text[end - 1] == ' '});
      at = end;
    }
  }

  mutable std::uint64_t largest_call = 0;
  mutable std::uint64_t calls = 0;

 private:
  static std::size_t sequence_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(length, text.size() - at);
  }
  // U+0300..U+036F (CC 80 .. CD AF) and U+FE0E, U+FE0F (EF B8 8E/8F) join the cluster before.
  static bool extends_cluster(std::string_view text, std::size_t at) {
    const auto b0 = static_cast<unsigned char>(text[at]);
    const auto b1 = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
    const auto b2 = at + 2 < text.size() ? static_cast<unsigned char>(text[at + 2]) : 0;
    if (b0 == 0xCC || (b0 == 0xCD && b1 <= 0xAF)) return true;
    return b0 == 0xEF && b1 == 0xB8 && (b2 == 0x8E || b2 == 0x8F);
  }

  bool breaks_after_spaces_;
};

}  // namespace layout_test
