// The popup under the search panel's history button: a "RECENT SEARCHES"
// header with a Clear button, a row per remembered search (its query and the
// marks of its options) and a key hint. It shows what it is given and reports
// picks; the owner changes the history and fills the menu again.
//
//   menu->set_entries(SearchHistoryStore::instance().entries());
//   menu->popup_under(history_button);
//   connect(menu, &SearchHistoryMenu::chosen, panel, &Panel::run_again);
//
// Keys while open: Up and Down move (wrapping), Return or Enter picks,
// Delete asks for removal, Escape closes. GUI thread only.
#pragma once

#include <QFrame>
#include <QList>

#include <optional>

#include "app/search/SearchHistory.h"

class QListWidget;

namespace kiv_app {

class SearchHistoryMenu : public QFrame {
  Q_OBJECT

 public:
  // The longest query a row shows whole, in UTF-16 code units; a longer one
  // is cut there and ends in "…".
  static constexpr int kQueryChars = 60;
  // The list never grows taller than this (plus its 2-pixel frame allowance).
  static constexpr int kMaxListHeight = 318;
  static constexpr int kMinWidth = 300;

  explicit SearchHistoryMenu(QWidget* parent = nullptr);

  // Replaces the rows; the current row keeps its position, moved onto the
  // last row when the list got shorter.
  void set_entries(const QList<search_history::Entry>& entries);
  // Styles the menu from the current theme, sizes it to its rows (at least
  // as wide as `anchor`), shows it 2 pixels below `anchor` and focuses it.
  void popup_under(QWidget* anchor);

 signals:
  // The menu has already hidden itself.
  void chosen(const kiv_app::search_history::Entry& entry);
  // The menu stays open.
  void removeRequested(const kiv_app::search_history::Entry& entry);
  void clearRequested();
  // Hidden for whatever reason.
  void closed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The entry of the current row; nothing without one.
  std::optional<search_history::Entry> current_entry() const;
  void choose(int row);

  QListWidget* list_ = nullptr;
  QList<search_history::Entry> entries_;  // row i shows entry i
};

}  // namespace kiv_app
