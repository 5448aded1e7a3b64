#include "plugins/engineproj_config/UeProject.h"

#include <string_view>
#include <system_error>

#include "editor/encoding/PathUtf8.h"
#include "plugins/engineproj_config/ProjectFiles.h"

namespace ue {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProjectExtension = ".uproject";
constexpr std::string_view kModulesKey = "\"Modules\"";
constexpr std::string_view kNameKey = "\"Name\"";

// The first .uproject entry of `folder`; empty when there is none or the
// listing fails (a listing error ends the folder's scan).
fs::path project_entry(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    const fs::path& entry = it->path();
    if (entry.extension() == kProjectExtension) return entry;
  }
  return {};
}

}  // namespace

std::string first_module_name(std::string_view text) {
  std::size_t at = text.find(kModulesKey);
  if (at == std::string_view::npos) return {};
  at = text.find(kNameKey, at + kModulesKey.size());
  if (at == std::string_view::npos) return {};
  at = text.find(':', at + kNameKey.size());
  if (at == std::string_view::npos) return {};
  const std::size_t open = text.find('"', at + 1);
  if (open == std::string_view::npos) return {};
  const std::size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(text.substr(open + 1, close - open - 1));
}

std::optional<ProjectInfo> find_uproject(const fs::path& start) {
  std::error_code error;
  fs::path folder = fs::is_directory(start, error) ? start : start.parent_path();
  while (!folder.empty()) {
    if (fs::path match = project_entry(folder); !match.empty()) {
      ProjectInfo info;
      info.project_name = editor::path_to_utf8(match.stem());
      info.module_name = first_module_name(read_all(match));
      if (info.module_name.empty()) info.module_name = info.project_name;
      info.uproject = std::move(match);
      return info;
    }
    // The root is its own parent; a path like "//" may not compare equal to
    // its root path, so the parent check ends the walk there as well.
    fs::path parent = folder.parent_path();
    if (folder.root_path() == folder || parent == folder) return std::nullopt;
    folder = std::move(parent);
  }
  return std::nullopt;
}

}  // namespace ue
