/*
 * Arranges items in wrapping rows. A single routine both measures and places: heightForWidth runs
 * it without moving anything and setGeometry runs it with placement on, so the height promised to
 * the parent and the rows shown come from the same arithmetic.
 */
#include "app/search/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace kiv_app {

FlowLayout::FlowLayout(QWidget* parent, int margin, int h_spacing, int v_spacing)
    : QLayout(parent), h_spacing_(h_spacing), v_spacing_(v_spacing) {
  setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return int(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

// Hands ownership to the caller. The null returned once the list is empty is what ends the
// destructor's loop.
QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

// The height of 0 does no harm, as do_layout does not read it.
int FlowLayout::heightForWidth(int width) const { return do_layout(QRect(0, 0, width, 0), false); }

void FlowLayout::setGeometry(const QRect& rect) {
  // The base class stores the rectangle that geometry() returns.
  QLayout::setGeometry(rect);
  do_layout(rect, true);
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

QSize FlowLayout::minimumSize() const {
  QSize size(-1, -1);
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int FlowLayout::do_layout(const QRect& rect, bool apply) const {
  const QMargins margins = contentsMargins();
  const int x0 = rect.left() + margins.left();
  // Built from left and width because QRect::right() is one less than their sum.
  const int limit = rect.left() + rect.width() - margins.right();
  int x = x0;
  int y = rect.top() + margins.top();
  int row_height = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    int next = x + hint.width();
    // The first item of a row stays there, however wide it is.
    if (x > x0 && next > limit) {
      x = x0;
      next = x0 + hint.width();
      // For a width of 100, no margins, gaps of 4 and three items of 40 by 10, the third would end
      // at 128, so it moves to y 14 and the total height is 24.
      y += row_height + v_spacing_;
      row_height = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x = next + h_spacing_;
    row_height = std::max(row_height, hint.height());
  }
  // Taking off the top makes the result a height, independent of where the rectangle lies.
  return y + row_height + margins.bottom() - rect.top();
}

}  // namespace kiv_app
