// A one-line label that fits any text into the room its layout gives it: a
// text too wide is elided at the right and shown whole in the tooltip. Its
// minimum width is 0, so a long text never pushes its neighbours aside.
//
//   auto* status = new ElidingLabel(this);
//   status->setText(error);   // "missing ): (fo…" in a narrow slot
#pragma once

#include <QLabel>
#include <QSize>

namespace kiv_app {

class ElidingLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidingLabel(QWidget* parent = nullptr);

  // The text as painted in the current width.
  QString shown_text() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
};

}  // namespace kiv_app
