// Paints the rows of the Source Control list and turns clicks on them into
// the panel's callbacks: a group header with its title, count and a
// stage-all or unstage-all button; a file row with its type mark, name,
// folder, status letter and a stage or unstage button. A click anywhere
// else on a file row opens its diff.
//
//   auto* delegate = new ChangeRowDelegate(panel);
//   delegate->on_stage = [panel](const QString& path) { emit panel->stageFile(path); };
//   list->setItemDelegate(delegate);
//
// Colours and the row height come from the current theme at paint time.
#pragma once

#include <QRect>
#include <QStyledItemDelegate>
#include <functional>

namespace kiv_app {

class ChangeRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // Rows are the font's height plus this, at least kMinRowHeight; file rows
  // at least the theme's rowH.
  static constexpr int kRowPadding = 8;
  static constexpr int kMinRowHeight = 24;
  // The button area: from kButtonLeft to kButtonRight px left of the row's
  // right edge, the full row high.
  static constexpr int kButtonLeft = 44;
  static constexpr int kButtonRight = 25;
  // The status letter is centred between these, px left of the right edge.
  static constexpr int kLetterLeft = 22;
  static constexpr int kLetterRight = 7;
  // Room kept free right of the folder for the letter and the button, px.
  static constexpr int kFolderReserve = 50;
  // The hovered button's tint.
  static constexpr int kButtonTintAlpha = 34;

  explicit ChangeRowDelegate(QObject* parent = nullptr);

  // The letter drawn for a status code: "M", "A", "D", "U", "!" for 1 to 5,
  // nothing for any other code.
  static QString status_letter(int status);
  // The button area of a row whose rectangle is `row`.
  static QRect button_rect(const QRect& row);

  std::function<void(const QString& abs_path, bool staged)> on_open_diff;
  std::function<void(const QString& abs_path)> on_stage;
  std::function<void(const QString& abs_path)> on_unstage;
  std::function<void()> on_stage_all;
  std::function<void()> on_unstage_all;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  // Left-button releases only: on a header's button stage all or unstage
  // all (consumed; elsewhere on a header not consumed); on a file row's
  // button stage or unstage it, elsewhere open its diff (both consumed).
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

}  // namespace kiv_app
