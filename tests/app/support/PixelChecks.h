// Pixel checks of painted widgets: a translucent theme colour as it shows
// over a background, and how many pixels of an area are near a colour.
//
//   QCOMPARE(image.pixelColor(2, 2), kiv_app_test::over(tokens.accentDim, tokens.panel));
//   QVERIFY(kiv_app_test::count_near(image, letter_area, tokens.warn, 8) > 0);
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <cstdlib>

namespace kiv_app_test {

// `top` painted over `base`, blended as the raster engine blends it.
inline QColor over(const QColor& top, const QColor& base) {
  QImage pixel(1, 1, QImage::Format_ARGB32);
  pixel.fill(base);
  QPainter painter(&pixel);
  painter.fillRect(pixel.rect(), top);
  painter.end();
  return pixel.pixelColor(0, 0);
}

// The pixels of `image` inside `area` within `tolerance` of `color` in each
// of red, green and blue.
inline int count_near(const QImage& image, const QRect& area, const QColor& color, int tolerance) {
  int count = 0;
  const QRect clipped = area.intersected(image.rect());
  for (int y = clipped.top(); y <= clipped.bottom(); ++y)
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - color.red()) <= tolerance && std::abs(pixel.green() - color.green()) <= tolerance &&
          std::abs(pixel.blue() - color.blue()) <= tolerance)
        ++count;
    }
  return count;
}

}  // namespace kiv_app_test
