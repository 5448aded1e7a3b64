/*
 * Maps a press or drag along a horizontal track to an integer and paints that integer as a filled
 * bar with a knob. Mouse input goes through take_x, the one place that emits changed; configure
 * and set_value store silently. Configure comes before set_value, since a value is clamped to the
 * bounds in force at that moment.
 */
#include "app/settingspage/Slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/theme/ThemeManager.h"

namespace kiv_app {

Slider::Slider(QWidget* parent) : PaintedControl(parent) {}

void Slider::configure(int minimum, int maximum, const QString& label) {
  min_value = minimum;
  // A range of at least 1 keeps the bounds in the order std::clamp requires.
  max_value = std::max(maximum, minimum + 1);
  label_text = label;
  current = clamped(current);
  update();
}

void Slider::set_value(int value) {
  const int next = clamped(value);
  if (next == current) return;
  current = next;
  update();
}

int Slider::value_at_x(int x) const {
  if (span() <= 0) return current;
  // At a width of 236 the span is 164, so x = 89 gives t = 82 / 164 = 0.5; bounds of 50 and 300
  // then give 50 + 125 = 175.
  const double t = std::clamp(double(x - kTrackLeft) / span(), 0.0, 1.0);
  return min_value + int(std::lround(t * (double(max_value) - min_value)));
}

QSize Slider::sizeHint() const { return {236, 18}; }

void Slider::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const int w = width();
  const int h = height();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  const double fraction = max_value > min_value ? double(current - min_value) / (double(max_value) - min_value) : 0.0;
  const int filled = int(std::lround(fraction * span()));
  const int track_top = h / 2 - 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(tokens.border);
  painter.drawRoundedRect(QRectF(kTrackLeft, track_top, span(), 4), 2, 2);
  painter.setBrush(tokens.accent);
  painter.drawRoundedRect(QRectF(kTrackLeft, track_top, filled, 4), 2, 2);

  painter.setPen(QPen(tokens.borderStrong, 1));
  painter.setBrush(QColor(0xff, 0xff, 0xff));
  // Half the knob's 14 px equals kTrackLeft, so a left edge at filled puts its centre on the end
  // of the filled part.
  painter.drawEllipse(QRectF(filled, h / 2.0 - kKnobSize / 2.0, kKnobSize, kKnobSize));

  painter.setFont(text_font(kLabelPixels));
  painter.setPen(tokens.text);
  painter.drawText(QRect((w - 1) - 45, 0, 46, h), Qt::AlignRight | Qt::AlignVCenter, label_text);
}

void Slider::take_x(qreal x) {
  if (span() < 1) return;
  const int next = value_at_x(qRound(x));
  if (next == current) return;
  // Stored before the signal, so a slot that reads value() gets the new number.
  current = next;
  update();
  emit changed(current);
}

void Slider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  take_x(event->position().x());
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) take_x(event->position().x());
}

}  // namespace kiv_app
