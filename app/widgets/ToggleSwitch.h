// A painted on/off switch: a rounded track in the accent colour with the knob
// at the right when checked, an outlined track with the knob at the left when
// not. It is a checkable button, so toggled(bool) reports every change.
//
//   auto* toggle = new ToggleSwitch(row);
//   toggle->setChecked(enabled);                        // before connecting
//   connect(toggle, &QAbstractButton::toggled, this, ...);
#pragma once

#include <QAbstractButton>
#include <QSize>

namespace kiv_app {

class ToggleSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kWidth = 34;
  static constexpr int kHeight = 18;
  // The knob's gap to the track's edge, px.
  static constexpr int kKnobInset = 2;

  explicit ToggleSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kiv_app
