// A layout that places its items left to right at their size hints and
// starts a new row where the next one would pass the right edge; the search
// panel lays out its chips with it. Hidden items take no room. An item wider
// than the room stays first in its row and overflows.
//
//   auto* chips = new FlowLayout(row_widget, 0, 4, 4);
//   chips->addWidget(scope_chip);
//
// Its height depends on the width (heightForWidth); it asks for no extra
// space. It owns its items and deletes them with itself.
#pragma once

#include <QLayout>
#include <QList>

namespace kiv_app {

class FlowLayout : public QLayout {
 public:
  // `margin` on all four sides; `h_spacing` between neighbours in a row,
  // `v_spacing` between rows.
  FlowLayout(QWidget* parent, int margin, int h_spacing, int v_spacing);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  // Null outside 0 .. count() - 1.
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override;
  // The widest and the tallest minimum of all items, hidden ones too, plus
  // the margins; (-1, -1) plus the margins without items.
  QSize minimumSize() const override;

 private:
  // Places the items in `rect` when `apply`; returns the height used.
  int do_layout(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int h_spacing_;
  int v_spacing_;
};

}  // namespace kiv_app
