/*
 * Lays colours out in equal bands, paints a disc in each and turns a press back into a band index.
 * Painting and hit testing share kBand, so they stay aligned. Colours must be set before the
 * index, because set_index refuses an index the current list does not hold.
 */
#include "app/settingspage/SwatchRow.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/settingspage/PaintGlyph.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

const QString kCheckMarkup = QStringLiteral("<path d='M5 12.5l4.5 4.5L19 7'/>");

}  // namespace

SwatchRow::SwatchRow(QWidget* parent) : PaintedControl(parent) {}

void SwatchRow::set_colors(const QStringList& colors) {
  color_texts = colors;
  // An empty list also leaves 0 here, so code that uses the index must still check the list's
  // size.
  if (selected < 0 || selected >= color_texts.size()) selected = 0;
  updateGeometry();
  update();
}

void SwatchRow::set_index(int index) {
  if (index < 0 || index >= color_texts.size() || index == selected) return;
  selected = index;
  update();
}

QSize SwatchRow::sizeHint() const {
  // The last band's gap column is dropped: three colours take 3 * 29 - 1 = 86 px.
  return {color_texts.isEmpty() ? kSwatchSize : int(color_texts.size()) * kBand - 1, 28};
}

void SwatchRow::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < color_texts.size(); ++i) {
    const QColor color = QColor::fromString(color_texts[i]);
    const QRect box(kBand * i + kSwatchInset, height() / 2 - kSwatchSize / 2, kSwatchSize, kSwatchSize);
    if (i == selected) {
      painter.setBrush(color);
      // Three discs stacked from large to small, 28, 24 and 20 px, leave a 2 px ring and a 2 px
      // gap around the swatch.
      painter.drawEllipse(box.adjusted(-4, -4, 4, 4));
      painter.setBrush(tokens.bg);
      painter.drawEllipse(box.adjusted(-2, -2, 2, 2));
    }
    painter.setBrush(color);
    painter.drawEllipse(box);
    if (i == selected) paint_glyph(painter, box, kCheckMarkup, QColor(0xff, 0xff, 0xff), kCheckPixels);
  }
}

void SwatchRow::mousePressEvent(QMouseEvent* event) {
  const int x = qRound(event->position().x());
  // Integer division rounds toward zero, so without this check x = -5 would hit swatch 0.
  if (x < 0) return;
  const int hit = x / kBand;
  // x = 28 falls in the first band's gap and is ignored; x = 29 hits swatch 1.
  if (x - hit * kBand >= kBand - 1 || hit >= color_texts.size() || hit == selected) return;
  selected = hit;
  update();
  emit changed(hit);
}

}  // namespace kiv_app
