// The colours and metrics of one UI theme scheme: everything a painted
// widget needs to draw itself. The theme manager holds the current record
// and replaces it as a whole when the theme or scheme changes; records are
// made from UI-theme JSON (UiTheme.h) or from a plug-in theme's scheme.
//
//   ThemeTokens tokens;                      // slate metrics, no colours
//   parse_scheme_colors(block, ThemeMode::dark, &tokens, &error);
//   painter.fillRect(rect, tokens.panel);
//
// A colour is unset when it is an invalid QColor; every consumer treats an
// unset colour as absent.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QLatin1String>
#include <QString>

#include <array>
#include <cstddef>

namespace kiv_app {

// The colour mode of a scheme.
enum class ThemeMode { dark = 0, light = 1 };

// The built-in design direction; a plug-in theme borrows the metrics of one.
enum class ThemeDirection { slate = 0, graphite = 1 };

// "dark" or "light": the scheme id of a built-in mode and the key of its
// colour block in UI-theme JSON.
QLatin1String theme_mode_name(ThemeMode mode);

inline constexpr std::size_t kRainbowSize = 7;

// The file groups that have a dot colour, in the order of ThemeTokens::fileDots.
inline constexpr std::array<QLatin1String, 10> kFileDotKeys{
    QLatin1String("csv"), QLatin1String("cpp"), QLatin1String("h"),   QLatin1String("md"),
    QLatin1String("log"), QLatin1String("txt"), QLatin1String("fb2"), QLatin1String("epub"),
    QLatin1String("pdf"), QLatin1String("rtf")};

struct ThemeTokens {
  QColor bg;            // document and input background, palette Base
  QColor chrome;        // window, menu bar, tool bar, status bar, unselected tabs
  QColor chrome2;       // button background
  QColor panel;         // side panels, palette AlternateBase
  QColor elevated;      // raised surfaces
  QColor overlay;       // menus, tool tips, the selected tab
  QColor border;
  QColor borderStrong;
  QColor text;
  QColor textDim;       // status bar, unselected tabs
  QColor textFaint;     // placeholders, disabled text
  QColor accent;        // focus borders, links
  QColor accentText;    // text drawn on the accent
  QColor accentDim;     // translucent accent, selected menu items
  QColor gutter;
  QColor activeLine;
  QColor sel;           // selection, palette Highlight
  QColor match;
  QColor matchActive;
  // Seven distinct colours for colour-coding; either all set or, before
  // fill_token_defaults, the first unset.
  std::array<QColor, kRainbowSize> rainbow;
  QColor add;
  QColor addBg;
  QColor del;
  QColor delBg;
  QColor warn;
  QColor scroll;        // scroll-bar handle
  QColor hover;
  QColor scrim;         // dims what lies behind modal content
  QColor diffPillUnstaged;
  QColor diffFiller;
  QColor placeholderStripe;
  QColor placeholderStripeAlt;
  QColor shadowDialog;
  QColor danger;
  QColor projectMark;
  QColor sheet;         // the page of paged document views
  QColor sheetInk;
  QColor sheetInkDim;
  QColor sheetCanvas;   // around the sheet
  // One per kFileDotKeys entry; unset unless the theme gives it, and then the
  // painter of the dot uses a colour of its own.
  std::array<QColor, kFileDotKeys.size()> fileDots;

  // The scheme's syntax colour theme as compact JSON (UTF-8), empty when the
  // theme gives none; validated only where it is used.
  QByteArray syn;

  int rowH = 24;            // rows of tables, lists and diff views, px
  double fontSize = 13.5;   // text of content views such as the diff
  int uiFont = 13;          // text of banners and panels
  int tabH = 36;            // document tabs, px
  int radius = 6;           // corners, px
  int railW = 48;           // activity rail width, px
  int railIcon = 21;        // activity rail icons, px
  int statusH = 24;         // status bar, px
  QString density;          // "comfortable" or "dense"
  QString mono;             // monospace font list with fallbacks
  QString chromeKind;       // window-chrome style, "mac" or "win"
};

// A single-colour role of the record and its key in UI-theme JSON.
struct ThemeColorRole {
  QLatin1String key;
  QColor ThemeTokens::*field;
};

// The 25 colours every colour block gives, in record order.
inline constexpr std::array<ThemeColorRole, 25> kRequiredColorRoles{{
    {QLatin1String("bg"), &ThemeTokens::bg},
    {QLatin1String("chrome"), &ThemeTokens::chrome},
    {QLatin1String("chrome2"), &ThemeTokens::chrome2},
    {QLatin1String("panel"), &ThemeTokens::panel},
    {QLatin1String("elevated"), &ThemeTokens::elevated},
    {QLatin1String("overlay"), &ThemeTokens::overlay},
    {QLatin1String("border"), &ThemeTokens::border},
    {QLatin1String("borderStrong"), &ThemeTokens::borderStrong},
    {QLatin1String("text"), &ThemeTokens::text},
    {QLatin1String("textDim"), &ThemeTokens::textDim},
    {QLatin1String("textFaint"), &ThemeTokens::textFaint},
    {QLatin1String("accent"), &ThemeTokens::accent},
    {QLatin1String("accentText"), &ThemeTokens::accentText},
    {QLatin1String("accentDim"), &ThemeTokens::accentDim},
    {QLatin1String("gutter"), &ThemeTokens::gutter},
    {QLatin1String("activeLine"), &ThemeTokens::activeLine},
    {QLatin1String("sel"), &ThemeTokens::sel},
    {QLatin1String("match"), &ThemeTokens::match},
    {QLatin1String("matchActive"), &ThemeTokens::matchActive},
    {QLatin1String("add"), &ThemeTokens::add},
    {QLatin1String("addBg"), &ThemeTokens::addBg},
    {QLatin1String("del"), &ThemeTokens::del},
    {QLatin1String("delBg"), &ThemeTokens::delBg},
    {QLatin1String("warn"), &ThemeTokens::warn},
    {QLatin1String("scroll"), &ThemeTokens::scroll},
}};

// The 13 colours a block may give; fill_token_defaults derives the others.
inline constexpr std::array<ThemeColorRole, 13> kOptionalColorRoles{{
    {QLatin1String("hover"), &ThemeTokens::hover},
    {QLatin1String("scrim"), &ThemeTokens::scrim},
    {QLatin1String("diffPillUnstaged"), &ThemeTokens::diffPillUnstaged},
    {QLatin1String("diffFiller"), &ThemeTokens::diffFiller},
    {QLatin1String("placeholderStripe"), &ThemeTokens::placeholderStripe},
    {QLatin1String("placeholderStripeAlt"), &ThemeTokens::placeholderStripeAlt},
    {QLatin1String("shadowDialog"), &ThemeTokens::shadowDialog},
    {QLatin1String("danger"), &ThemeTokens::danger},
    {QLatin1String("projectMark"), &ThemeTokens::projectMark},
    {QLatin1String("sheet"), &ThemeTokens::sheet},
    {QLatin1String("sheetInk"), &ThemeTokens::sheetInk},
    {QLatin1String("sheetInkDim"), &ThemeTokens::sheetInkDim},
    {QLatin1String("sheetCanvas"), &ThemeTokens::sheetCanvas},
}};

// Gives every optional role and the rainbow that is still unset its default
// for `mode`; roles that copy another role (projectMark from accent, and in
// dark mode the sheet colours) copy its current value. A colour already set
// is never changed; fileDots, syn and the required colours are not touched.
void fill_token_defaults(ThemeTokens* tokens, ThemeMode mode);

// The default rainbow of dark (true) or light (false) mode.
std::array<QColor, kRainbowSize> rainbow_palette(bool dark);

// Copies the metrics and strings (rowH ... chromeKind) of `source` into
// `target`; the colours and syn of `target` stay as they are.
void copy_metrics(const ThemeTokens& source, ThemeTokens* target);

}  // namespace kiv_app
