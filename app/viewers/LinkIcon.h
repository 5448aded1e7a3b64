// The line icons of the link popover, drawn by vector_icon.
//
//   open->setIcon(link_icon(LinkGlyph::OpenExternal, tokens.textDim, 14));
#pragma once

#include <QColor>
#include <QIcon>

namespace kiv_app {

enum class LinkGlyph : int {
  Link = 0,
  OpenExternal = 1,
  Copy = 2,
  Unlink = 3,  // the link, struck through
};

// The icon of `glyph` in `color` at `size` logical pixels; a value outside
// the enumeration gives the icon of empty markup.
QIcon link_icon(LinkGlyph glyph, const QColor& color, int size);

}  // namespace kiv_app
