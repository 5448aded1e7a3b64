// The painted panel headed "DOCUMENT PROPERTIES" that the PDF toolbar opens
// under its engine label: the document's properties in three groups (the
// metadata, the pages and file, the engine) split by thin lines, only the
// rows that have a value.
//
//   popover->set_props(props);   // rows, height, repaint
//   popover->move(top_left);
//   popover->show();
//
// A frameless tool window of fixed width that never takes the focus; it
// closes on Escape anywhere and on a press outside it (PopupDismissal),
// saying `dismissed` first. GUI thread only.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "app/viewers/PdfDocProps.h"

namespace kiv_app {

class PopupDismissal;

class PdfPropsPopover : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 296;
  static constexpr int kTitleHeight = 30;  // rows start below it
  static constexpr int kRowHeight = 22;
  static constexpr int kSeparatorHeight = 11;
  static constexpr int kBottomPadding = 8;
  static constexpr int kEmptyHeight = 38;

  // One line of the panel: a value row, or a separator (label and value
  // empty) between two groups.
  struct Row {
    QString label;
    QString value;
    bool accent = false;  // the value in the accent colour
    bool separator = false;

    friend bool operator==(const Row&, const Row&) = default;
  };

  explicit PdfPropsPopover(QWidget* parent);

  // Rows, fixed height, repaint.
  void set_props(const PdfDocProps& props);
  // The rows of `props`: no separator at the top, at the end or for an
  // empty group.
  void rebuild(const PdfDocProps& props);
  int content_height() const;
  const QList<Row>& rows() const { return rows_; }
  // Whether the application-wide dismissal filter is installed.
  bool filtering() const;

 signals:
  void dismissed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<Row> rows_;
  PopupDismissal* dismissal_;
};

}  // namespace kiv_app
