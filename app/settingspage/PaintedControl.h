// What the settings page's painted controls (Segmented, Stepper, Picker,
// Slider, SwatchRow) share: the pointing-hand cursor, a repaint on every
// theme change, and text in a plain font at a pixel size rather than the
// widget's own font, so the controls look the same whatever font the
// window is given.
//
//   class Stepper : public PaintedControl { ... };
//   painter.setFont(text_font(13));
#pragma once

#include <QFont>
#include <QWidget>

namespace kiv_app {

class PaintedControl : public QWidget {
  Q_OBJECT

 public:
  // Opacity of a dimmed control.
  static constexpr qreal kDimmedOpacity = 0.45;

  explicit PaintedControl(QWidget* parent = nullptr);

 protected:
  // Faded, with the arrow cursor; the controls that can be dimmed make these
  // public and ignore clicks while dimmed.
  bool dimmed() const { return is_dimmed; }
  void set_dimmed(bool dimmed);

  // A default-constructed font at `pixel_size` and `weight`.
  static QFont text_font(int pixel_size, int weight = QFont::Normal);
  // `slate` while the theme's direction is slate, else `other`.
  static int by_direction(int slate, int other);

 private:
  bool is_dimmed = false;
};

}  // namespace kiv_app
