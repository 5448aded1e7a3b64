/*
 * Paints a bounded number between two buttons and moves it by one step per press. The press
 * position alone picks the direction, so the hit areas in mousePressEvent and the glyph boxes in
 * paintEvent must both follow kButtonWidth. Every new value passes through clamped, and only a
 * press that changes the result emits changed.
 */
#include "app/settingspage/Stepper.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/settingspage/PaintGlyph.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

const QString kMinusMarkup = QStringLiteral("<path d='M5 12h14'/>");
const QString kPlusMarkup = QStringLiteral("<path d='M12 5v14'/><path d='M5 12h14'/>");

}  // namespace

Stepper::Stepper(QWidget* parent) : PaintedControl(parent) {}

// Takes 64 bits so that current plus or minus the step cannot overflow before the check. The
// comparisons are written out because configure accepts bounds in any order, and std::clamp is
// undefined when the minimum exceeds the maximum.
int Stepper::clamped(qint64 value) const {
  if (value < min_value) return min_value;
  if (value > max_value) return max_value;
  return int(value);
}

void Stepper::configure(int minimum, int maximum, int step, const QString& suffix) {
  min_value = minimum;
  max_value = maximum;
  step_size = std::max(step, 1);
  unit = suffix;
  current = clamped(current);
  // The size hint depends on the maximum and the unit, so the layout has to ask for it again.
  updateGeometry();
  update();
}

void Stepper::set_value(int value) {
  const int next = clamped(value);
  if (next == current) return;
  current = next;
  update();
}

QSize Stepper::sizeHint() const {
  const int widest = QFontMetrics(text_font(kTextPixels)).horizontalAdvance(QString::number(max_value) + unit);
  return {std::max(widest, 26) + 66, by_direction(26, 24)};
}

void Stepper::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const int w = width();
  const int h = height();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (dimmed()) painter.setOpacity(kDimmedOpacity);
  // A theme radius of 0 stays 0 here instead of becoming -1.
  const qreal radius = std::max(tokens.radius, 1) - 1;

  QPainterPath frame;
  frame.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
  // The clip keeps the background out of the rounded corners; it is lifted before the separators
  // and glyphs are drawn.
  painter.setClipPath(frame);
  painter.fillRect(rect(), tokens.bg);
  painter.setClipping(false);

  painter.fillRect(QRect(kButtonWidth, 0, 1, h), tokens.border);
  painter.fillRect(QRect(w - kButtonWidth, 0, 1, h), tokens.border);
  paint_glyph(painter, QRect(0, 0, kButtonWidth, h), kMinusMarkup, tokens.textDim, kGlyphPixels);
  paint_glyph(painter, QRect(w - kButtonWidth, 0, kButtonWidth, h), kPlusMarkup, tokens.textDim, kGlyphPixels);

  const QFont font = text_font(kTextPixels);
  const QFontMetrics metrics(font);
  const QString number = QString::number(current);
  const int value_width = metrics.horizontalAdvance(number);
  const int suffix_width = unit.isEmpty() ? 0 : metrics.horizontalAdvance(unit) + 2;
  // Number and unit are centred as one block: with w = 92, a 26 px number and a 12 px unit plus
  // its 2 px gap, x0 = 45 - 20 = 25.
  const int x0 = (w - 1) / 2 - (value_width + suffix_width) / 2;
  painter.setFont(font);
  painter.setPen(tokens.text);
  painter.drawText(QRect(x0, 0, value_width, h), Qt::AlignLeft | Qt::AlignVCenter, number);
  if (!unit.isEmpty()) {
    painter.setPen(tokens.textFaint);
    painter.drawText(QRect(x0 + value_width + 2, 0, suffix_width, h), Qt::AlignLeft | Qt::AlignVCenter, unit);
  }

  painter.setPen(QPen(tokens.border, 1));
  painter.setBrush(Qt::NoBrush);
  // Drawn last, over the edges of the fill and the ends of the separators; the half-pixel inset
  // puts the 1 px pen on whole pixels.
  painter.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);
}

void Stepper::mousePressEvent(QMouseEvent* event) {
  if (dimmed()) return QWidget::mousePressEvent(event);
  const int x = qRound(event->position().x());
  int next = current;
  // At a width of 92, x up to 23 steps down, x from 68 steps up, and anything between leaves the
  // value alone. Near a bound the step shortens: 23 plus 5 under a maximum of 24 gives 24.
  if (x <= kButtonWidth - 1)
    next = clamped(qint64(current) - step_size);
  else if (x >= width() - kButtonWidth)
    next = clamped(qint64(current) + step_size);
  if (next == current) return;
  current = next;
  update();
  emit changed(current);
}

}  // namespace kiv_app
