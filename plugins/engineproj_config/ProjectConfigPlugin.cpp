// The engineproj_config plug-in: prepares clangd for Unreal Engine projects.
// Given the folder the user works in and the current document, it finds the
// project's .uproject, reads the Visual Studio project Unreal's build tool
// generated for it and keeps a generated block of compile flags in the
// .clangd next to the .uproject, which clangd then reads by itself.
//
// No state and no threads: every call reads what it needs again.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "editor/PluginAPI.h"
#include "editor/io/AtomicFileWriter.h"
#include "editor/util/UnixTime.h"
#include "plugins/engineproj_config/ClangdBlock.h"
#include "plugins/engineproj_config/ProjectFiles.h"
#include "plugins/engineproj_config/UeProject.h"
#include "plugins/engineproj_config/VcxprojReader.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kIntermediateFolder = "Intermediate";
constexpr const char* kProjectFilesFolder = "ProjectFiles";
constexpr const char* kVcxprojExtension = ".vcxproj";
constexpr const char* kClangdFileName = ".clangd";

// The Visual Studio project's modification time in nanoseconds since 1970
// (the low 64 bits of the count); 0 when it cannot be read, which makes every
// call rewrite the block.
std::uint64_t project_stamp(const fs::path& vcxproj) {
  return static_cast<std::uint64_t>(editor::mtime_unix_ns(vcxproj).value_or(0));
}

int ensure(const EditorProjectConfigRequest& request) {
  const bool has_file = request.file != nullptr && request.file[0] != '\0';
  const std::optional<ue::ProjectInfo> project = ue::find_uproject(has_file ? request.file : request.root);
  if (!project) return EDITOR_PROJECT_CONFIG_NOT_APPLICABLE;

  const fs::path folder = project->uproject.parent_path();
  const fs::path vcxproj =
      folder / kIntermediateFolder / kProjectFilesFolder / (project->project_name + kVcxprojExtension);
  std::error_code error;
  if (!fs::exists(vcxproj, error)) return EDITOR_PROJECT_CONFIG_MISSING_PROJECT;

  ue::CompileModel model = ue::parse_vcxproj(vcxproj, project->project_name);
  if (!model.ok) return EDITOR_PROJECT_CONFIG_FAILED;
  // Only the forced-include search differs between the two names.
  if (model.forced_include.empty() && project->module_name != project->project_name) {
    model = ue::parse_vcxproj(vcxproj, project->module_name);
    if (!model.ok) return EDITOR_PROJECT_CONFIG_FAILED;
  }
  const std::uint64_t stamp = project_stamp(vcxproj);

  // Only a missing .clangd counts as empty: rewriting one that could not be
  // read would drop the user's own settings in it.
  const fs::path target = folder / kClangdFileName;
  const ue::FileBytes existing = ue::read_file(target);
  if (existing.status == ue::FileBytes::Status::Failed) return EDITOR_PROJECT_CONFIG_FAILED;
  if (request.force == 0 && stamp != 0 && ue::extract_stamp(existing.bytes) == stamp) {
    return EDITOR_PROJECT_CONFIG_UP_TO_DATE;
  }

  // Written beside and renamed over, so a failed write leaves the old file.
  const std::string text = ue::merge_block(existing.bytes, ue::render_block(model, stamp));
  editor::AtomicFileWriter writer;
  if (!writer.open(target) || !writer.write(text) || !writer.commit()) return EDITOR_PROJECT_CONFIG_FAILED;
  return EDITOR_PROJECT_CONFIG_WRITTEN;
}

int project_config_ensure(const EditorProjectConfigRequest* request) {
  if (request == nullptr || request->root == nullptr) return EDITOR_PROJECT_CONFIG_NOT_APPLICABLE;
  try {
    return ensure(*request);
  } catch (...) {
    return EDITOR_PROJECT_CONFIG_FAILED;
  }
}

// Every entry the plug-in does not offer stays null (no initialize, no
// shutdown); filled field by field because the record has dozens of them.
constexpr EditorPluginInfo make_info() {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = "com.editor.projectconfig.ue";
  info.name = "UE clangd config";
  info.version = "1.0.0";
  info.description = "Generates .clangd for Unreal Engine projects from UBT output";
  info.capabilities = EDITOR_CAP_PROJECT_CONFIG;
  info.project_config_ensure = project_config_ensure;
  return info;
}

constexpr EditorPluginInfo kInfo = make_info();

}  // namespace

EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &kInfo; }
