/*
 * Queries the font database anew on each call and checks the presets against that one answer, so a
 * list already made does not learn of fonts installed later.
 */
#include "app/settingspage/FontFamilies.h"

#include <QFontDatabase>
#include <algorithm>

namespace kiv_app {

namespace {

// Trimming and lowering serve the test alone: " Serif " passes here and is listed as it was
// written.
bool is_generic(const QString& preset) {
  const QString name = preset.trimmed().toLower();
  return name == QLatin1StringView("serif") || name == QLatin1StringView("sans-serif") ||
         name == QLatin1StringView("monospace") || name == QLatin1StringView("system-ui") ||
         name.startsWith(QLatin1StringView("ui-"));
}

}  // namespace

QStringList installed_family_items(const QStringList& presets, bool fixed_only) {
  QStringList installed;
  for (const QString& family : QFontDatabase::families())
    if (!fixed_only || QFontDatabase::isFixedPitch(family)) installed.append(family);

  QStringList items;
  for (const QString& preset : presets)
    if (preset.contains(QLatin1Char(',')) || is_generic(preset) || installed.contains(preset)) items.append(preset);

  // Names are compared with case here too: the preset "arial" is dropped where "Arial" is
  // installed, and "Arial" then comes up in this part.
  QStringList rest;
  for (const QString& family : installed)
    if (!items.contains(family) && !rest.contains(family)) rest.append(family);
  std::sort(rest.begin(), rest.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return items + rest;
}

}  // namespace kiv_app
