// The font side of wrapping: pixel advances of text in the current font. The
// text view implements it on top of Qt; tests use fixed advances. The wrapper
// asks for one grapheme cluster at a time.
#pragma once

#include <cstdint>
#include <string_view>

namespace editor::layout {

class IWidthMeasurer {
 public:
  virtual ~IWidthMeasurer() = default;
  // Advance of one U+0020 in the current font.
  virtual float space_advance() const = 0;
  // Advance of the given UTF-8 text (one grapheme cluster when the wrapper asks).
  virtual float advance(std::string_view text) const = 0;
  // Changes whenever the font changes; layouts stamped with an older value are stale.
  virtual std::uint64_t generation() const = 0;
};

}  // namespace editor::layout
