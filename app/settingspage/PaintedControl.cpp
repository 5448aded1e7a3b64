/*
 * Holds the dimmed flag and the theme connection for the derived controls, which do their own
 * painting.
 */
#include "app/settingspage/PaintedControl.h"

#include "app/theme/ThemeManager.h"

namespace kiv_app {

PaintedControl::PaintedControl(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  // QWidget::update has several overloads, so the one without arguments is picked by qOverload.
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

// Switches only the cursor and asks for a repaint; fading is left to the paintEvent of the derived
// control.
void PaintedControl::set_dimmed(bool dimmed) {
  if (dimmed == is_dimmed) return;
  is_dimmed = dimmed;
  setCursor(dimmed ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

QFont PaintedControl::text_font(int pixel_size, int weight) {
  QFont font;
  font.setPixelSize(pixel_size);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

int PaintedControl::by_direction(int slate, int other) {
  return ThemeManager::instance().direction() == ThemeDirection::slate ? slate : other;
}

}  // namespace kiv_app
