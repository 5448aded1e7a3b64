// An integer between a minimum and a maximum, with a minus button at the
// left, a plus button at the right and the value with its unit centred
// between them. Setting it from code is silent; changed reports a click
// that really moves the value.
//
//   auto* size = new Stepper;
//   size->configure(4, 24, 1, tr("pt"));
//   size->set_value(stored);                     // clamped to 4 .. 24
//   connect(size, &Stepper::changed, size, [](int value) { ... });
//
// A dimmed stepper is drawn faded, shows the arrow cursor and ignores clicks.
#pragma once

#include <QString>

#include "app/settingspage/PaintedControl.h"

namespace kiv_app {

class Stepper : public PaintedControl {
  Q_OBJECT

 public:
  // Width of each button, px, and the pixel sizes of the glyphs and the value.
  static constexpr int kButtonWidth = 24;
  static constexpr int kGlyphPixels = 14;
  static constexpr int kTextPixels = 13;

  explicit Stepper(QWidget* parent = nullptr);

  int minimum() const { return min_value; }
  int maximum() const { return max_value; }
  int step() const { return step_size; }
  int value() const { return current; }
  const QString& suffix() const { return unit; }
  using PaintedControl::dimmed;

  // Takes the bounds as given and a step of at least 1, and clamps the
  // value into the bounds.
  void configure(int minimum, int maximum, int step, const QString& suffix);
  void set_value(int value);
  using PaintedControl::set_dimmed;

  // The widest value (the maximum with the unit) and both buttons; 26 px
  // high in slate, else 24.
  QSize sizeHint() const override;

 signals:
  void changed(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Below the minimum gives the minimum, else above the maximum the maximum.
  int clamped(qint64 value) const;

  int min_value = 0;
  int max_value = 100;
  int step_size = 1;
  int current = 0;
  QString unit;
};

}  // namespace kiv_app
