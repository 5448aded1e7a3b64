// A label that shows its full text elided at the right to its width, so a
// long name never widens the panel it sits in. Unlike ElidingLabel it sets
// the shortened text as the label's text, so a style sheet and a layout see
// exactly what is shown; its size hint still asks for the whole text.
//
//   auto* name = new ElidedLabel(row.name, this);
//   name->set_full_text(other);   // re-elided, the layout asked again
#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

namespace kiv_app {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

  const QString& full_text() const { return full; }
  // Replaces the full text, elides it again and asks the layout for a new
  // geometry.
  void set_full_text(const QString& text);
  // Shows the full text elided to the current width, when that differs from
  // what is shown.
  void update_elision();

  // The label's own hint, as wide as the whole text plus 2 px.
  QSize sizeHint() const override;
  // The label's own hint with width 0.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString full;
};

}  // namespace kiv_app
