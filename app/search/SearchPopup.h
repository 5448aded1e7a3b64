// What the search panel's popup lists (history, file-set filter) share:
// their list widget and how they open under their anchor.
//
//   list_ = search_popup::make_list(QStringLiteral("historyMenuList"), this);
//   search_popup::show_under(*this, *list_, *anchor, kMaxListHeight, kMinWidth);
//
// GUI thread only.
#pragma once

#include <QString>

class QListWidget;
class QWidget;

namespace kiv_app::search_popup {

// A list named `name` that never takes the focus, without a frame or a
// horizontal scroll bar.
QListWidget* make_list(const QString& name, QWidget* parent);

// Gives `list` the height of its rows, at most `max_list_height`, plus 2;
// gives `popup` the larger of the anchor's width and `min_width`; shows it
// with its top edge 2 pixels below the anchor's bottom edge, left-aligned.
void show_under(QWidget& popup, QListWidget& list, const QWidget& anchor, int max_list_height, int min_width);

}  // namespace kiv_app::search_popup
