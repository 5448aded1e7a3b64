/*
 * Maps each glyph to SVG path markup and has vector_icon make an icon of it in the given colour
 * and size.
 */
#include "app/viewers/LinkIcon.h"

#include <QString>

#include "app/widgets/VectorIcon.h"

namespace kiv_app {

namespace {

// Shared by Link and Unlink, so the struck-through icon keeps the plain one's shape.
QString link_body() {
  return QStringLiteral(
      "<path d='M9 13a4 4 0 0 0 5.7.3l2-2a4 4 0 0 0-5.7-5.7l-1 1'/>"
      "<path d='M15 11a4 4 0 0 0-5.7-.3l-2 2a4 4 0 0 0 5.7 5.7l1-1'/>");
}

QString glyph_body(LinkGlyph glyph) {
  switch (glyph) {
    case LinkGlyph::Link:
      return link_body();
    case LinkGlyph::OpenExternal:
      return QStringLiteral("<path d='M14 4h6v6'/><path d='M20 4l-9 9'/><path d='M18 13v6H5V6h6'/>");
    case LinkGlyph::Copy:
      return QStringLiteral("<path d='M9 9h11v11H9z'/><path d='M5 15H4V4h11v1'/>");
    case LinkGlyph::Unlink:
      return link_body() + QStringLiteral("<path d='M4 4l16 16'/>");
  }
  // Reached only by a value cast from outside the enumeration.
  return {};
}

}  // namespace

QIcon link_icon(LinkGlyph glyph, const QColor& color, int size) {
  return vector_icon(glyph_body(glyph), color, size);
}

}  // namespace kiv_app
