// How the current ThemeTokens reach Qt's own widgets: the application
// palette and the style sheet of top-level windows, both installed by the
// theme manager. Widgets that build style sheets of their own write every
// colour with css_rgba, so that all sheets share one colour form, alpha
// included.
//
//   widget->setStyleSheet(QStringLiteral("QFrame { border:1px solid %1; }")
//                             .arg(css_rgba(tokens.border)));
#pragma once

#include "app/theme/ThemeTokens.h"

#include <QColor>
#include <QPalette>
#include <QString>

namespace kiv_app {

// "rgba(r,g,b,a)": red, green and blue 0-255 and the alpha as a fraction
// with three decimals. An unset colour gives "rgba(0,0,0,1.000)".
QString css_rgba(const QColor& color);

// `color` with its alpha replaced by `alpha` (0 to 1): the translucent
// washes painted widgets lay under a token colour.
QColor with_alpha(QColor color, qreal alpha);

// The same formatter under the name the theme code uses.
inline constexpr QString (&css)(const QColor&) = css_rgba;

// The font-family text of a monospace spec such as the tokens' mono: the
// spec followed by the system's monospace family. A style sheet sets no style
// hint, so where none of the named families is installed the generic names
// alone would give a proportional font.
QString css_mono_families(const QString& spec);

// A default palette with the window, text, base, button, highlight, tool-tip,
// placeholder, link, Mid and Dark roles taken from `tokens` in every colour
// group, and disabled text in textFaint.
QPalette build_palette(const ThemeTokens& tokens);

// The style sheet of menus, the menu bar, tool bars, the status bar, line
// edits, scroll-bar handles and tabs in the colours and radius of `tokens`.
QString build_stylesheet(const ThemeTokens& tokens);

}  // namespace kiv_app
