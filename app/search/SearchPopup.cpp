/*
 * Builds the popups' list widget and, once the list is filled, sizes the popup around its rows and
 * opens it under the anchor.
 */
#include "app/search/SearchPopup.h"

#include <QListWidget>

#include <algorithm>

namespace kiv_app::search_popup {

QListWidget* make_list(const QString& name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setFocusPolicy(Qt::NoFocus);
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return list;
}

void show_under(QWidget& popup, QListWidget& list, const QWidget& anchor, int max_list_height, int min_width) {
  int rows_height = 0;
  for (int row = 0; row < list.count(); ++row) rows_height += list.sizeHintForRow(row);
  // With a limit of 318, rows totalling 280 give a height of 282, and rows totalling 560 give 320.
  list.setFixedHeight(std::min(rows_height, max_list_height) + 2);
  popup.setFixedWidth(std::max(anchor.width(), min_width));
  // The popup takes its height from the list fixed above.
  popup.adjustSize();
  popup.move(anchor.mapToGlobal(QPoint(0, anchor.height() + 2)));
  popup.show();
}

}  // namespace kiv_app::search_popup
