/*
 * Has vector_icon make the icon, then works out the square to paint it in.
 */
#include "app/settingspage/PaintGlyph.h"

#include <QIcon>
#include <QPainter>

#include "app/widgets/VectorIcon.h"

namespace kiv_app {

void paint_glyph(QPainter& painter, const QRect& box, const QString& markup, const QColor& color, int size) {
  const QIcon icon = vector_icon(markup, color, size);
  if (icon.isNull()) return;
  // A size of 14 in a box 24 wide starts 5 px in; a glyph larger than the box sticks out of it.
  const QRect square(box.left() + (box.width() - size) / 2, box.top() + (box.height() - size) / 2, size, size);
  icon.paint(&painter, square, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

}  // namespace kiv_app
