// The host of native plug-ins: opens plug-in libraries, checks and
// initialises them, keeps them in load order with the set of plug-ins the
// user turned off, finds plug-ins by capability and extension, and shuts
// them down at exit.
//
//   editor::PluginManager manager;
//   manager.load_directory(editor::plugin_directory());
//   if (const editor::LoadedPlugin* p = manager.find_rich_reader("EPUB")) ...
//
// One manager serves the whole process (the application keeps a
// function-local static). Thread rules: load_one, load_directory, unload_all
// and the destructor run on the GUI thread, all loading before any lookup
// result is kept; the finders, is_enabled and set_enabled may be called from
// any thread. A pointer a lookup returns points into the loaded list and
// stays valid until the next load_one or unload_all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "editor/PluginAPI.h"
#include "editor/plugins/LoadedPlugin.h"

namespace editor {

// Source of the manager's own log lines.
inline constexpr std::string_view kPluginManagerLogSource = "PluginManager";

class PluginManager {
 public:
  // An empty host; the host record is {EDITOR_PLUGIN_API_VERSION, host_log}.
  PluginManager();
  // As unload_all.
  ~PluginManager();

  PluginManager(const PluginManager&) = delete;
  PluginManager& operator=(const PluginManager&) = delete;

  // Opens, checks and initialises one library. Refused (logged, closed,
  // null returned): open failure, no editor_plugin_register, a null record,
  // an api_version other than 19 (before initialize runs), an id already
  // loaded (the first one stays), a failing initialize (shutdown is then
  // never called). On success the entry is appended and returned.
  const LoadedPlugin* load_one(const std::filesystem::path& library);

  // load_one for every plugin_libraries entry of the folder (PluginPaths.h).
  // A path that is not a folder logs "Not a directory: <path>".
  void load_directory(const std::filesystem::path& folder);

  // Calls shutdown (when set) and closes every library, last loaded first,
  // then empties the list. The disabled set is kept.
  void unload_all();

  // The loaded plug-ins in load order. Read-only; only load_one appends and
  // only unload_all clears.
  const std::vector<LoadedPlugin>& plugins() const { return loaded_; }

  // True unless `id` was turned off; ids of plug-ins never loaded count as enabled.
  bool is_enabled(std::string_view id) const;
  void set_enabled(std::string_view id, bool enabled);

  // Finders: the first loaded plug-in that is enabled (or has no id), has
  // the finder's capability bit and, for finders by extension, lists the key
  // lower-cased (A-Z only) in its own list or else in supported_extensions.
  // Keys are extensions without the dot. They test no entry point except
  // find_image_reader, which also needs image_read.
  const LoadedPlugin* find_format_reader(std::string_view extension) const;
  const LoadedPlugin* find_format_writer(std::string_view extension) const;
  const LoadedPlugin* find_rich_reader(std::string_view extension) const;
  const LoadedPlugin* find_rich_writer(std::string_view extension) const;
  const LoadedPlugin* find_image_reader(std::string_view extension) const;
  const LoadedPlugin* find_syntax_highlighter(std::string_view language_or_extension) const;
  const LoadedPlugin* find_vcs_provider() const;
  const LoadedPlugin* find_lsp() const;
  const LoadedPlugin* find_project_config() const;

  // The host record's log entry: one line "[LEVEL][source] text" on
  // standard error; unknown levels print INFO, a null source "?", a null
  // text nothing.
  static void host_log(EditorLogLevel level, const char* source, const char* text);

  // The record plug-ins receive in initialize; valid while the manager lives.
  const EditorHostApi* host_api() const { return &host_; }

 private:
  // Which of the record's extension lists a finder searches before the
  // supported_extensions fallback; null for finders without a key.
  using ListField = const char* const* EditorPluginInfo::*;

  const LoadedPlugin* find(std::uint32_t capability, ListField list, const std::string* key,
                           bool needs_image_read) const;

  std::vector<LoadedPlugin> loaded_;
  std::unordered_set<std::string> disabled_;  // ids turned off
  mutable std::mutex disabled_mutex_;         // guards disabled_ only
  EditorHostApi host_;
};

}  // namespace editor
