/*
 * Copies four sheet colours of a theme into the order ReadingColors declares.
 */
#include "app/viewers/ReadingColors.h"

#include "app/theme/ThemeTokens.h"

namespace kiv_app {

ReadingColors reading_colors(const ThemeTokens& tokens) {
  return {tokens.sheet, tokens.sheetInk, tokens.sheetInkDim, tokens.sheetCanvas};
}

}  // namespace kiv_app
