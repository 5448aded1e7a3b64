// The colours of a page being read: the sheet, its ink and the canvas
// around it, from the current theme. The rich-text page view paints with
// them.
//
//   const ReadingColors colors = reading_colors(ThemeManager::instance().tokens());
//   painter.fillRect(sheet, colors.paper);
#pragma once

#include <QColor>

namespace kiv_app {

struct ThemeTokens;

struct ReadingColors {
  QColor paper;    // the sheet
  QColor ink;      // text on it
  QColor ink_dim;  // secondary text on it
  QColor canvas;   // around the sheet
};

// The tokens sheet, sheetInk, sheetInkDim and sheetCanvas, in that order.
ReadingColors reading_colors(const ThemeTokens& tokens);

}  // namespace kiv_app
