// The file row pinned over the top of the find-in-files results while that
// file's lines scroll past under it, with a short shadow below; the panel
// places, fills and hides it.
//
//   auto* header = new StickyFileHeader(delegate, tree->viewport());
//   header->set_index(model->index(model->row_of_file(file)));
//   header->setGeometry(0, 0, width, StickyFileHeader::row_height(*delegate, header->index()) + 4);
//
// It never takes a mouse event: clicks reach the list below it. GUI thread
// only.
#pragma once

#include <QPersistentModelIndex>
#include <QWidget>

namespace kiv_app {

class SearchResultDelegate;

class StickyFileHeader : public QWidget {
 public:
  // The shadow under the row, px.
  static constexpr int kShadowHeight = 4;

  // `delegate` outlives the header.
  StickyFileHeader(SearchResultDelegate* delegate, QWidget* parent);

  // The height the delegate gives `index` in a default style option.
  static int row_height(const SearchResultDelegate& delegate, const QModelIndex& index);

  // The file row shown; nothing is painted once it is no longer valid.
  void set_index(const QModelIndex& index) { index_ = index; }
  const QPersistentModelIndex& index() const { return index_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SearchResultDelegate* delegate_;
  QPersistentModelIndex index_;
};

}  // namespace kiv_app
