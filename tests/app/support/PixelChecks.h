// Pixel checks of painted widgets: a translucent theme colour as it shows
// over a background, how far two colours are apart, and how many pixels of
// an area are near a colour or tinted by it.
//
//   QCOMPARE(image.pixelColor(2, 2), kiv_app_test::over(tokens.accentDim, tokens.panel));
//   QVERIFY(kiv_app_test::count_near(image, letter_area, tokens.warn, 8) > 0);
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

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

// The largest difference of the red, green and blue channels.
inline int distance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The pixels of `image` inside `area` within `tolerance` of `color` in each
// of red, green and blue.
inline int count_near(const QImage& image, const QRect& area, const QColor& color, int tolerance = 3) {
  int count = 0;
  const QRect clipped = area.intersected(image.rect());
  for (int y = clipped.top(); y <= clipped.bottom(); ++y)
    for (int x = clipped.left(); x <= clipped.right(); ++x)
      if (distance(image.pixelColor(x, y), color) <= tolerance) ++count;
  return count;
}

// Pixels of `area` nearer to `color` than to any of `rivals` (the
// background and the other colours that may be drawn there): what a thin,
// antialiased stroke in `color` leaves. Pixels less than half opaque do not
// count.
inline int count_tinted(const QImage& image, const QRect& area, const QColor& color,
                        std::initializer_list<QColor> rivals) {
  int count = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() < 128) continue;
      const int own = distance(pixel, color);
      if (std::all_of(rivals.begin(), rivals.end(), [&](const QColor& rival) { return own < distance(pixel, rival); }))
        ++count;
    }
  return count;
}

// The colour halfway between `a` and `b`: a pixel half covered by `a`.
inline QColor halfway(const QColor& a, const QColor& b) {
  return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

}  // namespace kiv_app_test
