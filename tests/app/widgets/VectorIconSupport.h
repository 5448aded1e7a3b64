// What the vector-icon programs share: the pixels of a rendered icon.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QtTest>

#include "app/widgets/VectorIcon.h"

namespace vector_icon_test {

// A 16-pixel icon of a line across the middle of the box.
inline QIcon line_icon(const QColor& color) {
  return kiv_app::vector_icon(QStringLiteral("<path d='M2 12h20'/>"), color, 16);
}

// The pixels of the one pixmap a 16-pixel icon holds, on a screen of ratio 1.
inline QImage horizontal_line(const QColor& color) {
  const QIcon icon = line_icon(color);
  const QList<QSize> sizes = icon.availableSizes();
  if (sizes.size() != 1) return {};
  return icon.pixmap(sizes.front()).toImage().convertToFormat(QImage::Format_ARGB32);
}

inline void verify_rendered_at(int pixels) {
  const QIcon icon = line_icon(Qt::black);
  QVERIFY(!icon.isNull());
  QCOMPARE(icon.availableSizes(), QList<QSize>({QSize(pixels, pixels)}));
}

}  // namespace vector_icon_test
