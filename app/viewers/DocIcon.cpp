/*
 * Maps each toolbar glyph to a fragment of SVG path markup and has vector_icon turn it into an
 * icon of the wanted colour and size. The fragments carry no colour or size of their own, so one
 * drawing serves all themes and scales.
 */
#include "app/viewers/DocIcon.h"

#include <QString>

#include "app/widgets/VectorIcon.h"

namespace kiv_app {

namespace {

QString glyph_body(DocGlyph glyph) {
  switch (glyph) {
    case DocGlyph::Bold:
      return QStringLiteral("<path d='M7 5h6a3.5 3.5 0 0 1 0 7H7z'/><path d='M7 12h7a3.5 3.5 0 0 1 0 7H7z'/>");
    case DocGlyph::Italic:
      return QStringLiteral("<path d='M10 5h7'/><path d='M7 19h7'/><path d='M14 5l-4 14'/>");
    case DocGlyph::Underline:
      return QStringLiteral("<path d='M7 5v6a5 5 0 0 0 10 0V5'/><path d='M5 21h14'/>");
    case DocGlyph::Strike:
      return QStringLiteral(
          "<path d='M5 12h14'/><path d='M8 8a3.5 3.5 0 0 1 6-1.5'/><path d='M8.5 16A3.5 3.5 0 0 0 15 14.5'/>");
    case DocGlyph::BulletList:
      // Each bullet is a stroke only .01 long at x 4.5, level with its text line at y 6, 12 or 18.
      return QStringLiteral(
          "<path d='M9 6h11'/><path d='M9 12h11'/><path d='M9 18h11'/><path d='M4.5 6h.01'/>"
          "<path d='M4.5 12h.01'/><path d='M4.5 18h.01'/>");
    case DocGlyph::NumberedList:
      return QStringLiteral(
          "<path d='M10 6h10'/><path d='M10 12h10'/><path d='M10 18h10'/><path d='M4 5l1-.5V9'/>"
          "<path d='M3.5 9h2'/><path d='M3.5 15.5c0-.8 1.8-.9 1.8.2 0 .7-1.8 1.3-1.8 2.3h2'/>");
    case DocGlyph::AlignLeft:
      return QStringLiteral("<path d='M4 6h16'/><path d='M4 12h10'/><path d='M4 18h13'/>");
    case DocGlyph::AlignCenter:
      return QStringLiteral("<path d='M4 6h16'/><path d='M7 12h10'/><path d='M5 18h14'/>");
    // All three lines end at x 20: 4 + 16, 10 + 10 and 7 + 13. In the centred glyph they share the
    // midpoint 12 instead.
    case DocGlyph::AlignRight:
      return QStringLiteral("<path d='M4 6h16'/><path d='M10 12h10'/><path d='M7 18h13'/>");
    case DocGlyph::AlignJustify:
      return QStringLiteral("<path d='M4 6h16'/><path d='M4 12h16'/><path d='M4 18h16'/>");
    case DocGlyph::Link:
      return QStringLiteral(
          "<path d='M9 13a4 4 0 0 0 5.7.3l2-2a4 4 0 0 0-5.7-5.7l-1 1'/>"
          "<path d='M15 11a4 4 0 0 0-5.7-.3l-2 2a4 4 0 0 0 5.7 5.7l1-1'/>");
    case DocGlyph::Image:
      return QStringLiteral(
          "<path d='M4 5h16v14H4z'/><path d='M9 11a1.5 1.5 0 1 0 0-3 1.5 1.5 0 0 0 0 3z'/>"
          "<path d='M4 16l5-4 4 3 3-3 4 4'/>");
    case DocGlyph::Chevron:
      return QStringLiteral("<path d='M6 9l6 6 6-6'/>");
  }
  // Reached only by a value outside the enumeration. The switch has no default, so compilers can
  // warn when a new glyph lacks its case.
  return {};
}

}  // namespace

QIcon doc_icon(DocGlyph glyph, const QColor& color, int size) {
  return vector_icon(glyph_body(glyph), color, size);
}

}  // namespace kiv_app
