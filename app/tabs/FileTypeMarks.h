// The coloured file-type marks of the window: a glyph of the built-in symbol
// font in the colour of the file's group, drawn by the tab bar, the folders
// tree, find-in-files results, the source-control list and the recent-files
// menu; and the cube mark of project files.
//
//   draw_file_type_mark(painter, x, row.center().y(), QStringLiteral("md"), mode, tokens);
//
// Extensions are compared in lower case and without the leading ".".
#pragma once

#include <QColor>
#include <QLatin1StringView>
#include <QRectF>
#include <QString>
#include <cstddef>

#include "app/theme/ThemeTokens.h"

class QPainter;

namespace kiv_app {

// The width of the column a mark is drawn into, px.
inline constexpr int kFileMarkWidth = 12;
// The extension of project files, which get the cube mark.
inline constexpr QLatin1StringView kProjectFileExtension{"kivproject"};
// The glyph of an extension the glyph table does not know.
inline constexpr char16_t kDefaultFileGlyph = u'\uE64E';

// The group of every extension no other group names, and of none.
inline constexpr std::size_t kPlainFileGroup = 5;

// The group of an extension: its index in kFileDotKeys (the same order as
// ThemeTokens::fileDots).
std::size_t file_group(const QString& extension);

// The group's colour in `tokens` when the theme sets it, else the group's
// fixed colour for `mode`.
QColor file_dot_color(const QString& extension, ThemeMode mode, const ThemeTokens& tokens);
// The group's fixed colour for `mode`, whatever the theme says.
QColor file_dot_color(const QString& extension, ThemeMode mode);
// file_dot_color with the current theme's tokens.
QColor tab_dot_color(const QString& extension, ThemeMode mode);

// The extension a mark is drawn for: what follows the last "." of
// `file_name`, as written; empty without a ".".
QString mark_extension_of(const QString& file_name);

// One character of the symbol font; kDefaultFileGlyph for an unknown
// extension.
QString file_type_glyph(const QString& extension);

// Paints the mark of `extension` kFileMarkWidth pixels wide with its left edge
// at `x`, centred on `center_y`, in the painter's font family replaced by the
// symbol font. The painter's state is left as it was.
void draw_file_type_mark(QPainter& painter, int x, int center_y, const QString& extension,
                         ThemeMode mode, const ThemeTokens& tokens);

// Paints the project cube, drawn on a 16 x 16 grid, scaled into `box`.
void draw_project_mark(QPainter& painter, const QRectF& box, const QColor& color);

}  // namespace kiv_app
