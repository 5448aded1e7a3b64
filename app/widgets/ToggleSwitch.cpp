/*
 * Paints a checkable button from the current theme tokens: the track first, then an outline when
 * off, then the knob on top.
 */
#include "app/widgets/ToggleSwitch.h"

#include "app/theme/ThemeManager.h"

#include <QPainter>
#include <QPen>

namespace kiv_app {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kWidth, kHeight);
  // Colours are read at each paint, so a repaint is all a theme change needs.
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

QSize ToggleSwitch::sizeHint() const { return {kWidth, kHeight}; }

void ToggleSwitch::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal radius = height() / 2.0;

  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? tokens.accent : tokens.elevated);
  painter.drawRoundedRect(QRectF(0, 0, width(), height()), radius, radius);

  if (!isChecked()) {
    painter.setPen(QPen(tokens.border, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so the half-pixel inset puts the line on whole pixels
    // inside the widget.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), radius, radius);
  }

  const int diameter = height() - 2 * kKnobInset;
  // With a height of 18 and an inset of 2 the knob is 14 wide; x is 34 - 2 - 14 = 18 when checked
  // and 2 when not.
  const int x = isChecked() ? width() - kKnobInset - diameter : kKnobInset;
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? tokens.accentText : tokens.text);
  painter.drawEllipse(QRectF(x, kKnobInset, diameter, diameter));
}

}  // namespace kiv_app
