// The colour themes native plug-ins carry: each enabled plug-in with an id
// and a theme text offers one theme document, read from its static text
// every time, so turning a plug-in off takes its theme away at the next
// collection.
//
//   ThemeManager::instance().setPluginThemes(collect_plugin_themes(manager));
#pragma once

#include "app/theme/ThemeDocument.h"

#include <vector>

namespace editor {
class PluginManager;
}

namespace kiv_app {

// In load order, the parsed theme_json of every loaded plug-in that has an
// id and a theme text and is enabled; its capability bits are not read. A
// text that does not parse is skipped with the warning
// "Theme plugin <id>: <error>".
std::vector<ThemeDocument> collect_plugin_themes(const editor::PluginManager& manager);

}  // namespace kiv_app
