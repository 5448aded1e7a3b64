// A strip of mutually exclusive text options painted in the theme, the
// selected one on the accent wash. Setting options or the index from code
// is silent; changed reports only a user's click on another option.
//
//   auto* segmented = new Segmented;
//   segmented->set_options({tr("Tabs"), tr("Spaces")});
//   segmented->set_index(stored == "tabs" ? 0 : 1);
//   connect(segmented, &Segmented::changed, segmented, [](int index) { ... });
//
// A dimmed strip is drawn faded, shows the arrow cursor and ignores clicks.
#pragma once

#include <QStringList>

#include "app/settingspage/PaintedControl.h"

namespace kiv_app {

class Segmented : public PaintedControl {
  Q_OBJECT

 public:
  // Text pixel size, and the room a segment gives its text beyond its advance.
  static constexpr int kTextPixels = 12;
  static constexpr int kSegmentPadding = 22;

  explicit Segmented(QWidget* parent = nullptr);

  const QStringList& options() const { return option_texts; }
  int index() const { return selected; }
  using PaintedControl::dimmed;

  // Replaces the options; an index that no longer names one becomes 0.
  void set_options(const QStringList& options);
  // Ignored outside 0 .. options().size() - 1.
  void set_index(int index);
  using PaintedControl::set_dimmed;

  // Every segment's advance plus padding, the borders between them and the
  // frame; 26 px high in slate, else 24.
  QSize sizeHint() const override;

 signals:
  void changed(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // The advance of each option at kTextPixels.
  QList<int> advances() const;

  QStringList option_texts;
  int selected = 0;
};

}  // namespace kiv_app
