// Finds the Unreal Engine project a folder or document belongs to: the first
// ".uproject" file in the start folder or any folder above it, with the
// project's name and its first module's name.
//
//   if (auto project = ue::find_uproject(current_file))
//     ... project->uproject.parent_path() is the project folder ...
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ue {

struct ProjectInfo {
  std::filesystem::path uproject;  // the .uproject file
  std::string project_name;        // its file name without the extension, UTF-8
  std::string module_name;         // first module named in it; project_name when none is
};

// Starts in `start` when it is a folder, else in its parent, and walks up to
// the file-system root without a depth limit. In each folder the first entry
// in listing order whose extension is exactly ".uproject" wins; a folder that
// cannot be listed is passed over. Nothing when no folder holds one. Never
// throws for missing or unreadable files or folders.
std::optional<ProjectInfo> find_uproject(const std::filesystem::path& start);

// The first module name of a .uproject text: after the first "\"Modules\"",
// the first "\"Name\"", then a colon, then the text between the next two
// double quotes. No JSON parsing and no unescaping; empty when any piece is
// missing.
std::string first_module_name(std::string_view uproject_text);

}  // namespace ue
