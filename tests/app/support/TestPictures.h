// Pictures for tests: the PNG (or other) bytes of a small opaque picture of
// one colour, a real picture that decodes and whose colour shows where it
// is drawn.
//
//   const QByteArray red = test_pictures::png(Qt::red, 40, 30);
//   const QByteArray blue = test_pictures::encoded(Qt::blue, "JPEG");
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace test_pictures {

// A picture in `format`, any that Qt writes ("PNG", "JPEG", "BMP").
inline QByteArray encoded(const QColor& colour, const char* format, int width = 3, int height = 2) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

inline QByteArray png(const QColor& colour, int width = 3, int height = 2) {
  return encoded(colour, "PNG", width, height);
}

}  // namespace test_pictures
