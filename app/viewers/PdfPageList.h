// The column of pages on the left of the PDF tab: a "Pages" heading over
// one card per page, numbered under it. Cards are drawn, not rendered from
// the pages; the current page's card is selected, the cards of pages that
// hold search results are filled with the theme's match colour, and a click
// on a card asks for its page.
//
//   list->set_page_count(document.pageCount());
//   list->set_current_page(0);
//   list->set_match_pages({1, 4});
//   connect(list, &PdfPageList::pageActivated, tab, &Tab::jump_to);
//
// GUI thread only.
#pragma once

#include <QSet>
#include <QWidget>

class QLabel;
class QListWidget;

namespace kiv_app {

class PdfPageList : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 168;
  // The item data role of an item's match flag (bool).
  static constexpr int kMatchRole = Qt::UserRole + 1;

  explicit PdfPageList(QWidget* parent = nullptr);
  ~PdfPageList() override;

  // Items "1" ... "n", no marks.
  void set_page_count(int count);
  // Selects and centres the card of a 0-based page without a signal;
  // nothing for a page out of range.
  void set_current_page(int page);
  // Marks the cards of these 0-based pages, unmarks the others.
  void set_match_pages(const QSet<int>& pages);
  int page_count() const;
  void apply_theme();

  QListWidget* list() const { return list_; }

 signals:
  // A card was clicked (the keyboard only moves the selection).
  void pageActivated(int page);

 private:
  QLabel* head_;
  QListWidget* list_;
};

}  // namespace kiv_app
