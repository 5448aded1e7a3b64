// The notedown_codec plug-in: its record makes the host open and save
// ".md", ".markdown" and ".mdown" files through its format reader and
// writer, and both entries return the bytes they are given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "editor/PluginAPI.h"

namespace {

constexpr const char* kExtensions[] = {"md", "markdown", "mdown", nullptr};

void free_buffer(EditorBuffer* buffer) {
  if (!buffer || !buffer->data) return;
  std::free(buffer->data);
  buffer->data = nullptr;
  buffer->size = 0;
  buffer->capacity = 0;
}

// Fills `out` with a malloc'd copy of the `length` bytes at `bytes`, one byte
// at least, because the host counts a success without data as a failure.
int copy_into(const void* bytes, std::size_t length, EditorBuffer* out) {
  if (!out) return EDITOR_ERR_INVALID;
  std::memset(out, 0, sizeof *out);
  if (!bytes && length > 0) return EDITOR_ERR_INVALID;
  const std::size_t capacity = std::max<std::size_t>(length, 1);
  auto* data = static_cast<std::uint8_t*>(std::malloc(capacity));
  if (!data) return EDITOR_ERR_NO_MEMORY;
  if (length > 0) std::memcpy(data, bytes, length);
  out->data = data;
  out->size = length;
  out->capacity = capacity;
  out->free = free_buffer;
  return EDITOR_OK;
}

int read_md(const std::uint8_t* utf8, std::size_t length, EditorBuffer* out) { return copy_into(utf8, length, out); }

int write_md(const char* utf8, std::size_t length, EditorBuffer* out) { return copy_into(utf8, length, out); }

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
