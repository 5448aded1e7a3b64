// The small line icons of searching: the find bar's arrows, cross, chevron
// and option boxes, and the icons of find in files and its results. Each
// glyph is a few SVG strokes in a 24 x 24 box, drawn by vector_icon.
//
//   next_button->setIcon(find_icon(FindGlyph::Down, tokens.textDim, 15));
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace kiv_app {

enum class FindGlyph {
  Up = 0,
  Down = 1,
  Close = 2,
  Chevron = 3,  // pointing down
  Replace = 4,  // return arrow with a short stroke
  InSelection = 5,
  Box = 6,
  Folder = 7,
  Lock = 8,
  Plus = 9,
  History = 10,
  CollapseAll = 11,
  ExpandAll = 12,
  Fragment = 13,
};

// The SVG elements of `glyph`; empty for a value outside the enumeration.
QString find_glyph_body(FindGlyph glyph);

// The icon of `glyph` stroked in `color` at `size` logical pixels; a null
// icon for a value outside the enumeration. Rendered anew on every call.
QIcon find_icon(FindGlyph glyph, const QColor& color, int size);

}  // namespace kiv_app
