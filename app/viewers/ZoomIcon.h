// The line icons of the zoom control and its menu, drawn by vector_icon.
//
//   zoom_in->setIcon(zoom_icon(ZoomGlyph::Plus, tokens.textDim, 13));
#pragma once

#include <QColor>
#include <QIcon>

namespace kiv_app {

enum class ZoomGlyph : int {
  Minus = 0,
  Plus = 1,
  Chevron = 2,  // pointing down
  Check = 3,
  Magnifier = 4,  // with a plus inside: actual size
  FitWidth = 5,
  WholePage = 6,
};

// The icon of `glyph` in `color` at `size` logical pixels; a value outside
// the enumeration gives the icon of empty markup.
QIcon zoom_icon(ZoomGlyph glyph, const QColor& color, int size);

}  // namespace kiv_app
