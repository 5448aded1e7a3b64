// The scrolling, painted surface of a diff tab: the rows of a DiffModel in
// two columns, old side left and new side right, each row a fixed-height
// line with its number, sign, intra-line highlights and text, and before
// each hunk's first row a band with its ranges, context and the buttons of
// its actions. The body acts on nothing itself: a button or a menu entry
// calls hunk_action, which its tab binds. While `blocked` (the file has
// unsaved edits) the buttons and entries are disabled and each band shows
// `blocked_message` in a warning pill.
//
//   auto* body = new DiffBody(&tab_model, tab);
//   body->hunk_action = [this](int op, int hunk) { ... };
//   body->rebuild_layout();
//   body->update_scrollbars();
//
// GUI thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QList>
#include <QStaticText>
#include <QTextLayout>
#include <QRect>
#include <QString>
#include <cstdint>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "app/theme/ThemeTokens.h"
#include "app/vcs/DiffModel.h"

class QFontMetrics;

namespace kiv_app {

class DiffBody : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // One entry of the vertical layout.
  struct Item {
    static constexpr std::int32_t kRow = 0;
    static constexpr std::int32_t kBand = 1;
    std::int32_t kind = kRow;
    std::int32_t index = 0;  // a row's index in the model, a band's hunk

    friend bool operator==(const Item&, const Item&) = default;
  };
  // A band button as last painted, in viewport coordinates.
  struct ChipHit {
    QRect rect;
    std::int32_t op = 0;
    std::int32_t hunk = 0;
  };

  // Hunk actions.
  static constexpr int kStage = 0;
  static constexpr int kUnstage = 1;
  static constexpr int kDiscard = 2;
  // A band's height; rows are the theme's rowH high.
  static constexpr int kBandHeight = 27;

  // `model` is the tab's and outlives the body.
  DiffBody(const DiffModel* model, QWidget* parent);

  // Called with (op, hunk) for a button press or a menu entry; set by the tab.
  std::function<void(int op, int hunk)> hunk_action;
  bool blocked = false;
  QString blocked_message;

  // row_hunk and items from the model: each row's hunk (the first whose new
  // range holds its new line, or for a row without one whose old range
  // holds its old line; -1 for none), and a band before a row whose hunk
  // differs from the last band's.
  void rebuild_layout();
  // The vertical range: every item's height less the viewport's.
  void update_scrollbars();

  const QList<Item>& items() const { return items_; }
  const QList<int>& row_hunk() const { return row_hunk_; }
  const QList<ChipHit>& hits() const { return hits_; }
  int hover_hunk() const { return hover_hunk_; }
  int hover_op() const { return hover_op_; }
  // The height of all items, px.
  int content_height() const;

  // A hunk header as a band shows it: the range label up to and with its
  // second "@@", trimmed, and the rest, trimmed, as the context label; with
  // one "@@" only the trimmed header; with none the header as it is.
  struct HeaderLabels {
    QString range;
    QString context;

    friend bool operator==(const HeaderLabels&, const HeaderLabels&) = default;
  };
  static HeaderLabels split_header(const QString& header);

  // The band of hunk `hunk` at `y` across `width`; its buttons join hits.
  void paint_band(QPainter& painter, const ThemeTokens& tokens, int hunk, int y, int width);
  // One side of row `index` between x0 and x1 (`left`: the old side), in
  // the row font `metrics` measures.
  void paint_side(QPainter& painter, const QFontMetrics& metrics, const ThemeTokens& tokens, int index, bool left,
                  int x0, int x1, int y, int height) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void paint_empty_state(QPainter& painter, const ThemeTokens& tokens);
  // The first hit holding `point`; null for none.
  const ChipHit* hit_at(const QPoint& point) const;
  // The hunk of the item at viewport height `y`; -1 for none.
  int hunk_at(int y) const;

  // A row's text laid out once in the row font: its width and its
  // highlights' left offsets and widths, px.
  struct RowText {
    std::unique_ptr<QTextLayout> layout;
    int width = 0;
    QList<std::pair<int, int>> highlights;
  };
  const RowText& row_text(int index) const;
  // `number` right-aligned at `right` from the prepared digits.
  void paint_number(QPainter& painter, int number, int right, int top) const;
  // The row and highlight fills of `tokens`.
  void prepare_fills(const ThemeTokens& tokens);
  // The digits and signs in `font`, and no row laid out yet.
  void prepare_texts(const QFont& font);

  const DiffModel* model_;
  // Laid out once and drawn from here: a viewport holds a hundred texts.
  // Rows go with the model and the width they were cut for.
  mutable std::unordered_map<int, RowText> row_texts_;
  QFont row_font_;
  bool row_font_prepared_ = false;
  std::array<QStaticText, 10> digits_;
  struct Fills {
    std::array<QRgb, 5> key{};  // the tokens they were made from
    QColor added, removed, filler, added_span, removed_span;
  } fills_;
  QStaticText minus_sign_;
  QStaticText plus_sign_;
  QList<Item> items_;
  QList<int> row_hunk_;
  QList<ChipHit> hits_;
  int hover_hunk_ = -1;
  int hover_op_ = -1;
};

}  // namespace kiv_app
