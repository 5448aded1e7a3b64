// Paints the rows of the find-in-files results from the result model's
// roles: a file header (chevron, file-type mark, name, folder, the count of
// matched lines) and a line row (line number, the text with its matches
// highlighted, a ×n badge when the line holds several), with a skeleton bar
// while a line's text is still loading. Colours are read from the theme at
// paint time, so a theme change needs only a repaint.
//
//   view->setItemDelegate(new SearchResultDelegate(view));
//   if (SearchResultDelegate::hits_chevron(view->visualRect(index), click)) model->toggle_collapsed(row);
//
// Painting reads only the row's own roles. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

namespace kiv_app {

class SearchResultDelegate : public QStyledItemDelegate {
 public:
  // Fixed per kind, so the view places rows without asking for content.
  static constexpr int kLineRowHeight = 22;
  static constexpr int kHeaderRowHeight = 26;
  // Where a line's text starts, from the row's left edge.
  static constexpr int kTextLeft = 30;

  explicit SearchResultDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The theme's monospace font at 12 pixels, the first installed family of
  // its list; the preview shows its text in it too.
  static QFont line_font();
  // "×n" for n of 2 and more, else empty.
  static QString count_badge(int count);
  // `point` lies in the row and in the band of its header chevron.
  static bool hits_chevron(const QRect& rect, const QPoint& point);
  // A rounded badge of `text` in `font` at 10 pixels, weight 600, ending one
  // pixel left of `right` and 16 pixels high around `centre_y`; returns its
  // left edge. The painter's state is left as it was.
  static int draw_badge(QPainter& painter, const QFont& font, const QString& text, int right, int centre_y,
                        const QColor& fill, const QColor& text_color);
  // The placeholder of an unloaded line in row `rect`: 6 pixels high at the
  // text's start, 45 to 84 percent of the free width depending on `row`.
  static QRectF skeleton_bar(const QRect& rect, int row);

 private:
  // The fonts rows are painted in. Kept between paints, so their resolved
  // font engines are reused; made again when the view's font or the
  // theme's monospace list changes.
  struct Fonts {
    QString mono;
    QFont view;
    QFont line;    // line_font()
    QFont badge;   // the view's at 10 pixels, weight 600
    QFont name;    // the view's at 13 pixels, weight 500
    QFont folder;  // the view's at 11 pixels
  };
  const Fonts& fonts_for(const QFont& view) const;

  void paint_line(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paint_header(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

  mutable std::optional<Fonts> fonts_;
};

}  // namespace kiv_app
