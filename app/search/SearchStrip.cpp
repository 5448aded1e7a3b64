// The panel's progress strip.
#include <QPainter>

#include <algorithm>

#include "app/search/FindInFilesDock.h"

namespace kiv_app {

FindInFilesDock::SearchStrip::SearchStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("searchStrip"));
  setFixedHeight(2);
  setProperty("fraction", -1.0);
  timer.setInterval(kTickMs);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The hidden strip keeps its 2 pixels in the layout, so the widgets around it do not shift when
  // it comes and goes.
  policy.setRetainSizeWhenHidden(true);
  setSizePolicy(policy);
  hide();
}

void FindInFilesDock::SearchStrip::tick() {
  phase += kPhaseStep;
  if (phase > 1.0) phase = 0.0;
  update();
}

// Ticks are needed only for the moving block, that is while the strip is active and visible and
// the fraction is negative. A running timer is not started again, which would restart its
// interval.
void FindInFilesDock::SearchStrip::sync_timer() {
  const bool wanted = active && fraction < 0 && isVisible();
  if (wanted && !timer.isActive())
    timer.start();
  else if (!wanted && timer.isActive())
    timer.stop();
}

void FindInFilesDock::SearchStrip::paintEvent(QPaintEvent*) {
  if (!color.isValid()) return;
  const int w = width();
  QRect filled;
  if (fraction >= 0) {
    filled = QRect(0, 0, static_cast<int>(std::min(fraction, 1.0) * w), height());
  } else {
    // For a width of 200 the block is 50 wide and its left edge runs from -50 at phase 0 to 200 at
    // phase 1, so it enters and leaves fully out of sight.
    const int d = static_cast<int>(w * 0.25);
    const int a = static_cast<int>(phase * (w + d));
    filled = QRect(a - d, 0, d, height());
  }
  QPainter(this).fillRect(filled, color);
}

void FindInFilesDock::SearchStrip::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  sync_timer();
}

void FindInFilesDock::SearchStrip::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  sync_timer();
}

}  // namespace kiv_app
