/*
 * Draws the shared look of painted popups straight onto the caller's painter: first the card, then
 * rows on top of it. Neither function saves or restores the painter, so the pen, and the brush or
 * font, stay changed afterwards.
 */
#include "app/widgets/PopupCard.h"

#include <QIcon>
#include <QPainter>
#include <QRectF>

#include "app/theme/ThemeTokens.h"
#include "app/widgets/MonoFont.h"

namespace kiv_app {

namespace {

constexpr int kRowIcon = 14;
constexpr int kIconLeft = 13;
constexpr int kLabelLeft = 36;
constexpr int kRightInset = 12;
constexpr int kShortcutMonoPixels = 10;

}  // namespace

void paint_popup_card(QPainter& painter, const QRect& rect, const ThemeTokens& tokens) {
  painter.setPen(QPen(tokens.border, 1));
  painter.setBrush(tokens.panel);
  // A 1 px pen is centred on its path, so the half-pixel inset puts the border wholly inside the
  // rect: for x 0 and width 100 the path runs from 0.5 to 99.5 and covers pixels 0 and 99.
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), tokens.radius, tokens.radius);
}

int paint_menu_row(QPainter& painter, const QRect& rect, const QIcon& icon, const QFont& font, const QString& label,
                   const QColor& label_color, const QString& shortcut, bool hovered, const ThemeTokens& tokens) {
  if (hovered) painter.fillRect(rect, tokens.hover);
  icon.paint(&painter, QRect(rect.x() + kIconLeft, rect.y() + (rect.height() - kRowIcon) / 2, kRowIcon, kRowIcon));

  QFont label_font = font;
  label_font.setPixelSize(tokens.uiFont);
  painter.setFont(label_font);
  painter.setPen(label_color);
  const QRect label_rect(rect.x() + kLabelLeft, rect.y(), rect.width() - kLabelLeft - kRightInset, rect.height());
  painter.drawText(label_rect, Qt::AlignLeft | Qt::AlignVCenter, label);
  // Measured while the label's font is still set, before the shortcut switches it. The result is
  // not clamped to label_rect, so a label too long for the row gives an x beyond it.
  const int label_end = label_rect.x() + painter.fontMetrics().horizontalAdvance(label);

  if (!shortcut.isEmpty()) {
    painter.setFont(mono_font(kShortcutMonoPixels));
    painter.setPen(tokens.textFaint);
    painter.drawText(rect.adjusted(0, 0, -kRightInset, 0), Qt::AlignRight | Qt::AlignVCenter, shortcut);
  }
  return label_end;
}

}  // namespace kiv_app
