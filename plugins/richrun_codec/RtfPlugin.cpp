// The richrun_codec plug-in's record: Rich Text Format files read as rich
// documents, written back, and kept recoverable as patches against the file.
#include "RtfEntries.h"
#include "RtfRead.h"
#include "RtfRecovery.h"
#include "editor/PluginAPI.h"

namespace {

constexpr const char* kExtensions[] = {"rtf", nullptr};

// Every field not set here stays null: no lifecycle entries and no plain
// read or write.
constexpr EditorPluginInfo make_info() {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = "com.editor.format.rtf";
  info.name = "RTF";
  info.version = "1.0.0";
  info.description = "Rich Text Format reader/writer";
  info.capabilities = EDITOR_CAP_RICH_READER | EDITOR_CAP_RICH_WRITER | EDITOR_CAP_RECOVERY;
  info.rich_extensions = kExtensions;
  info.rich_read = rtf_plugin::rtf_rich_read;
  info.rich_features = 0;  // every optional editing feature
  info.rich_write = rtf_plugin::rtf_rich_write;
  info.rich_paragraph_styles = EDITOR_RICH_STYLE_QUOTE;
  info.rich_image_scheme = richtext::kImageScheme;
  info.recovery_diff = rtf_plugin::rtf_recovery_diff;
  info.recovery_apply = rtf_plugin::rtf_recovery_apply;
  return info;
}

constexpr EditorPluginInfo kInfo = make_info();

}  // namespace

EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &kInfo; }
