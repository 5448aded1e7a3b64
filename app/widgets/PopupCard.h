// The card every painted popup sits on: the theme's panel colour inside a
// one-pixel border, rounded at the theme's radius, drawn on pixel centres
// so the border stays sharp. Sets the painter's pen and brush.
#pragma once

class QPainter;
class QRect;

namespace kiv_app {

struct ThemeTokens;

void paint_popup_card(QPainter& painter, const QRect& rect, const ThemeTokens& tokens);

}  // namespace kiv_app
