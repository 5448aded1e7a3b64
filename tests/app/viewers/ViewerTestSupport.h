// Helpers of the document viewers' tests: what a translucent token colour
// looks like over the colour under it, counting the pixels of an image region
// that show a colour, and a field that counts its keys.
//
//   QCOMPARE_LE(distance(image.pixelColor(x, y), over(tokens.hover, tokens.panel)), 3);
#pragma once

#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace viewer_test {

// `top` painted source-over on `bottom`, opaque when `bottom` is.
inline QColor over(const QColor& top, const QColor& bottom) {
  const double a = top.alphaF();
  const double b = bottom.alphaF() * (1 - a);
  const double out = a + b;
  if (out <= 0) return QColor(0, 0, 0, 0);
  auto mix = [&](double t, double u) { return int(std::lround((t * a + u * b) / out)); };
  return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()),
                int(std::lround(out * 255)));
}

// The largest difference of the red, green and blue channels.
inline int distance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Pixels of `area` within `tolerance` of `color`.
inline int count_near(const QImage& image, const QRect& area, const QColor& color, int tolerance = 3) {
  int count = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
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

// A field that counts the keys reaching it: a popup's filter must take
// Escape before any widget sees it.
class KeyCounter : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  int keys = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    ++keys;
    QLineEdit::keyPressEvent(event);
  }
};

}  // namespace viewer_test
