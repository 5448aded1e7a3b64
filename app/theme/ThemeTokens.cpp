/*
 * Completes token records with colours that suit the mode and carries metrics from one record to
 * another. The validity of a QColor is the sole sign that a colour was given, so explicit colours
 * must be in place before the defaults are filled in.
 */
#include "app/theme/ThemeTokens.h"

namespace kiv_app {

namespace {

void fill(QColor& role, const QColor& value) {
  if (!role.isValid())
    role = value;
}

// Alpha runs from 0 to 255, so white(14) is about 5.5 percent opaque.
QColor white(int alpha) { return QColor(255, 255, 255, alpha); }
QColor black(int alpha) { return QColor(0, 0, 0, alpha); }

}  // namespace

QLatin1String theme_mode_name(ThemeMode mode) {
  return mode == ThemeMode::light ? QLatin1String("light") : QLatin1String("dark");
}

// QColor ignores the alpha byte of a QRgb, so these values come out opaque.
std::array<QColor, kRainbowSize> rainbow_palette(bool dark) {
  if (dark)
    return {QColor(0xd9a55b), QColor(0x6fb3e0), QColor(0xcf8bd0), QColor(0x82c489),
            QColor(0xe58a8a), QColor(0x9aa7e8), QColor(0x5fc9c0)};
  return {QColor(0x9a6b1f), QColor(0x1f6fb0), QColor(0xa23ba0), QColor(0x2f8a3f),
          QColor(0xb03a3a), QColor(0x3f4fb0), QColor(0x0f8a80)};
}

void fill_token_defaults(ThemeTokens* tokens, ThemeMode mode) {
  ThemeTokens& t = *tokens;
  const bool dark = mode == ThemeMode::dark;
  fill(t.hover, dark ? white(14) : black(11));
  fill(t.scrim, dark ? black(71) : QColor(20, 24, 32, 36));
  fill(t.diffPillUnstaged, dark ? white(13) : black(10));
  fill(t.diffFiller, dark ? white(4) : black(5));
  fill(t.placeholderStripe, dark ? white(13) : black(11));
  fill(t.placeholderStripeAlt, dark ? white(5) : black(5));
  fill(t.shadowDialog, dark ? black(150) : black(56));
  fill(t.danger, dark ? QColor(0xe07777) : QColor(0xb3423a));
  // With accent still unset, projectMark would stay unset as well.
  fill(t.projectMark, t.accent);
  // The roles copied here are not filled by this function, so the order of these calls does not
  // matter.
  fill(t.sheet, dark ? t.elevated : QColor(0xfffdfa));
  fill(t.sheetInk, dark ? QColor(0xcdd2da) : QColor(0x2a2620));
  fill(t.sheetInkDim, dark ? t.textDim : QColor(0x6b6358));
  fill(t.sheetCanvas, dark ? t.bg : QColor(0xe7e6ea));
  // A parsed rainbow is all seven colours or none, so the first decides.
  if (!t.rainbow[0].isValid())
    t.rainbow = rainbow_palette(dark);
}

// A metric added to ThemeTokens needs a line here, or the target keeps its own value.
void copy_metrics(const ThemeTokens& source, ThemeTokens* target) {
  target->rowH = source.rowH;
  target->fontSize = source.fontSize;
  target->uiFont = source.uiFont;
  target->tabH = source.tabH;
  target->radius = source.radius;
  target->railW = source.railW;
  target->railIcon = source.railIcon;
  target->statusH = source.statusH;
  target->density = source.density;
  target->mono = source.mono;
  target->chromeKind = source.chromeKind;
}

}  // namespace kiv_app
