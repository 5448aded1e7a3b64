// The core wrapper's font side on Qt: pixel advances of grapheme clusters in
// one font. The text view owns one for its layout manager (GUI thread);
// every layout and row-count task builds its own from the font description
// in its request, so an instance is never shared between threads.
//
//   QtWidthMeasurer measurer(view_font);
//   float w = measurer.advance("\xE4\xB8\xAD");   // measured once, then cached
//   measurer.set_font(bigger);                    // generation() + 1: older layouts are stale
#pragma once

#include <QFont>
#include <QFontMetricsF>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "editor/layout/WidthMeasurer.h"

namespace kiv_app {

class QtWidthMeasurer : public editor::layout::IWidthMeasurer {
 public:
  // Clusters the advance cache holds at most; later ones are measured every time.
  static constexpr std::size_t kAdvanceCacheCapacity = 4096;

  explicit QtWidthMeasurer(const QFont& font);

  // Switches to `font`: generation() grows by 1 and the cache empties.
  void set_font(const QFont& font);

  float space_advance() const override { return space_advance_; }
  // One byte below 0x80 comes from a table; other clusters are measured with
  // Qt once and cached. Malformed UTF-8 is measured as QString::fromUtf8
  // decodes it.
  float advance(std::string_view cluster) const override;
  // 1 after construction.
  std::uint64_t generation() const override { return generation_; }

  const QFont& font() const { return font_; }
  std::size_t cached_clusters() const { return cache_.size(); }

 private:
  // Lets lookups take the cluster's bytes as a view without building a string.
  struct ClusterHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
  };

  void measure_ascii();

  QFont font_;
  QFontMetricsF metrics_;
  std::array<float, 128> ascii_advance_{};  // entry i: the character with code i
  mutable std::unordered_map<std::string, float, ClusterHash, std::equal_to<>> cache_;  // never above capacity
  float space_advance_ = 0.f;  // ascii_advance_[' ']
  std::uint64_t generation_ = 1;
};

}  // namespace kiv_app
