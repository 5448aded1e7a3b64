/*
 * Turns a glyph and a colour into an icon by handing a fragment of SVG path markup to vector_icon.
 * The fragments hold shapes only; colour and size are added by the caller's arguments.
 */
#include "app/viewers/ZoomIcon.h"

#include <QString>

#include "app/widgets/VectorIcon.h"

namespace kiv_app {

namespace {

// All glyphs share one coordinate grid, whatever the size asked for. The chevron, for example,
// starts at (6,9), goes down to (12,15) and back up to (18,9).
QString glyph_body(ZoomGlyph glyph) {
  switch (glyph) {
    case ZoomGlyph::Minus:
      return QStringLiteral("<path d='M5 12h14'/>");
    case ZoomGlyph::Plus:
      return QStringLiteral("<path d='M12 5v14'/><path d='M5 12h14'/>");
    case ZoomGlyph::Chevron:
      return QStringLiteral("<path d='M6 9l6 6 6-6'/>");
    case ZoomGlyph::Check:
      return QStringLiteral("<path d='M5 12.5l4.5 4.5L19 7'/>");
    case ZoomGlyph::Magnifier:
      return QStringLiteral(
          "<path d='M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14z'/><path d='M20 20l-4-4'/><path d='M8 11h6'/>"
          "<path d='M11 8v6'/>");
    case ZoomGlyph::FitWidth:
      return QStringLiteral(
          "<path d='M3.5 5v14'/><path d='M20.5 5v14'/><path d='M7 12h10'/><path d='M9.5 9.5L7 12l2.5 2.5'/>"
          "<path d='M14.5 9.5L17 12l-2.5 2.5'/>");
    case ZoomGlyph::WholePage:
      return QStringLiteral(
          "<path d='M5 4h14v16H5z'/><path d='M8.5 12h7'/><path d='M10.5 10L8.5 12l2 2'/>"
          "<path d='M13.5 10l2 2-2 2'/>");
  }
  // The switch has no default, so a compiler can warn when a new glyph has no case.
  return {};
}

}  // namespace

QIcon zoom_icon(ZoomGlyph glyph, const QColor& color, int size) {
  return vector_icon(glyph_body(glyph), color, size);
}

}  // namespace kiv_app
