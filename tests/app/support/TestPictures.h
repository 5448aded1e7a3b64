// Pictures for tests: the PNG bytes of a small opaque picture of one
// colour, a real picture that decodes and whose colour shows where it is
// drawn.
//
//   const QByteArray red = test_pictures::png(Qt::red, 40, 30);
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace test_pictures {

inline QByteArray png(const QColor& colour, int width = 3, int height = 2) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace test_pictures
