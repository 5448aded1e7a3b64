#include "app/widgets/MonoFont.h"

#include <QStringList>

namespace kiv_app {

QFont mono_font(int pixel_size) {
  QFont font(QStringLiteral("monospace"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(pixel_size);
  return font;
}

QFont mono_font(const QString& families, int pixel_size) {
  QFont font = mono_font(pixel_size);
  QStringList names;
  for (const QString& part : families.split(u',')) {
    QString name = part.trimmed();
    name.remove(u'"');
    name.remove(u'\'');
    if (!name.isEmpty()) names.append(name);
  }
  if (!names.isEmpty()) font.setFamilies(names);
  return font;
}

}  // namespace kiv_app
