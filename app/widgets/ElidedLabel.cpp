#include "app/widgets/ElidedLabel.h"

#include <QFontMetrics>

namespace kiv_app {

namespace {
// Room beyond the text's advance, so the whole text is never elided by a
// rounding pixel.
constexpr int kHintSlack = 2;
}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full(text) { update_elision(); }

void ElidedLabel::set_full_text(const QString& text) {
  full = text;
  update_elision();
  updateGeometry();
}

void ElidedLabel::update_elision() {
  const QString shown = fontMetrics().elidedText(full, Qt::ElideRight, width());
  if (shown != text()) setText(shown);
}

QSize ElidedLabel::sizeHint() const {
  QSize hint = QLabel::sizeHint();
  hint.setWidth(fontMetrics().horizontalAdvance(full) + kHintSlack);
  return hint;
}

QSize ElidedLabel::minimumSizeHint() const {
  QSize hint = QLabel::minimumSizeHint();
  hint.setWidth(0);
  return hint;
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  update_elision();
}

}  // namespace kiv_app
