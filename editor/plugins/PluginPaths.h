// Where native and web plug-ins live on this platform: shared objects with
// the ".so" suffix in a "plugins" folder beside the program's binary (in the
// build tree and in the installed layout alike), web plug-ins in its
// "webplugins" subfolder. Plug-in libraries carry no "lib" prefix, so their
// base names are the plug-ins' names.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace editor {

// The file-name suffix load_directory accepts, compared exactly.
inline constexpr std::string_view kPluginSuffix = ".so";
inline constexpr std::string_view kPluginFolderName = "plugins";
inline constexpr std::string_view kWebPluginFolderName = "webplugins";

// The folder of the running binary; empty when the system cannot say.
std::filesystem::path program_directory();

// program_directory() / "plugins"; empty when the program folder is unknown.
std::filesystem::path plugin_directory();

// plugin_directory() / "webplugins"; empty when the program folder is unknown.
std::filesystem::path web_plugin_directory();

// The plug-in libraries of `folder` in directory order: every entry that is a
// regular file (links followed) and whose extension is exactly
// kPluginSuffix; not recursive. Empty when `folder` cannot be read.
std::vector<std::filesystem::path> plugin_libraries(const std::filesystem::path& folder);

}  // namespace editor
