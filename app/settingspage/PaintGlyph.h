// The one way the settings page's painted controls draw a line icon: the
// icon of an SVG path markup (vector_icon) centred in a box.
//
//   paint_glyph(painter, QRect(0, 0, 24, height()), kMinusMarkup, tokens.textDim, 14);
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

namespace kiv_app {

// Paints the `size` x `size` icon of `markup` in `color` centred in `box`
// (halves rounded toward zero); nothing when the markup gives no icon.
void paint_glyph(QPainter& painter, const QRect& box, const QString& markup, const QColor& color, int size);

}  // namespace kiv_app
