#include "app/widgets/PopupCard.h"

#include <QPainter>
#include <QRectF>

#include "app/theme/ThemeTokens.h"

namespace kiv_app {

void paint_popup_card(QPainter& painter, const QRect& rect, const ThemeTokens& tokens) {
  painter.setPen(QPen(tokens.border, 1));
  painter.setBrush(tokens.panel);
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), tokens.radius, tokens.radius);
}

}  // namespace kiv_app
