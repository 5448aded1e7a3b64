// The small monospaced font of painted popups and dialogs: shortcuts, key
// hints, preset numbers and footers. Sized in pixels, so it does not follow
// the screen's logical DPI the way point sizes do.
//
//   painter.setFont(mono_font(10));
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace kiv_app {

// Family "monospace" with the Monospace style hint, so Qt falls back to a
// fixed-pitch face where no font answers to that name.
QFont mono_font(int pixel_size);

// The same from a style-sheet family list such as the theme's mono token
// (`"JetBrains Mono", ui-monospace, monospace`), quotes and blanks dropped.
QFont mono_font(const QString& families, int pixel_size);

// The families of a style-sheet font list such as the theme's mono token,
// each trimmed and unquoted; empty names left out.
QStringList font_families(const QString& list);

}  // namespace kiv_app
