// A drop-down list of texts: the current value with a chevron, and on a
// click a pop-up menu of the items with the value checked. The value may
// be a text that is not among the items (a font that is not installed, a
// list typed into the settings file); it is kept and shown as it is.
// Setting items or the value from code is silent; changed reports a
// choice of another item.
//
//   auto* picker = new Picker;
//   picker->set_items(families);
//   picker->set_value(stored);
//   connect(picker, &Picker::changed, picker, [](const QString& value) { ... });
//
// The menu runs through modal::exec_menu, so tests choose an item without
// a nested event loop.
#pragma once

#include <QStringList>

#include "app/settingspage/PaintedControl.h"

namespace kiv_app {

class Picker : public PaintedControl {
  Q_OBJECT

 public:
  static constexpr int kWidth = 188;
  static constexpr int kTextPixels = 13;
  static constexpr int kGlyphPixels = 14;

  explicit Picker(QWidget* parent = nullptr);

  const QStringList& items() const { return item_texts; }
  const QString& value() const { return current; }

  // Replaces the items; when there are some and the value is not one of
  // them (case-sensitive), the value becomes the first.
  void set_items(const QStringList& items);
  void set_value(const QString& value);

  // kWidth by 28 px in slate, else 26.
  QSize sizeHint() const override;

 signals:
  void changed(const QString& value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QStringList item_texts;
  QString current;
};

}  // namespace kiv_app
