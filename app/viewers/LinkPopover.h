// The card the rich-text tab shows under its link button while the caret
// stands in a link: the address in an editable field, and three rows, open,
// copy and break. It only reports the choice; the tab acts on it.
//
//   popover->set_url(href);
//   popover->move(button->mapToGlobal(QPoint(0, button->height() + 4)));
//   popover->show();
//
// A frameless tool window that takes the focus (the field is for typing). A
// choice, Return in the field and Escape emit their signal, then
// `dismissed`, and close it; so do Escape anywhere and a press outside it
// (PopupDismissal), minus the choice. Geometry in widget pixels. GUI thread
// only.
#pragma once

#include <QIcon>
#include <QRect>
#include <QString>
#include <QWidget>

class QAction;
class QLineEdit;

namespace kiv_app {

class PopupDismissal;

class LinkPopover : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 264;
  static constexpr int kTotalHeight = 143;
  static constexpr int kRowsTop = 43;
  static constexpr int kRowHeight = 27;
  static constexpr int kDividerY = 102;
  static constexpr int kBreakTop = 108;
  // The rows, as `hover` counts them.
  enum Row { NoRow = -1, OpenRow = 0, CopyRow = 1, BreakRow = 2 };

  explicit LinkPopover(QWidget* parent = nullptr);

  void set_url(const QString& url);
  // The field's text without surrounding white space.
  QString current_url() const;
  // Restyles the field and the icons from the theme; runs on every change.
  void apply_theme();

  // The open (0) and copy (1) rows, and the break row below the divider.
  static QRect action_rect(int row) { return {0, kRowsTop + kRowHeight * row, kWidth, kRowHeight}; }
  static QRect break_rect() { return {0, kBreakTop, kWidth, kRowHeight}; }

  QLineEdit* edit() const { return edit_; }
  QAction* lead_action() const { return lead_action_; }
  int hover() const { return hover_; }
  // Whether the application-wide Escape and outside-press filter is on.
  bool filtering() const;

 signals:
  void urlEntered(const QString& href);
  void openRequested(const QString& href);
  void copyRequested(const QString& href);
  void breakRequested();
  void dismissed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  static int row_at(const QPoint& point);
  void finish();

  QLineEdit* edit_;
  QAction* lead_action_;
  PopupDismissal* dismissal_;
  // The rows' icons in the theme's colours, made by apply_theme: each is an
  // SVG parsed and rendered, too much for every paint.
  QIcon open_icon_;
  QIcon copy_icon_;
  QIcon break_icon_;
  int hover_ = NoRow;
};

}  // namespace kiv_app
