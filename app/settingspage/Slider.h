// An integer on a track: the filled part in the accent colour up to a
// round knob, and a fixed label at the right (the settings page gives the
// unit, "%"). A press or a drag with the left button sets the value the
// pointer stands for. Setting it from code is silent; changed reports a
// user's change.
//
//   auto* zoom = new Slider;
//   zoom->configure(50, 300, QStringLiteral("%"));
//   zoom->set_value(stored);
//   connect(zoom, &Slider::changed, zoom, [](int value) { ... });
#pragma once

#include <QString>
#include <algorithm>

#include "app/settingspage/PaintedControl.h"

namespace kiv_app {

class Slider : public PaintedControl {
  Q_OBJECT

 public:
  // The track starts this far in and leaves this much room at the right
  // (the label's box and the knob's overhang), px.
  static constexpr int kTrackLeft = 7;
  static constexpr int kTrackRoom = 72;
  static constexpr int kKnobSize = 14;
  static constexpr int kLabelPixels = 12;

  explicit Slider(QWidget* parent = nullptr);

  int minimum() const { return min_value; }
  int maximum() const { return max_value; }
  int value() const { return current; }
  const QString& label() const { return label_text; }

  // Takes the minimum, a maximum of at least minimum + 1 and the label, and
  // clamps the value into the bounds.
  void configure(int minimum, int maximum, const QString& label);
  void set_value(int value);

  // The value a click at `x` stands for: the track's fraction under x
  // (clamped to its ends) of the range, rounded half away from zero; the
  // current value when the slider has no track.
  int value_at_x(int x) const;

  QSize sizeHint() const override;

 signals:
  void changed(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  int span() const { return width() - kTrackRoom; }
  int clamped(int value) const { return std::clamp(value, min_value, max_value); }
  // A user's press or drag at `x`.
  void take_x(qreal x);

  int min_value = 0;
  int max_value = 100;
  int current = 0;
  QString label_text;
};

}  // namespace kiv_app
