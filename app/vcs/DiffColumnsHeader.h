// The strip that names the two sides of a diff tab: "HEAD" and "Index" for
// the staged changes, "Index" and "Working Tree" for the unstaged ones, each
// with a subtitle (the old revision's label, "staged", "● unstaged").
#pragma once

#include <QString>
#include <QWidget>

#include "app/vcs/DiffModel.h"

namespace kiv_app {

class DiffColumnsHeader : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 30;

  struct Cell {
    QString title;
    QString subtitle;  // none when empty

    friend bool operator==(const Cell&, const Cell&) = default;
  };

  // `model` is the tab's and outlives the header.
  DiffColumnsHeader(const DiffModel* model, QWidget* parent);

  // The left and right cells of `model`.
  static Cell left_cell(const DiffModel& model);
  static Cell right_cell(const DiffModel& model);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paint_cell(QPainter& painter, const Cell& cell, int x0, int x1);

  const DiffModel* model_;
};

}  // namespace kiv_app
