// The small monospaced font of painted popups and dialogs: shortcuts, key
// hints, preset numbers and footers. Sized in pixels, so it does not follow
// the screen's logical DPI the way point sizes do.
//
//   painter.setFont(mono_font(10));
#pragma once

#include <QFont>

namespace kiv_app {

// Family "monospace" with the Monospace style hint, so Qt falls back to a
// fixed-pitch face where no font answers to that name.
QFont mono_font(int pixel_size);

}  // namespace kiv_app
