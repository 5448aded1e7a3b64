/*
 * Walks the loaded plug-ins and parses the theme text of each one that qualifies; a bad text costs
 * only its own theme and the walk goes on.
 */
#include "app/plugins/PluginThemes.h"

#include "editor/plugins/PluginManager.h"

#include <QtGlobal>

namespace kiv_app {

std::vector<ThemeDocument> collect_plugin_themes(const editor::PluginManager& manager) {
  std::vector<ThemeDocument> themes;
  for (const editor::LoadedPlugin& plugin : manager.plugins()) {
    const EditorPluginInfo* info = plugin.info;
    // The null tests must precede is_enabled, which needs the id.
    if (!info || !info->id || !info->theme_json || !manager.is_enabled(info->id)) continue;
    QString error;
    if (std::optional<ThemeDocument> theme = parse_theme_document(QByteArray(info->theme_json), &error)) {
      themes.push_back(std::move(*theme));
    } else {
      qWarning("Theme plugin %s: %s", info->id, qUtf8Printable(error));
    }
  }
  return themes;
}

}  // namespace kiv_app
