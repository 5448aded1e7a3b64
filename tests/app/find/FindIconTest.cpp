/*
 * Renders icons from find_icon into images and judges them by their pixels: the colour, the
 * balance of ink between the halves, and the rows that hold ink. The drawing checks go through
 * pixels_of, which fixes the pixel format before colour and alpha are read. Values outside the
 * glyph set are tried last and must give nothing to draw.
 */
#include <QImage>

#include "AppTest.h"
#include "app/find/FindIcon.h"

using kiv_app::find_icon;
using kiv_app::FindGlyph;

namespace {

QImage pixels_of(const QIcon& icon, int size) {
  return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The rows of `image` that hold any ink.
std::pair<int, int> inked_rows(const QImage& image) {
  // A blank image leaves both at -1, so a lower bound on the first row also catches an icon that
  // drew nothing.
  int first = -1;
  int last = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).alpha() == 0) continue;
      if (first < 0) first = y;
      last = y;
      break;
    }
  }
  return {first, last};
}

}  // namespace

class FindIconTest : public QObject {
  Q_OBJECT

 private slots:
  void everyGlyphDrawsInItsColour() {
    // Relies on the values running from 0 without gaps up to Fragment; a glyph added after it
    // would not be drawn here.
    for (int value = 0; value <= static_cast<int>(FindGlyph::Fragment); ++value) {
      const QImage image = pixels_of(find_icon(FindGlyph(value), Qt::red, 15), 15);
      QVERIFY2(!image.isNull(), qPrintable(QString::number(value)));
      int ink = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor pixel = image.pixelColor(x, y);
          // Faint edge pixels are skipped, because colour recovered from a low premultiplied alpha
          // is too coarse for the limits below.
          if (pixel.alpha() < 128) continue;
          QVERIFY2(pixel.red() > 240 && pixel.green() < 16 && pixel.blue() < 16,
                   qPrintable(pixel.name(QColor::HexArgb)));
          ++ink;
        }
      }
      QVERIFY2(ink > 0, qPrintable(QString::number(value)));
    }
  }

  void arrowsPointTheirWay() {
    // The arrow head is the wide end: more ink in the upper half for Up.
    const auto upper_weight = [](FindGlyph glyph) {
      const QImage image = pixels_of(find_icon(glyph, Qt::black, 24), 24);
      int upper = 0;
      int lower = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
          (y < image.height() / 2 ? upper : lower) += image.pixelColor(x, y).alpha();
      }
      return upper - lower;
    };
    QVERIFY(upper_weight(FindGlyph::Up) > 0);
    QVERIFY(upper_weight(FindGlyph::Down) < 0);
    // The chevron sits in the middle band of its box.
    const auto [first, last] =
        inked_rows(pixels_of(find_icon(FindGlyph::Chevron, Qt::black, 24), 24));
    QVERIFY(first >= 7 && last <= 16);
  }

  void aValueOutsideTheSetGivesNoIcon() {
    QVERIFY(find_icon(FindGlyph(14), Qt::red, 15).isNull());
    QVERIFY(kiv_app::find_glyph_body(FindGlyph(-1)).isEmpty());
  }
};

KIV_APP_TEST_MAIN(FindIconTest)
#include "FindIconTest.moc"
