// The popup under the search panel's filter field: the typed pattern as an
// "Include …"/"Exclude …" row, then the file sets in four groups
// (Languages, Purpose, Yours, Project) narrowed to those whose title or id
// holds the typed text. A set row is marked "+ " when the filter includes
// the set and "! " when it excludes it. Clicks are reported; the owner
// changes its filter and hands it back with set_filter.
//
//   menu->set_key_target(filter_edit);   // typing goes on in the field
//   menu->set_groups(groups);
//   menu->set_text(filter_edit->text());
//   menu->popup_under(filter_edit);
//   connect(menu, &SearchFilterMenu::setClicked, panel, &Panel::toggle_set);
//
// The menu never takes the focus: every key but Escape goes to the key
// target. Its frame keeps the colours of the theme it was made in; the set
// rows take the current theme whenever they are drawn. GUI thread only.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

#include "app/search/SearchFilterRecords.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace kiv_app {

class SearchFilterMenu : public QFrame {
  Q_OBJECT

 public:
  // The longest pattern text a set row shows whole, in UTF-16 code units; a
  // longer one is cut there and ends in "…".
  static constexpr int kPatternChars = 36;
  // The list never grows taller than this (plus its 2-pixel allowance).
  static constexpr int kMaxListHeight = 278;
  static constexpr int kMinWidth = 260;

  explicit SearchFilterMenu(QWidget* parent = nullptr);

  // The widget that gets the keys typed while the menu is open.
  void set_key_target(QWidget* target) { key_target_ = target; }

  // Each stores its value. Groups and text rebuild the rows; the filter only
  // redraws the marks, so the rows, the scroll position and the hover stay.
  void set_groups(const FilterSetGroups& groups);
  void set_filter(const SearchFilter& filter);
  void set_text(const QString& text);

  void rebuild();
  void refresh_rows();
  // The rich text of one set row in the current theme's colours.
  QString row_html(const FilterSetItem& item) const;

  // Sizes the menu to its rows (at least as wide as `anchor`) and shows it
  // 2 pixels below `anchor`; the focus stays where it is.
  void popup_under(QWidget* anchor);
  // setClicked for a set row, patternClicked for any row without an id.
  void on_item_clicked(QListWidgetItem* item);

 signals:
  // A set row was clicked; `name` is the set's id. The menu stays open.
  void setClicked(const QString& name);
  // The pattern row was clicked. The menu stays open.
  void patternClicked();
  void closed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void add_group(const QString& title, const QList<FilterSetItem>& sets, const QString& body);
  // Hands `event` to the key target; without one it is dropped.
  void forward(QEvent* event);

  QListWidget* list_ = nullptr;
  QLabel* hint_ = nullptr;
  FilterSetGroups groups_;
  SearchFilter filter_;
  QString text_;
  QPointer<QWidget> key_target_;
};

}  // namespace kiv_app
