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

}  // namespace editor
