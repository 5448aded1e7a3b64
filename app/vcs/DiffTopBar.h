// The strip at the top of a diff tab: the file's type mark, name and folder,
// the added and removed line counts, the mode pill ("HEAD ↔ Index" or
// "Index ↔ Working Tree") and, while the file has changes, a button that
// stages or unstages the whole file (file_action, bound by the tab).
//
//   auto* bar = new DiffTopBar(&tab_model, tab);
//   bar->file_action = [this] { ... };
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/vcs/DiffModel.h"

namespace kiv_app {

class DiffTopBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 34;

  // `model` is the tab's and outlives the bar.
  DiffTopBar(const DiffModel* model, QWidget* parent);

  // The mode pill's label of `model`.
  static QString mode_label(const DiffModel& model);

  std::function<void()> file_action;
  bool blocked = false;

  // The file button as last painted; null while the file has no changes.
  QRect button() const { return button_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  const DiffModel* model_;
  QRect button_;
};

}  // namespace kiv_app
