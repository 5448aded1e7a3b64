// Readers of UI-theme JSON: the built-in direction files (metrics plus a
// "dark" and a "light" colour block) and, through parse_scheme_colors, the
// schemes of plug-in theme documents. builtin_slate is the same slate record
// made without any resource, for when a file is missing or broken.
//
//   QString error;
//   if (auto tokens = parse_theme_tokens(bytes, ThemeMode::light, &error)) ...
//
// Failures come back as an empty result and one of five fixed error texts;
// nothing here logs.
#pragma once

#include "app/theme/ThemeTokens.h"

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kiv_app {

inline constexpr char kSlateThemeResource[] = ":/themes/ui-slate.json";
inline constexpr char kGraphiteThemeResource[] = ":/themes/ui-graphite.json";

// A theme colour text, trimmed: "#" with 3, 6, 8, 9 or 12 hex digits, or
// rgb()/rgba() with three components 0-255 and an optional unsigned alpha
// fraction (clamped to 1, kept with 16-bit precision). Anything else gives an
// unset colour.
QColor parse_css_color(const QString& text);

// Reads a colour block (the 25 required colours, "rainbow", "fileDots", the
// optional roles and "syn") into `tokens` and fills the defaults of `mode`.
// On failure writes the error text when `error` is not null and returns
// false; `tokens` is then partly filled.
bool parse_scheme_colors(const QJsonObject& block, ThemeMode mode, ThemeTokens* tokens,
                         QString* error = nullptr);

// Reads a whole UI-theme file for `mode`: its colour block and its metrics.
// A metric that is missing or of the wrong kind keeps the record default.
std::optional<ThemeTokens> parse_theme_tokens(const QByteArray& bytes, ThemeMode mode,
                                              QString* error = nullptr);

// The record parse_theme_tokens gives for kSlateThemeResource, built from
// constants; it cannot fail.
ThemeTokens builtin_slate(ThemeMode mode);

}  // namespace kiv_app
