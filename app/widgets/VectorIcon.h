// Small line icons from a few SVG elements drawn in a 24 x 24 box, stroked
// in a theme colour and rendered at twice the screen's pixel density or more,
// so they stay crisp when Qt scales them. Every inline icon family of the
// application goes through here.
//
//   QIcon close = vector_icon(QStringLiteral("<path d='M6 6l12 12M18 6L6 18'/>"),
//                             tokens.textDim, 16);
#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QString>

namespace kiv_app {

// The lowest device pixel ratio an icon is rendered at.
inline constexpr qreal kMinIconPixelRatio = 2.0;

// The SVG document of `body`: no fill, stroked in `color` (its alpha as
// stroke-opacity with three decimals), 1.6 units wide with round caps and
// joins, over the view box 0 0 24 24. The activity bar builds its icons with
// the same attributes.
QByteArray vector_icon_document(const QString& body, const QColor& color);

// The icon of `body` at `size` logical pixels; a null icon when the document
// is not valid SVG.
QIcon vector_icon(const QString& body, const QColor& color, int size);

}  // namespace kiv_app
