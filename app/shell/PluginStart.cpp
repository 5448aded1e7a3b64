#include "app/shell/PluginStart.h"

#include "app/shell/MainWindow.h"
#include "editor/plugins/PluginPaths.h"

namespace kiv_app {

void load_plugins_at_start(MainWindow& window) {
  window.load_plugins(editor::plugin_directory());
  window.load_web_plugins(editor::web_plugin_directory());
  // The language-server plug-in is known only now.
  window.apply_lsp_setting();
}

}  // namespace kiv_app
