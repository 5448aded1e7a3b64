/*
 * Finds the plug-in folders from the location of the running executable and lists the libraries in
 * a folder. The web folder builds on the plug-in folder and that one on the program folder; each
 * hands on an empty path, because joining a name to it would give a path relative to the working
 * directory.
 */
#include "editor/plugins/PluginPaths.h"

#include <system_error>

namespace editor {

std::filesystem::path program_directory() {
  std::error_code error;
  const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return binary.parent_path();
}

std::filesystem::path plugin_directory() {
  const std::filesystem::path program = program_directory();
  if (program.empty()) return {};
  return program / kPluginFolderName;
}

std::filesystem::path web_plugin_directory() {
  const std::filesystem::path plugins = plugin_directory();
  if (plugins.empty()) return {};
  return plugins / kWebPluginFolderName;
}

std::vector<std::filesystem::path> plugin_libraries(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> libraries;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
    // Kept apart from `error`, so an entry whose type cannot be read is skipped without ending the
    // loop.
    std::error_code type_error;
    // "a.so.1" has the extension ".1" and is left out.
    if (it->is_regular_file(type_error) && it->path().extension() == kPluginSuffix) libraries.push_back(it->path());
  }
  return libraries;
}

}  // namespace editor
