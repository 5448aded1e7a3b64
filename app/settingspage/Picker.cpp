/*
 * Paints its own face and leaves the choosing to a QMenu that lives for a single press. The face
 * shows `current`, so whatever changes that must also call update. Values set by code and values
 * picked by the user meet in this one field, but only mousePressEvent emits changed.
 */
#include "app/settingspage/Picker.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/settingspage/PaintGlyph.h"
#include "app/settingspage/ScrollableMenuStyle.h"
#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

const QString kChevronMarkup = QStringLiteral("<path d='M6 9l6 6 6-6'/>");

}  // namespace

Picker::Picker(QWidget* parent) : PaintedControl(parent) {}

void Picker::set_items(const QStringList& items) {
  item_texts = items;
  if (!item_texts.isEmpty() && !item_texts.contains(current)) current = item_texts.first();
  update();
}

void Picker::set_value(const QString& value) {
  if (value == current) return;
  current = value;
  update();
}

QSize Picker::sizeHint() const { return {kWidth, by_direction(28, 26)}; }

void Picker::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const int w = width();
  const int h = height();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A theme radius of 6 gives 4 here; 0 and 1 are raised to 2 first, so the result stays at 0 or
  // more.
  const qreal radius = std::max(tokens.radius, 2) - 2;

  painter.setPen(QPen(tokens.borderStrong, 1));
  painter.setBrush(tokens.bg);
  // The half-pixel inset puts the 1 px pen on whole pixels, which keeps the border sharp.
  painter.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);

  paint_glyph(painter, QRect((w - 1) - 20, (h - kGlyphPixels) / 2, kGlyphPixels, kGlyphPixels), kChevronMarkup,
              tokens.textDim, kGlyphPixels);

  const QFont font = text_font(kTextPixels);
  painter.setFont(font);
  painter.setPen(tokens.text);
  // At 188 px wide the text gets 148 px from x = 11 and ends 8 px before the chevron at x = 167.
  const QString shown = QFontMetrics(font).elidedText(current, Qt::ElideRight, w - 40);
  painter.drawText(QRect(11, 0, w - 40, h), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void Picker::mousePressEvent(QMouseEvent* event) {
  if (item_texts.isEmpty()) return QWidget::mousePressEvent(event);
  // Declared before the menu and so destroyed after it, as QMenu does not own its style.
  ScrollableMenuStyle style;
  QMenu menu(this);
  menu.setStyle(&style);
  for (int i = 0; i < item_texts.size(); ++i) {
    // The item's position, not the action's text, names the choice: a menu
    // text turns "&" into a mnemonic.
    QString caption = item_texts[i];
    QAction* action = menu.addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
    action->setCheckable(true);
    action->setChecked(item_texts[i] == current);
    action->setData(i);
  }
  const QAction* chosen = modal::exec_menu(menu, mapToGlobal(QPoint(0, height())));
  // Null when the menu was closed without a choice.
  if (!chosen) return;
  const QString value = item_texts.value(chosen->data().toInt());
  if (value == current) return;
  current = value;
  update();
  emit changed(current);
}

}  // namespace kiv_app
