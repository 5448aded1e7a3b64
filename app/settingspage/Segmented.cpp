/*
 * Paints a row of text options with one of them current, and turns a mouse press into a change of
 * the current one. The size hint, the painting and the hit test all take their widths from
 * advances(), so they agree on where a segment begins: after a 1 px frame, each is its text's
 * advance plus kSegmentPadding wide. The setters store state and ask for a repaint, while
 * mousePressEvent is what emits changed.
 */
#include "app/settingspage/Segmented.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/theme/ThemeManager.h"

namespace kiv_app {

Segmented::Segmented(QWidget* parent) : PaintedControl(parent) {}

void Segmented::set_options(const QStringList& options) {
  option_texts = options;
  if (selected < 0 || selected >= option_texts.size()) selected = 0;
  updateGeometry();
  update();
}

void Segmented::set_index(int index) {
  if (index < 0 || index >= option_texts.size() || index == selected) return;
  selected = index;
  update();
}

// Measured in one font whatever is selected, so segments do not shift when the DemiBold text moves
// to another option.
QList<int> Segmented::advances() const {
  const QFontMetrics metrics(text_font(kTextPixels));
  QList<int> result;
  result.reserve(option_texts.size());
  for (const QString& option : option_texts) result.append(metrics.horizontalAdvance(option));
  return result;
}

QSize Segmented::sizeHint() const {
  // Two frame pixels plus one for each inner border: three options with advances 30, 40 and 50
  // give 4 + 120 + 66 = 190.
  int width = 2 + std::max<int>(int(option_texts.size()) - 1, 0);
  for (int advance : advances()) width += advance + kSegmentPadding;
  return {width, by_direction(26, 24)};
}

void Segmented::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (dimmed()) painter.setOpacity(kDimmedOpacity);
  const qreal radius = std::max(tokens.radius, 1) - 1;

  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
  painter.setClipPath(clip);
  const QList<int> widths = advances();
  int x = 1;
  for (int i = 0; i < option_texts.size(); ++i) {
    const QRect segment(x, 0, widths[i] + kSegmentPadding, height());
    const bool current = i == selected;
    if (current) painter.fillRect(segment, tokens.accentDim);
    if (i > 0) painter.fillRect(QRect(x, 0, 1, height()), tokens.border);
    painter.setFont(text_font(kTextPixels, current ? QFont::DemiBold : QFont::Normal));
    painter.setPen(current ? tokens.accent : tokens.textDim);
    painter.drawText(segment, Qt::AlignCenter, option_texts[i]);
    // QRect::right() is the last pixel inside the segment, so the next one starts right after it.
    x = segment.right() + 1;
  }
  painter.setClipping(false);

  painter.setPen(QPen(tokens.border, 1));
  painter.setBrush(Qt::NoBrush);
  // The half-pixel inset puts the 1 px pen on whole pixels, which keeps the antialiased frame
  // sharp.
  painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), radius, radius);
}

void Segmented::mousePressEvent(QMouseEvent* event) {
  if (dimmed() || option_texts.isEmpty()) return QWidget::mousePressEvent(event);
  const int x = qRound(event->position().x());
  const QList<int> widths = advances();
  int bound = 1;
  for (int i = 0; i < widths.size(); ++i) {
    bound += widths[i] + kSegmentPadding;
    // Each bound is the first pixel past its segment: advances 30 and 40 give 53 and 115, so x =
    // 53 hits the second option. A press beyond the last bound changes nothing.
    if (x < bound) {
      if (i != selected) {
        selected = i;
        update();
        emit changed(i);
      }
      return;
    }
  }
}

}  // namespace kiv_app
