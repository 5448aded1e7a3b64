/*
 * Handles the table widget's geometry, scrolling, active cell and input. Measuring gives column
 * widths and left edges, from which the scroll ranges follow; rows coming into view may then widen
 * columns further. The vertical scroll value is a row number, the horizontal one is in pixels.
 * Keys and clicks end in set_active_cell, which clamps the target, scrolls to it and emits the
 * change. col_x_ is derived from col_widths_, so a change of widths must be followed by new
 * offsets.
 */
#include "app/viewers/CsvTableView.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "app/theme/ThemeManager.h"
#include "app/viewers/CsvLayout.h"
#include "app/viewers/CsvModel.h"
#include "editor/util/DecimalDigits.h"

namespace kiv_app {

namespace {

constexpr int kFontPoints = 11;

// The first of the preferred families the system really has, else the
// platform's fixed-width face: for a family it lacks, Qt answers with
// whatever it matches, often a proportional one.
QFont table_font() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (const char* family : {"Menlo", "Consolas"}) {
    QFont candidate(QString::fromLatin1(family));
    if (QFontInfo(candidate).exactMatch()) {
      font = candidate;
      break;
    }
  }
  font.setFixedPitch(true);
  font.setPointSize(kFontPoints);
  return font;
}

}  // namespace

CsvTableView::CsvTableView(QWidget* parent) : QAbstractScrollArea(parent) {
  const QFont font = table_font();
  setFont(font);
  viewport()->setFont(font);
  setFocusPolicy(Qt::StrongFocus);
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
    // The row height depends on a theme token, so a theme change needs new metrics and not just a
    // repaint.
    recompute_metrics();
    viewport()->update();
  });
  // Rows scrolled into view may lie outside the measured sample and hold wider cells.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fit_columns_to_visible(); });
}

QString CsvTableView::shown_text(const std::string& cell) {
  QString text = QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
  // Line breaks inside quoted cells become blanks, so a cell is measured as a single line. CR LF
  // gives two blanks.
  text.replace(u'\n', u' ');
  text.replace(u'\r', u' ');
  return text;
}

void CsvTableView::setModel(const CsvModel* model) {
  model_ = model;
  active_row_ = model_ && model_->row_count() > 1 ? 1 : 0;
  active_col_ = 0;
  // Metrics come before the scroll bars: a new range can clamp the scroll value, whose signal runs
  // fit_columns_to_visible, and that needs this model's widths.
  recompute_metrics();
  update_scrollbars();
  fit_columns_to_visible();
  viewport()->update();
}

void CsvTableView::refresh_rows() {
  if (!model_) return;
  // Until a data row exists the active cell sits on the header. When the first data rows arrive it
  // moves to row 1, but only if none had been measured before.
  if (active_row_ == 0 && model_->row_count() > 1 && measured_rows_ <= 1) active_row_ = 1;
  // Measures again while the sample is still filling or when the column count has changed. After
  // that, a growing table only needs a gutter for its longer row numbers, which keeps later
  // batches cheap.
  if (measured_rows_ < std::min(model_->row_count(), kMeasuredRows + 1) ||
      col_widths_.size() != static_cast<std::size_t>(model_->column_count()))
    recompute_metrics();
  else
    update_gutter();
  update_scrollbars();
  fit_columns_to_visible();
  viewport()->update();
}

void CsvTableView::recompute_metrics() {
  const QFontMetrics metrics(font());
  // At least 1, because widths are divided by it below.
  char_w_ = std::max(1, metrics.horizontalAdvance(u'0'));
  row_h_ = header_h_ = std::max(metrics.height() + 4, ThemeManager::instance().tokens().rowH);
  measured_rows_ = model_ ? std::min(model_->row_count(), kMeasuredRows + 1) : 0;
  if (!model_ || model_->column_count() == 0) {
    col_widths_.clear();
    // A single offset means no columns, so csv_column_at_x answers -1 for every point.
    col_x_ = {0};
    gutter_w_ = char_w_ + kGutterExtra;
    return;
  }
  QFont bold = font();
  bold.setWeight(QFont::Weight(kHeaderWeight));
  const QFontMetrics bold_metrics(bold);
  const auto columns = static_cast<std::size_t>(model_->column_count());
  std::vector<int> widest(columns, 0);
  const auto measure = [&](int row, const QFontMetrics& with) {
    const std::vector<std::string> cells = model_->row_cells(row, CsvModel::kShownRowBytes);
    for (std::size_t i = 0; i < std::min(cells.size(), columns); ++i)
      widest[i] = std::max(widest[i], with.horizontalAdvance(shown_text(cells[i])));
  };
  // The header is measured in its own heavier weight, since its text can be wider than the same
  // text in the normal font.
  measure(0, bold_metrics);
  for (int row = 1; row < measured_rows_; ++row) measure(row, metrics);
  std::vector<int> chars;
  chars.reserve(columns);
  // Rounds up to whole characters so that the text fits: 50 px at 8 px a character gives 57 / 8 =
  // 7 characters, 56 px.
  for (const int width : widest) chars.push_back((width + char_w_ - 1) / char_w_);
  col_widths_ = csv_column_widths(chars, char_w_, kCellPadding, kMinColumnChars, kMaxColumnChars);
  col_x_ = csv_column_x_offsets(col_widths_);
  update_gutter();
}

void CsvTableView::update_gutter() {
  const int rows = std::max(1, model_ ? model_->row_count() : 0);
  gutter_w_ = editor::decimal_digits(static_cast<std::uint64_t>(rows)) * char_w_ + kGutterExtra;
}

void CsvTableView::update_scrollbars() {
  const int rows = std::max(1, model_ ? model_->row_count() : 0);
  const int visible = visible_row_count();
  // The minimum is 1 because row 0 is the header and does not scroll. With 100 rows and 20 visible
  // the maximum is 80, which shows rows 80 to 99.
  verticalScrollBar()->setRange(1, std::max(1, rows - visible));
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setSingleStep(1);
  const int content = col_x_.empty() ? 0 : col_x_.back();
  const int available = viewport()->width() - gutter_w_;
  // Only the part of the columns that does not fit beside the gutter can be scrolled: 500 px of
  // content in 300 px gives 0 to 200.
  horizontalScrollBar()->setRange(0, std::max(0, content - available));
  horizontalScrollBar()->setPageStep(std::max(1, available));
  horizontalScrollBar()->setSingleStep(char_w_);
}

bool CsvTableView::widen(std::size_t i, int need) {
  // Columns only grow here, so they do not jump back and forth while the user scrolls.
  if (col_widths_[i] >= need) return false;
  col_widths_[i] = need;
  return true;
}

void CsvTableView::fit_columns_to_visible() {
  if (!model_ || model_->column_count() == 0 || col_widths_.empty()) return;
  const QFontMetrics metrics(font());
  const std::size_t columns = std::min(col_widths_.size(), static_cast<std::size_t>(model_->column_count()));
  const int first = first_visible_row();
  // The sum is taken in 64 bits, as a row number near the int limit would overflow. The two extra
  // rows cover one cut off at the bottom edge and one beyond it.
  const int end = static_cast<int>(std::min<qint64>(model_->row_count(), qint64(first) + visible_row_count() + 2));
  bool grew = false;
  for (int row = first; row < end; ++row) {
    const std::vector<std::string> cells = model_->row_cells(row, CsvModel::kShownRowBytes);
    for (std::size_t i = 0; i < std::min(cells.size(), columns); ++i) {
      const int need =
          std::min(kMaxColumnChars * char_w_, metrics.horizontalAdvance(shown_text(cells[i]))) + 2 * kCellPadding;
      // widen must stand first: with grew on the left, the || would skip the call after the first
      // column that grew.
      grew = widen(i, need) || grew;
    }
  }
  if (!grew) return;
  col_x_ = csv_column_x_offsets(col_widths_);
  update_scrollbars();
  viewport()->update();
}

int CsvTableView::first_visible_row() const { return verticalScrollBar()->value(); }

int CsvTableView::visible_row_count() const {
  // At least one row, so that page steps and page keys still move in a viewport lower than the
  // header.
  return std::max(1, (viewport()->height() - header_h_) / std::max(1, row_h_));
}

void CsvTableView::set_active_cell(int row, int col) {
  if (!model_ || model_->row_count() == 0) return;
  // The header can be active only while it is the sole row.
  const int lower = model_->row_count() > 1 ? 1 : 0;
  // Callers may pass targets out of range and rely on this clamp: Up from row 1 asks for row 0 and
  // stays on 1.
  row = std::clamp(row, lower, model_->row_count() - 1);
  col = std::clamp(col, 0, std::max(model_->column_count(), 1) - 1);
  if (row == active_row_ && col == active_col_) {
    // Choosing the same cell again still notifies listeners, but needs no scrolling or repaint.
    emit activeCellChanged(active_row_, active_col_);
    return;
  }
  active_row_ = row;
  active_col_ = col;
  ensure_active_visible();
  emit activeCellChanged(active_row_, active_col_);
  viewport()->update();
}

void CsvTableView::ensure_active_visible() {
  const int first = first_visible_row();
  const int visible = visible_row_count();
  if (active_row_ < first)
    verticalScrollBar()->setValue(active_row_);
  else if (active_row_ >= first + visible)
    verticalScrollBar()->setValue(active_row_ - visible + 1);
  // col_x_ has one entry more than there are columns, so this stops before reading a width that
  // does not exist, as in a table without columns.
  if (active_col_ >= static_cast<int>(col_x_.size()) - 1) return;
  const int left = col_x_[static_cast<std::size_t>(active_col_)];
  const int width = col_widths_[static_cast<std::size_t>(active_col_)];
  const int available = viewport()->width() - gutter_w_;
  const int h = horizontalScrollBar()->value();
  if (left < h)
    horizontalScrollBar()->setValue(left);
  else if (h + available < left + width)
    horizontalScrollBar()->setValue(left + width - available);
}

void CsvTableView::copy_active_cell() const {
  if (!model_) return;
  // Reads the row without the display limit and skips shown_text, so the copy holds the full cell
  // with its line breaks.
  const std::vector<std::string> cells = model_->row_cells(active_row_);
  // Rows may have fewer cells than the header; the clipboard is then left as it was.
  if (static_cast<std::size_t>(active_col_) >= cells.size()) return;
  const std::string& cell = cells[static_cast<std::size_t>(active_col_)];
  QGuiApplication::clipboard()->setText(QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())));
}

void CsvTableView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (!model_) return;
  const QPoint at = event->position().toPoint();
  const int row = csv_row_at_y(at.y(), header_h_, row_h_, first_visible_row());
  // Converts from viewport to content coordinates, in which column 0 starts at 0: the scrolled
  // distance is added and the gutter taken off.
  const int col = csv_column_at_x(col_x_, horizontalScrollBar()->value() + at.x() - gutter_w_);
  // A click on the header gives row -1 and is ignored. One below the last row gives a number past
  // the end, which set_active_cell clamps to the last row.
  if (row >= 1 && col >= 0) set_active_cell(row, col);
}

void CsvTableView::keyPressEvent(QKeyEvent* event) {
  if (!model_) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    copy_active_cell();
    event->accept();
    return;
  }
  const int row = active_row_;
  const int col = active_col_;
  const int page = visible_row_count();
  switch (event->key()) {
    case Qt::Key_Home:
      set_active_cell(row, 0);
      break;
    case Qt::Key_End:
      // Without columns this asks for -1, which is clamped to 0.
      set_active_cell(row, model_->column_count() - 1);
      break;
    case Qt::Key_Left:
      set_active_cell(row, col - 1);
      break;
    case Qt::Key_Right:
      set_active_cell(row, col + 1);
      break;
    case Qt::Key_Up:
      set_active_cell(row - 1, col);
      break;
    case Qt::Key_Down:
      set_active_cell(row + 1, col);
      break;
    case Qt::Key_PageUp:
      set_active_cell(row - page, col);
      break;
    case Qt::Key_PageDown:
      // Adds in 64 bits to avoid overflow. The bound is one past the last row, and set_active_cell
      // brings it back to the last.
      set_active_cell(static_cast<int>(std::min<qint64>(qint64(row) + page, model_->row_count())), col);
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      // Returns before the accept below, leaving the base class to decide about keys not handled
      // here.
      return;
  }
  event->accept();
}

void CsvTableView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The new size changes both the page step and the ranges, and a taller viewport may reveal rows
  // that have not been fitted yet.
  update_scrollbars();
  fit_columns_to_visible();
}

}  // namespace kiv_app
