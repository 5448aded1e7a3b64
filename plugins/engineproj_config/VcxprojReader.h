// Reads what clangd needs from the Visual Studio project that Unreal's build
// tool generates for a game (Intermediate/ProjectFiles/<Game>.vcxproj and the
// shared UECommon.props beside it): include folders, a few compiler flags and
// the module's forced-include header.
//
//   ue::CompileModel model = ue::parse_vcxproj(vcxproj, "Game");
//   if (!model.ok) return failure;
//
// The texts are scanned for fixed element names; nothing parses XML, expands
// MSBuild properties (entries still holding "$(" are dropped) or decodes XML
// entities. Paths inside the texts are Windows-style: absolute when they start
// with a letter and a colon or with two separators ('/' or '\'), relative
// otherwise.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ue {

struct CompileModel {
  std::vector<std::string> includes;  // include folders, each once, in the order found
  std::vector<std::string> flags;     // at most: the standard, "/permissive-", "/Zc:__cplusplus"
  std::string forced_include;         // the module's definitions header; empty when not found
  bool ok = false;                    // exactly when includes is not empty
};

// Reads `vcxproj` and the UECommon.props beside it (missing: no entries from
// it) and parses them; the project folder is three levels above the file, the
// project-files folder is the file's own. A missing project file gives a
// model that is not ok. `name` picks the forced-include header
// ("Definitions.<name>.h"). Never throws for missing or unreadable files.
CompileModel parse_vcxproj(const std::filesystem::path& vcxproj, std::string_view name);

// The model of the two texts. Relative include entries are joined to
// `project_files_folder` and normalised to '\' separators, never climbing
// above the root; absolute entries are kept as written. The first
// "$(SolutionDir)" of the forced include becomes `project_folder` and a '\'.
CompileModel parse_vcxproj_text(std::string_view vcxproj, std::string_view props, std::string_view name,
                                std::string_view project_folder, std::string_view project_files_folder);

}  // namespace ue
