/*
 * Turns a glyph name into a themed icon in two steps: find_glyph_body picks the SVG elements, and
 * find_icon passes them to vector_icon with the colour and size. The bodies name no colour, so one
 * drawing serves every theme and state.
 */
#include "app/find/FindIcon.h"

#include "app/widgets/VectorIcon.h"

namespace kiv_app {

QString find_glyph_body(FindGlyph glyph) {
  switch (glyph) {
    case FindGlyph::Up:
      return QStringLiteral("<path d='M12 19V5 M6 11l6-6 6 6'/>");
    case FindGlyph::Down:
      return QStringLiteral("<path d='M12 5v14 M6 13l6 6 6-6'/>");
    case FindGlyph::Close:
      return QStringLiteral("<path d='M6 6l12 12 M18 6L6 18'/>");
    case FindGlyph::Chevron:
      return QStringLiteral("<path d='M6 9l6 6 6-6'/>");
    case FindGlyph::Replace:
      // The upper line runs to x 16, a half circle of radius 3.5 drops it from y 7 to 14, and it
      // returns to the arrow tip at (11, 14).
      return QStringLiteral("<path d='M4 7h12a3.5 3.5 0 0 1 0 7h-5 M13 11l-2 3 2 3 M4 17h4'/>");
    case FindGlyph::InSelection:
      // Sets its own stroke width and dashes, 3 units drawn and 2.2 open; the other glyphs leave
      // the stroke to vector_icon.
      return QStringLiteral(
          "<rect x='3.5' y='3.5' width='17' height='17' rx='1.5' stroke-width='1.4' "
          "stroke-dasharray='3 2.2'/>");
    case FindGlyph::Box:
      return QStringLiteral("<rect x='3.5' y='6.5' width='17' height='11' rx='1.5'/>");
    case FindGlyph::Folder:
      return QStringLiteral(
          "<path d='M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z'/>");
    case FindGlyph::Lock:
      return QStringLiteral(
          "<rect x='5' y='11' width='14' height='9' rx='2'/><path d='M8 11V8a4 4 0 0 1 8 0v3'/>");
    case FindGlyph::Plus:
      return QStringLiteral("<path d='M12 5v14 M5 12h14'/>");
    case FindGlyph::History:
      return QStringLiteral("<circle cx='12' cy='12' r='9'/><path d='M12 7v5l3 2'/>");
    case FindGlyph::CollapseAll:
      return QStringLiteral("<path d='M7 4l5 5 5-5 M7 20l5-5 5 5'/>");
    case FindGlyph::ExpandAll:
      return QStringLiteral("<path d='M7 9l5-5 5 5 M7 15l5 5 5-5'/>");
    case FindGlyph::Fragment:
      return QStringLiteral(
          "<rect x='3.5' y='4.5' width='17' height='15' rx='1.5'/><path d='M3.5 12h17 M7 "
          "15.5h7'/>");
  }
  // Reached only by a value cast from outside the enumeration, as every enumerator returns above.
  return {};
}

QIcon find_icon(FindGlyph glyph, const QColor& color, int size) {
  const QString body = find_glyph_body(glyph);
  if (body.isEmpty()) return {};
  return vector_icon(body, color, size);
}

}  // namespace kiv_app
