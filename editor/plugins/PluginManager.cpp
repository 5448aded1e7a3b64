/*
 * Loads native plug-ins through dlopen, keeps the accepted ones in a vector and answers lookups by
 * scanning it in load order. Loading a library runs from opening through registration and checks
 * to initialize, and only a library that passes them all is appended. The public finders
 * lower-case their key and share one search, which skips plug-ins whose id is in the disabled set.
 * Unloading walks the same vector backwards.
 */
#include "editor/plugins/PluginManager.h"

#include <dlfcn.h>

#include <cstring>
#include <system_error>

#include "editor/encoding/PathUtf8.h"
#include "editor/plugins/PluginPaths.h"
#include "editor/util/Log.h"

namespace editor {
namespace {

LogLevel level_of(EditorLogLevel level) {
  switch (level) {
    case EDITOR_LOG_DEBUG:
      return LogLevel::Debug;
    case EDITOR_LOG_WARN:
      return LogLevel::Warn;
    case EDITOR_LOG_ERROR:
      return LogLevel::Error;
    default:
      return LogLevel::Info;
  }
}

std::string_view source_of(const EditorPluginInfo* info) {
  return info && info->id ? std::string_view(info->id) : std::string_view("?");
}

void lower_ascii(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

// The list is an array of C strings ended by a null pointer. Whole entries are compared, so "htm"
// does not match "html". Only the key has been lower-cased by the finders, so an entry must itself
// be in lower case to match.
bool list_contains(const char* const* list, const std::string& key) {
  if (!list) return false;
  for (; *list; ++list) {
    const std::size_t length = std::strlen(*list);
    if (length == key.size() && std::memcmp(*list, key.data(), length) == 0) return true;
  }
  return false;
}

}  // namespace

PluginManager::PluginManager() : host_{EDITOR_PLUGIN_API_VERSION, &PluginManager::host_log} {
  disabled_.max_load_factor(1.0f);
}

PluginManager::~PluginManager() { unload_all(); }

void PluginManager::host_log(EditorLogLevel level, const char* source, const char* text) {
  log_line(level_of(level), source ? source : "?", text ? text : "");
}

const LoadedPlugin* PluginManager::load_one(const std::filesystem::path& library) {
  const std::string path = path_to_utf8(library);
  // RTLD_NOW resolves undefined functions here, so a missing one fails the load instead of a later
  // call. RTLD_LOCAL keeps this library's symbols from satisfying references in libraries opened
  // later.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    log_line(LogLevel::Error, kPluginManagerLogSource,
             "Failed to open " + path + ": " + (reason ? reason : ""));
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(handle, EDITOR_PLUGIN_REGISTER_SYMBOL);
  if (!symbol) {
    log_line(LogLevel::Error, kPluginManagerLogSource, "Missing editor_plugin_register in " + path);
    dlclose(handle);
    return nullptr;
  }
  const auto register_plugin = reinterpret_cast<EditorPluginRegisterFn>(symbol);
  // The record is read only while the library is open, so the refusals below log its id before
  // they call dlclose.
  const EditorPluginInfo* info = register_plugin();
  if (!info) {
    log_line(LogLevel::Error, kPluginManagerLogSource, "editor_plugin_register returned null in " + path);
    dlclose(handle);
    return nullptr;
  }
  if (info->api_version != EDITOR_PLUGIN_API_VERSION) {
    log_line(LogLevel::Error, source_of(info), "Plugin API version mismatch — refusing to load.");
    dlclose(handle);
    return nullptr;
  }
  // Runs before initialize, so a refused duplicate has nothing to shut down. Opening the same
  // library again gives the same handle with a higher reference count, so dlclose here leaves the
  // first load in place. Records without an id are not compared.
  if (info->id) {
    for (const LoadedPlugin& loaded : loaded_) {
      if (loaded.info->id && std::strcmp(loaded.info->id, info->id) == 0) {
        log_line(LogLevel::Warn, info->id, "Plugin with this id is already loaded — skipping duplicate.");
        dlclose(handle);
        return nullptr;
      }
    }
  }
  // A missing initialize counts as success; any nonzero result refuses the plug-in.
  if (info->initialize && info->initialize(&host_) != 0) {
    log_line(LogLevel::Error, source_of(info), "initialize() failed");
    dlclose(handle);
    return nullptr;
  }
  loaded_.push_back(LoadedPlugin{handle, info, path});
  log_line(LogLevel::Info, source_of(info), "Loaded " + path_to_utf8(library.filename()));
  return &loaded_.back();
}

void PluginManager::load_directory(const std::filesystem::path& folder) {
  std::error_code error;
  // The error_code overload reports a failed query as false instead of throwing, so an unreadable
  // path takes the same branch.
  if (!std::filesystem::is_directory(folder, error)) {
    log_line(LogLevel::Warn, kPluginManagerLogSource, "Not a directory: " + path_to_utf8(folder));
    return;
  }
  // The result is ignored on purpose of the loop: one refused library does not stop the ones after
  // it.
  for (const std::filesystem::path& library : plugin_libraries(folder)) load_one(library);
}

void PluginManager::unload_all() {
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
    // Must come before dlclose, since the record and the shutdown code belong to the library.
    if (it->info && it->info->shutdown) it->info->shutdown();
    if (it->handle) dlclose(it->handle);
  }
  // Drops entries whose handles are now closed, so the destructor finds nothing left to do after
  // an explicit unload_all.
  loaded_.clear();
}

bool PluginManager::is_enabled(std::string_view id) const {
  std::lock_guard lock(disabled_mutex_);
  return disabled_.find(std::string(id)) == disabled_.end();
}

void PluginManager::set_enabled(std::string_view id, bool enabled) {
  std::lock_guard lock(disabled_mutex_);
  if (enabled) {
    disabled_.erase(std::string(id));
  } else {
    disabled_.insert(std::string(id));
  }
}

// Returns the first match in load order, so an earlier plug-in that lists the key only in
// supported_extensions beats a later one that lists it in its own list. For example, "EPUB"
// arrives from find_rich_reader as "epub" and is sought in rich_extensions, then
// supported_extensions, of one plug-in before the next is tried.
const LoadedPlugin* PluginManager::find(std::uint32_t capability, ListField list, const std::string* key,
                                        bool needs_image_read) const {
  for (const LoadedPlugin& plugin : loaded_) {
    const EditorPluginInfo* info = plugin.info;
    if (!info) continue;
    if (info->id && !is_enabled(info->id)) continue;
    if ((info->capabilities & capability) == 0) continue;
    if (needs_image_read && !info->image_read) continue;
    // The member pointer is applied only when a key is given, which is why finders without a key
    // may pass null for the list.
    if (key && !list_contains(info->*list, *key) && !list_contains(info->supported_extensions, *key)) {
      continue;
    }
    return &plugin;
  }
  return nullptr;
}

namespace {

std::string lowered(std::string_view key) {
  std::string text(key);
  lower_ascii(text);
  return text;
}

}  // namespace

const LoadedPlugin* PluginManager::find_format_reader(std::string_view extension) const {
  const std::string key = lowered(extension);
  return find(EDITOR_CAP_FORMAT_READER, &EditorPluginInfo::supported_extensions, &key, false);
}

const LoadedPlugin* PluginManager::find_format_writer(std::string_view extension) const {
  const std::string key = lowered(extension);
  return find(EDITOR_CAP_FORMAT_WRITER, &EditorPluginInfo::supported_extensions, &key, false);
}

const LoadedPlugin* PluginManager::find_rich_reader(std::string_view extension) const {
  const std::string key = lowered(extension);
  return find(EDITOR_CAP_RICH_READER, &EditorPluginInfo::rich_extensions, &key, false);
}

const LoadedPlugin* PluginManager::find_rich_writer(std::string_view extension) const {
  const std::string key = lowered(extension);
  return find(EDITOR_CAP_RICH_WRITER, &EditorPluginInfo::rich_extensions, &key, false);
}

// The last argument passes over a plug-in that claims the capability but has no image_read, so a
// later one can still be found.
const LoadedPlugin* PluginManager::find_image_reader(std::string_view extension) const {
  const std::string key = lowered(extension);
  return find(EDITOR_CAP_IMAGE_READER, &EditorPluginInfo::image_extensions, &key, true);
}

// A language name and an extension are looked up alike, so either may match in either list.
const LoadedPlugin* PluginManager::find_syntax_highlighter(std::string_view language_or_extension) const {
  const std::string key = lowered(language_or_extension);
  return find(EDITOR_CAP_SYNTAX, &EditorPluginInfo::syntax_languages, &key, false);
}

const LoadedPlugin* PluginManager::find_vcs_provider() const {
  return find(EDITOR_CAP_VCS, nullptr, nullptr, false);
}

const LoadedPlugin* PluginManager::find_lsp() const { return find(EDITOR_CAP_LSP, nullptr, nullptr, false); }

const LoadedPlugin* PluginManager::find_project_config() const {
  return find(EDITOR_CAP_PROJECT_CONFIG, nullptr, nullptr, false);
}

}  // namespace editor
