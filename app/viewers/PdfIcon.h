// The glyphs of the PDF toolbar's two tools, drawn by vector_icon.
//
//   hand->setIcon(pdf_icon(PdfGlyph::Hand, tokens.accent, 16));
#pragma once

#include <QColor>
#include <QIcon>

namespace kiv_app {

enum class PdfGlyph { Hand = 0, Search = 1 };

// The icon of `glyph` in `color` at `size` logical pixels; a value outside
// the enumeration gives the icon of empty markup.
QIcon pdf_icon(PdfGlyph glyph, const QColor& color, int size);

}  // namespace kiv_app
