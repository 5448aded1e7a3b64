/*
 * Builds pixel-sized monospaced fonts, either from the generic family alone or from a style-sheet
 * list that font_families splits into plain names.
 */
#include "app/widgets/MonoFont.h"

namespace kiv_app {

QFont mono_font(int pixel_size) {
  QFont font(QStringLiteral("monospace"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(pixel_size);
  return font;
}

QFont mono_font(const QString& families, int pixel_size) {
  QFont font = mono_font(pixel_size);
  const QStringList names = font_families(families);
  // A list with no usable name, such as `"", `, leaves the generic family in place.
  if (!names.isEmpty()) font.setFamilies(names);
  return font;
}

QStringList font_families(const QString& list) {
  QStringList names;
  // Splits at every comma, quoted or not.
  for (const QString& part : list.split(u',')) {
    QString name = part.trimmed();
    name.remove(u'"');
    name.remove(u'\'');
    if (!name.isEmpty()) names.append(name);
  }
  return names;
}

}  // namespace kiv_app
