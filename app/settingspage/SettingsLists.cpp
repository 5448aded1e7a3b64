/*
 * Holds the choices the settings page offers: accent colours for dark and light mode, font
 * families for two groups of text, and line heights for the editor.
 */
#include "app/settingspage/SettingsLists.h"

namespace kiv_app {

const QStringList kAccentsDark{QStringLiteral("#4c8dff"), QStringLiteral("#22d3c0"), QStringLiteral("#a07cff"),
                               QStringLiteral("#3fb950"), QStringLiteral("#e3a83c"), QStringLiteral("#f0626a")};
const QStringList kAccentsLight{QStringLiteral("#2f6fe0"), QStringLiteral("#09776a"), QStringLiteral("#7c4ddb"),
                                QStringLiteral("#1a7f37"), QStringLiteral("#b8860b"), QStringLiteral("#cf222e")};
// The first entry is a whole fallback list kept as one choice, so its commas belong to the value.
const QStringList kEditorFontPresets{QStringLiteral("Menlo, Consolas, monospace"), QStringLiteral("JetBrains Mono"),
                                     QStringLiteral("Fira Code"), QStringLiteral("Cascadia Code"),
                                     QStringLiteral("SF Mono"), QStringLiteral("Source Code Pro")};
const QStringList kUiFontPresets{QStringLiteral("system-ui"), QStringLiteral("Inter"), QStringLiteral("Segoe UI"),
                                 QStringLiteral("Roboto"), QStringLiteral("Helvetica Neue")};
// add_font_rows compares these as numbers and stores the number, so a stored 1 selects "1.0".
const QStringList kLineHeights{QStringLiteral("1.0"), QStringLiteral("1.2"), QStringLiteral("1.5"),
                               QStringLiteral("1.8"), QStringLiteral("2.0")};

}  // namespace kiv_app
