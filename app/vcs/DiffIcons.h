// The line icons of the diff tab (branch, history, stage, unstage, discard,
// warning) and the small outlined icon button its bands and top bar draw.
//
//   const QRect hit = paint_icon_button(painter, tokens, diff_icons::stage(), x, y, false, BtnState::Hover);
//   painter.drawPixmap(box, diff_icon_pixmap(diff_icons::branch(), tokens.textFaint, 26));
//
// GUI thread only.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

#include "app/theme/ThemeTokens.h"

class QPainter;

namespace kiv_app {

// "<path d='%1'/>" for each path-data string, in order.
QString icon_body(const QStringList& paths);

namespace diff_icons {
// Built once, on first use.
const QString& branch();
const QString& history();
const QString& stage();
const QString& unstage();
const QString& discard();
const QString& warning();
}  // namespace diff_icons

// `body` stroked in `color` at `size` logical pixels, rendered once per
// body, colour and size.
QPixmap diff_icon_pixmap(const QString& body, const QColor& color, int size);

enum class BtnState { Normal = 0, Hover = 1, Disabled = 2 };

// The icon button's size and its icon's, px.
inline constexpr int kIconButtonWidth = 28;
inline constexpr int kIconButtonHeight = 22;
inline constexpr int kIconButtonIcon = 15;

// Paints a kIconButtonWidth x kIconButtonHeight button at (x, y): a rounded
// outline and the icon of `body`; hovered it is filled and tinted (the
// delete colours when `destructive`), disabled it is faded. Its rectangle.
QRect paint_icon_button(QPainter& painter, const ThemeTokens& tokens, const QString& body, int x, int y,
                        bool destructive, BtnState state);

}  // namespace kiv_app
