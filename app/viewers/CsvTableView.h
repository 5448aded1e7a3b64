// The grid that shows a CsvModel: a painted scroll area (no item views, no
// widget per cell) that draws only the rows in sight under a sticky header
// row, with a row-number gutter, one colour per column, numeric columns
// right-aligned and one active cell that the mouse and the keys move. It is
// read-only. Column widths come from the header and the first 200 data
// rows and grow, never shrink, as rows with wider cells scroll into sight.
//
//   view->setModel(&model);            // borrowed; replaced, never edited
//   connect(view, &CsvTableView::activeCellChanged, ...);
//
// The vertical bar's value is the model row drawn first under the header
// (never the header itself), so its minimum is 1. Colours and the row
// height come from the current UI theme. GUI thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <string>
#include <vector>

namespace kiv_app {

class CsvModel;

class CsvTableView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Text inset of a cell on each side, px; a cell's text fits into
  // [x + kCellPadding, right - kCellPadding - 1].
  static constexpr int kCellPadding = 10;
  // A column is at least kMinColumnChars and at most kMaxColumnChars digit
  // advances wide, plus its padding.
  static constexpr int kMinColumnChars = 3;
  static constexpr int kMaxColumnChars = 60;
  // Data rows measured for the first widths.
  static constexpr int kMeasuredRows = 200;
  // The gutter holds the row numbers' digits plus this much, px; a number
  // ends kGutterNumberInset px before the gutter's right edge.
  static constexpr int kGutterExtra = 24;
  static constexpr int kGutterNumberInset = 14;
  static constexpr int kHeaderWeight = 600;

  explicit CsvTableView(QWidget* parent = nullptr);

  // Shows `model` (null for none) from its first data row, active cell on
  // it (row 0 without data rows), column 0. Emits nothing.
  void setModel(const CsvModel* model);
  // The model's background index added rows (or settled its header):
  // widths, gutter and bars follow; the active cell stays.
  void refresh_rows();

  // Font metrics, the widths from the sample rows and the gutter.
  void recompute_metrics();
  void update_scrollbars();
  // Widens the columns to the cells of the rows in sight; never narrows.
  void fit_columns_to_visible();

  int first_visible_row() const;
  // Rows that fit below the header, at least 1.
  int visible_row_count() const;

  // Moves the active cell, clamped to the rows and columns, and keeps it in
  // sight; emits activeCellChanged, also when the clamped cell is the one
  // already active (then nothing else happens).
  void set_active_cell(int row, int col);
  void ensure_active_visible();
  // Puts the active cell's text, line breaks kept, on the clipboard;
  // nothing when the row has no such cell.
  void copy_active_cell() const;

  const CsvModel* model() const { return model_; }
  int active_row() const { return active_row_; }
  int active_col() const { return active_col_; }
  const std::vector<int>& col_widths() const { return col_widths_; }
  const std::vector<int>& col_x() const { return col_x_; }
  int gutter_w() const { return gutter_w_; }
  int row_h() const { return row_h_; }
  int header_h() const { return header_h_; }
  int char_w() const { return char_w_; }

  // A cell as one line: its bytes as UTF-8, LF and CR as spaces.
  static QString shown_text(const std::string& cell);

 signals:
  // The active cell: model row (1 = first data row) and 0-based column.
  void activeCellChanged(int row, int col);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The gutter for the model's current row count.
  void update_gutter();
  // Grows column `i` to `need` px; true when it grew.
  bool widen(std::size_t i, int need);

  const CsvModel* model_ = nullptr;
  std::vector<int> col_widths_;  // one per column of the model
  std::vector<int> col_x_{0};    // left edges, then the total width
  int gutter_w_ = 32;
  int row_h_ = 22;
  int header_h_ = 22;  // always row_h_
  int char_w_ = 8;     // advance of '0', at least 1
  int active_row_ = 0;
  int active_col_ = 0;
  // Rows the last recompute_metrics measured, so that rows the background
  // index adds to a short sample are measured too.
  int measured_rows_ = 0;
};

}  // namespace kiv_app
