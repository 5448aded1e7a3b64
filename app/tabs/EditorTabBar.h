// The tab bar of the document tabs. It paints every tab itself: the file's
// coloured mark, the title, a close cross on the current tab and a round mark
// on tabs with unsaved changes, with a thin accent bar on the current tab.
// A double click on empty space asks for a new tab.
//
// What it reads from each tab, set by the main window: the text is the
// display name with one trailing "*" while dirty, the data is a bool (true
// while dirty), and the tool tip is the file's path (empty without a file).
// Closing goes through QTabBar::tabCloseRequested; only the current tab's
// cross emits it.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QTabBar>

namespace kiv_app {

class EditorTabBar : public QTabBar {
  Q_OBJECT

 public:
  // Fixed geometry of a tab, px: the room around the title (mark and close
  // button included), the clamp of a tab's width, where the mark's column
  // and the title start, the side of the close button and how far it sits
  // inside the tab's right edge.
  static constexpr int kTabPadding = 57;
  static constexpr int kMinTabWidth = 60;
  static constexpr int kMaxTabWidth = 200;
  static constexpr int kMarkInset = 12;
  static constexpr int kTitleInset = 31;
  static constexpr int kCloseSide = 14;
  static constexpr int kCloseInset = 13;

  explicit EditorTabBar(QWidget* parent = nullptr);

  // With no tabs the bar keeps the theme's tab height.
  QSize sizeHint() const override;
  // The title's advance plus kTabPadding within [kMinTabWidth, kMaxTabWidth];
  // the theme's tab height.
  QSize tabSizeHint(int index) const override;

  // The close button's square on tab `index`.
  QRect close_rect(int index) const;
  // The title painted on tab `index`: its text without one trailing "*",
  // elided at the right to the room the tab leaves it.
  QString shown_title(int index) const;
  // The extension of the file the tab shows, read from its tool tip, or its
  // text when that is empty, with every trailing "*" removed: what follows
  // the last "." (empty without one).
  QString mark_extension(int index) const;

 signals:
  // A double click with the left button on empty space of the bar.
  void newTabRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool over_current_close(const QPoint& position) const;
  // The advance of `title` in the bar's font, in whole pixels rounded up.
  int title_advance(const QString& title) const;
  QRect title_rect(int index) const;

  bool close_hover = false;  // the pointer is over the current tab's close button
  // The left button went down on the close button of the tab that was
  // current then. Styles that select a tab on press make a pressed tab
  // current before the release arrives, and a click on a background tab must
  // not close it.
  bool close_pressed = false;
};

}  // namespace kiv_app
