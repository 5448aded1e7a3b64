// The plug-in steps of start-up, run once the first main window exists and
// before it is shown: the native plug-ins of the program's plug-in folder,
// then the web preview plug-ins of its "webplugins" folder. Web plug-ins
// must load before any web-engine object exists, since the renderer
// registers its URL schemes as it loads. Last, the language-server session
// starts when its setting is on, now that its plug-in is known.
//
//   auto window = std::make_unique<MainWindow>();
//   load_plugins_at_start(*window);
//   window->show();
#pragma once

namespace kiv_app {

class MainWindow;

// window.load_plugins(editor::plugin_directory()), then
// window.load_web_plugins(editor::web_plugin_directory()), then
// window.apply_lsp_setting().
void load_plugins_at_start(MainWindow& window);

}  // namespace kiv_app
