#include "app/widgets/MonoFont.h"

namespace kiv_app {

QFont mono_font(int pixel_size) {
  QFont font(QStringLiteral("monospace"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(pixel_size);
  return font;
}

}  // namespace kiv_app
