// The table view's painting, in layers: the data rows, the gutter over
// them, the header over them, then the corner; what scrolled under the
// gutter or the header is painted over.
#include <QPainter>
#include <QScrollBar>

#include "app/theme/ThemeManager.h"
#include "app/viewers/CsvModel.h"
#include "app/viewers/CsvTableView.h"

namespace kiv_app {

// The event's region is not read: each call goes through all the layers for the whole viewport, so
// the scroll bars' values, the widths and the active cell are the only position state it depends
// on.
void CsvTableView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const int width = viewport()->width();
  const int height = viewport()->height();
  painter.fillRect(viewport()->rect(), tokens.bg);
  if (!model_ || model_->column_count() == 0 || col_widths_.empty()) return;

  // Turns a column's left edge in col_x_ into a viewport x. With a 32 px gutter and the bar at
  // 100, xo is -68, so a column at 150 is drawn from x 82.
  const int xo = gutter_w_ - horizontalScrollBar()->value();
  const int first = first_visible_row();
  const int visible = visible_row_count();
  // The smaller count keeps the indexes into col_x_ and col_widths_ in range when the model
  // reports more columns than have widths.
  const int columns = std::min(model_->column_count(), static_cast<int>(col_widths_.size()));
  // A column in sight: its right edge past the gutter and its left edge
  // inside the viewport.
  const auto in_sight = [&](int c, int& x, int& right) {
    x = col_x_[static_cast<std::size_t>(c)] + xo;
    right = x + col_widths_[static_cast<std::size_t>(c)];
    // A right edge equal to gutter_w_ still counts, because the separator drawn at that x lies one
    // pixel past the gutter's fill and stays visible.
    return right >= gutter_w_ && x <= width;
  };
  const auto text_rect = [&](int x, int right, int y, int h) {
    // A 90 px column at x 82 has right 172; its rectangle starts at 92 and is 70 wide, so its last
    // pixel is 161, which is right - kCellPadding - 1.
    return QRect(x + kCellPadding, y, right - kCellPadding - x - kCellPadding, h);
  };

  std::vector<bool> numeric(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) numeric[static_cast<std::size_t>(c)] = model_->column_is_numeric(c);

  // k runs up to and including visible, one row more than fits, so that a row cut off by the
  // bottom edge is drawn too.
  for (int k = 0; first + k < model_->row_count() && k <= visible; ++k) {
    const int row = first + k;
    const int y = header_h_ + k * row_h_;
    if (row == active_row_) painter.fillRect(0, y, width, row_h_, tokens.activeLine);
    const std::vector<std::string> cells = model_->row_cells(row, CsvModel::kShownRowBytes);
    for (int c = 0; c < columns; ++c) {
      int x = 0;
      int right = 0;
      if (!in_sight(c, x, right)) continue;
      // A row with fewer cells than the table has columns gives empty text here, but its
      // separators are still drawn.
      const QString text =
          static_cast<std::size_t>(c) < cells.size() ? shown_text(cells[static_cast<std::size_t>(c)]) : QString();
      painter.setPen(tokens.rainbow[static_cast<std::size_t>(c) % tokens.rainbow.size()]);
      const Qt::Alignment align = numeric[static_cast<std::size_t>(c)] ? Qt::AlignRight : Qt::AlignLeft;
      painter.drawText(text_rect(x, right, y, row_h_), int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
      // Compares with the model's count, not with columns, so only the model's true last column
      // goes without a separator.
      if (c + 1 < model_->column_count()) {
        painter.setPen(tokens.border);
        painter.drawLine(right, y, right, y + row_h_);
      }
    }
    if (row == active_row_ && active_col_ < columns) {
      const int left = col_x_[static_cast<std::size_t>(active_col_)] + xo;
      painter.fillRect(left, y + 3, 2, row_h_ - 6, tokens.accent);
    }
  }

  // Starts below the header but takes the full viewport height; the excess falls outside the
  // viewport, and the strip below the last row is covered as well.
  painter.fillRect(0, header_h_, gutter_w_, height, tokens.bg);
  for (int k = 0; first + k < model_->row_count() && k <= visible; ++k) {
    const int row = first + k;
    const int y = header_h_ + k * row_h_;
    if (row == active_row_) {
      painter.fillRect(0, y, gutter_w_, row_h_, tokens.activeLine);
      painter.setPen(tokens.text);
    } else {
      painter.setPen(tokens.gutter);
    }
    painter.drawText(QRect(0, y, gutter_w_ - kGutterNumberInset, row_h_),
                     int(Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine), QString::number(row));
  }
  painter.setPen(tokens.border);
  painter.drawLine(gutter_w_ - 1, 0, gutter_w_ - 1, height);

  painter.fillRect(0, 0, width, header_h_, tokens.chrome2);
  QFont bold = font();
  bold.setWeight(QFont::Weight(kHeaderWeight));
  painter.setFont(bold);
  const std::vector<std::string> header = model_->row_cells(0, CsvModel::kShownRowBytes);
  for (int c = 0; c < columns; ++c) {
    int x = 0;
    int right = 0;
    if (!in_sight(c, x, right)) continue;
    // The two branches differ in value category, so the result is a temporary string, and binding
    // it to the reference keeps it alive for this pass of the loop.
    const std::string& cell = static_cast<std::size_t>(c) < header.size() ? header[static_cast<std::size_t>(c)]
                                                                          : std::string();
    painter.setPen(tokens.textDim);
    painter.drawText(text_rect(x, right, 0, header_h_), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                     QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())));
    if (c + 1 < model_->column_count()) {
      painter.setPen(tokens.border);
      painter.drawLine(right, 0, right, header_h_);
    }
  }
  painter.setFont(font());

  // Header cells scrolled to the left have just been drawn across the gutter's width, so the
  // corner is filled again. That also removes the top of the gutter's border, which the last line
  // draws anew.
  painter.fillRect(0, 0, gutter_w_, header_h_, tokens.chrome2);
  painter.setPen(tokens.borderStrong);
  painter.drawLine(0, header_h_ - 1, width, header_h_ - 1);
  painter.setPen(tokens.border);
  painter.drawLine(gutter_w_ - 1, 0, gutter_w_ - 1, header_h_);
}

}  // namespace kiv_app
