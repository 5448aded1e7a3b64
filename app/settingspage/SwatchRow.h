// A row of round colour swatches, the selected one ringed and checked.
// Setting colours or the index from code is silent; changed reports a
// click on another swatch.
//
//   auto* accents = new SwatchRow;
//   accents->set_colors({"#4c8dff", "#22d3c0"});
//   accents->set_index(1);
//   connect(accents, &SwatchRow::changed, accents, [](int index) { ... });
#pragma once

#include <QStringList>

#include "app/settingspage/PaintedControl.h"

namespace kiv_app {

class SwatchRow : public PaintedControl {
  Q_OBJECT

 public:
  // Each swatch owns a band this wide, its last pixel column a gap; the
  // swatch is kSwatchSize across, kSwatchInset into its band.
  static constexpr int kBand = 29;
  static constexpr int kSwatchSize = 20;
  static constexpr int kSwatchInset = 4;
  static constexpr int kCheckPixels = 13;

  explicit SwatchRow(QWidget* parent = nullptr);

  const QStringList& colors() const { return color_texts; }
  int index() const { return selected; }

  // Colour texts QColor::fromString reads, such as "#4c8dff". An index that
  // no longer names one becomes 0.
  void set_colors(const QStringList& colors);
  // Ignored outside 0 .. colors().size() - 1.
  void set_index(int index);

  QSize sizeHint() const override;

 signals:
  void changed(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QStringList color_texts;
  int selected = 0;
};

}  // namespace kiv_app
