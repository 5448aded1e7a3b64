/*
 * Picks the SVG path markup for a glyph and passes it with the colour and size to vector_icon.
 */
#include "app/viewers/PdfIcon.h"

#include <QString>

#include "app/widgets/VectorIcon.h"

namespace kiv_app {

namespace {

QString glyph_body(PdfGlyph glyph) {
  // There is no default case, so compilers that warn about unhandled enumerators can point out a
  // glyph added without markup.
  switch (glyph) {
    case PdfGlyph::Hand:
      return QStringLiteral(
          "<path d='M7 11V6.5a1.5 1.5 0 0 1 3 0V11 M10 11V5.5a1.5 1.5 0 0 1 3 0V11 M13 11V6.5a1.5 1.5 0 0 1 3 "
          "0V13c0 3.5-2 6-5.5 6S7 17 6 15l-1.5-2.5a1.5 1.5 0 0 1 2.6-1.5z'/>");
    case PdfGlyph::Search:
      return QStringLiteral("<path d='M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14z'/><path d='M20 20l-4-4'/>");
  }
  return {};
}

}  // namespace

QIcon pdf_icon(PdfGlyph glyph, const QColor& color, int size) { return vector_icon(glyph_body(glyph), color, size); }

}  // namespace kiv_app
