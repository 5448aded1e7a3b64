// The line icons of the rich-text tab's format toolbar and of its link and
// image dialogs, drawn by vector_icon.
//
//   bold->setIcon(doc_icon(DocGlyph::Bold, tokens.textDim, 16));
#pragma once

#include <QColor>
#include <QIcon>

namespace kiv_app {

enum class DocGlyph : int {
  Bold = 0,
  Italic = 1,
  Underline = 2,
  Strike = 3,
  BulletList = 4,
  NumberedList = 5,
  AlignLeft = 6,
  AlignCenter = 7,
  AlignRight = 8,
  AlignJustify = 9,
  Link = 10,
  Image = 11,
  Chevron = 12,  // pointing down
};

// The icon of `glyph` in `color` at `size` logical pixels; a value outside
// the enumeration gives the icon of empty markup.
QIcon doc_icon(DocGlyph glyph, const QColor& color, int size);

}  // namespace kiv_app
