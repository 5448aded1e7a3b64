// The painted row of small segments at the right of the main window's status
// bar, about the current tab: read-only state, large-file mode, branch, caret
// line and column, words, PDF page, image size, encoding, line ending and
// format, in that order and flush with the right edge. It has no children
// and caches nothing: the segments are rebuilt from the state below for
// every paint, size hint and hit test. The main window sets the state; a
// click on the encoding segment, when enabled, asks it for the encodings.
//
//   status->setLineCol(12, 4);   // "Ln 12, Col 4"
//   status->setEncodingInteractive(true);
//   connect(status, &EditorStatusBar::encodingClicked, window, &MainWindow::offer_encodings);
#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

namespace kiv_app {

class EditorStatusBar : public QWidget {
  Q_OBJECT

 public:
  // Room in a segment, px: kPadding before and after the text, a dot of
  // kDotSize with the space after it, the padlock's and the icon's columns,
  // and the icon's side.
  static constexpr int kPadding = 9;
  static constexpr int kDotSize = 6;
  static constexpr int kDotColumn = 11;
  static constexpr int kLockColumn = 16;
  static constexpr int kIconColumn = 18;
  static constexpr int kIconSize = 13;

  // One segment as painted; bg and dot are invalid when absent.
  struct Seg {
    QString text;
    QColor fg;
    QColor bg;
    QColor dot;
    bool lock = false;
    QString icon;  // SVG elements of a line icon, empty for none
    bool is_encoding = false;
  };

  explicit EditorStatusBar(QWidget* parent = nullptr);

  // Each setter stores its value and schedules a new layout and a repaint.
  void setFormat(const QString& text);  // empty: no segment
  void setEol(const QString& text);
  void setEncoding(const QString& text);
  // An empty mode text shows as "LargeText".
  void setLargeText(bool on, const QString& mode_text);
  // A non-empty reason while read-only becomes the bar's tooltip.
  void setReadOnly(bool on, const QString& reason);
  void setLineCol(int line, int column);  // 1-based
  void clearLineCol();
  void setWords(int words);
  void clearWords();
  void setPageInfo(int page, int page_count);
  void clearPageInfo();
  void setImageInfo(const QSize& own_size, const QSize& shown_size);
  void clearImageInfo();
  // An empty name removes the segment.
  void setBranch(const QString& name);
  void clearBranch();
  // Removes every segment and the tooltip, and makes encoding clicks inert.
  void clear();
  // Only stored: whether the encoding segment answers clicks and tooltips.
  void setEncodingInteractive(bool on);

  // The segments of the current state in the current theme, left to right.
  QList<Seg> build_segments() const;
  // The width of `segment` in the bar's font.
  int segment_width(const Seg& segment) const;
  // The rectangles of `segments`, one block flush with the right edge, each
  // of the bar's full height.
  QList<QRect> layout_segments(const QList<Seg>& segments) const;
  // The encoding segment's rectangle, invalid when there is none.
  QRect encodingSegmentRect() const;

  // The sum of the segment widths by the theme's status-bar height.
  QSize sizeHint() const override;

 signals:
  // A left press on the encoding segment while it is interactive, at the
  // press position in global coordinates.
  void encodingClicked(QPoint global_pos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void changed();

  QString format_text;
  QString eol_text;
  QString encoding_text;
  QString mode_text;
  QString read_only_reason;
  bool large_text = false;
  bool read_only = false;
  std::optional<std::pair<int, int>> line_col;
  std::optional<int> words;
  std::optional<std::pair<int, int>> page;
  std::optional<std::pair<QSize, QSize>> image_sizes;  // own size, shown size
  std::optional<QString> branch;
  bool encoding_interactive = false;
};

}  // namespace kiv_app
