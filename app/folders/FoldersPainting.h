// What the folders panel paints itself: the rows of its tree
// (FoldersDelegate), the three-dot menu button (DotsButton), the project mark
// and the out-of-date warning of a section head (ProjectIcon, UnsavedMark),
// and the common look of the small head buttons (init_head_action).
// Internal to app/folders: only the panel builds these.
//
//   tree->setItemDelegate(new FoldersDelegate(tree));
//   init_head_action(add_button, QStringLiteral("+"), tr("Open Folder"));
//
// Everything takes its colours and metrics from the theme manager's current
// tokens at the moment it paints, so a theme change needs only a repaint.
// GUI thread only.
#pragma once

#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWidget>

namespace kiv_app {

// Rows of MultiRootFileModel. Header and separator rows are covered by the
// panel's index widgets: the delegate gives them their height and paints
// nothing there.
class FoldersDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // The height of header and separator rows, and the extra height of a root
  // row that shows its path under its name, px.
  static constexpr int kBandHeight = 36;
  static constexpr int kPathLineHeight = 12;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A menu button drawn as three dots only: no frame, background or arrow.
class DotsButton : public QToolButton {
  Q_OBJECT

 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The project mark of a section head.
class ProjectIcon : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The warning triangle of a project whose file does not hold the folders
// shown.
class UnsavedMark : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The side of a head button, px.
inline constexpr int kHeadActionSize = 22;

// Object name "foldersAction" (the panel's style sheet styles it), `text`,
// `tool_tip`, auto-raise, no focus, kHeadActionSize square.
void init_head_action(QToolButton* button, const QString& text, const QString& tool_tip);

}  // namespace kiv_app
