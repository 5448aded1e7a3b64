// The card every painted popup sits on: the theme's panel colour inside a
// one-pixel border, rounded at the theme's radius, drawn on pixel centres
// so the border stays sharp. Sets the painter's pen and brush. And the row
// the popups that list commands paint on it.
#pragma once

class QColor;
class QFont;
class QIcon;
class QPainter;
class QRect;
class QString;

namespace kiv_app {

struct ThemeTokens;

void paint_popup_card(QPainter& painter, const QRect& rect, const ThemeTokens& tokens);

// One command row: the hover fill when `hovered`, `icon` in a 14 px box 13 px
// from the row's left, `label` from 36 px in `font` at the theme's UI size,
// and `shortcut`, unless empty, right-aligned 12 px from the right edge in
// the faint 10 px mono font. Returns the x where the label ends, for a mark
// drawn after it.
int paint_menu_row(QPainter& painter, const QRect& rect, const QIcon& icon, const QFont& font, const QString& label,
                   const QColor& label_color, const QString& shortcut, bool hovered, const ThemeTokens& tokens);

}  // namespace kiv_app
