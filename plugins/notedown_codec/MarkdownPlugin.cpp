// The notedown_codec plug-in: its record makes the host open and save
// ".md", ".markdown" and ".mdown" files through its format reader and
// writer, and both entries return the bytes they are given.
#include <cstddef>
#include <cstdint>

#include "TextCopy.h"
#include "editor/PluginAPI.h"

namespace {

constexpr const char* kExtensions[] = {"md", "markdown", "mdown", nullptr};

int read_md(const std::uint8_t* utf8, std::size_t length, EditorBuffer* out) {
  return textcopy::copy_into(utf8, length, out);
}

int write_md(const char* utf8, std::size_t length, EditorBuffer* out) { return textcopy::copy_into(utf8, length, out); }

// Every field not set here stays null: no lifecycle entries, no highlighter.
constexpr EditorPluginInfo make_info() {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = "com.editor.format.md";
  info.name = "Markdown";
  info.version = "1.1.0";
  info.author = "editor";
  info.description = "Markdown reader/writer.";
  info.capabilities = EDITOR_CAP_FORMAT_READER | EDITOR_CAP_FORMAT_WRITER;
  info.supported_extensions = kExtensions;
  info.read = read_md;
  info.write = write_md;
  return info;
}

constexpr EditorPluginInfo g_info = make_info();

}  // namespace

EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &g_info; }
