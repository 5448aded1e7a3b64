// One native plug-in the PluginManager has loaded: its library handle, the
// description record it registered and the path it was loaded from.
//
// Plain data owned by the manager's loaded list; the manager closes the
// handle. Lookups hand out pointers into that list.
#pragma once

#include <string>

#include "editor/PluginAPI.h"

namespace editor {

struct LoadedPlugin {
  void* handle = nullptr;                  // from dlopen
  const EditorPluginInfo* info = nullptr;  // what editor_plugin_register returned; never null once loaded
  std::string path;                        // the library path exactly as given to load_one
};

}  // namespace editor
