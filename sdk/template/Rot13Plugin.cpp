// A complete Kiv plug-in: a format reader and writer for ".rot13" files,
// whose text is kept ROT13-encoded on disk and edited in clear in Kiv.
// To start a plug-in of your own, copy this folder, rename the target in
// CMakeLists.txt and the id in kInfo, and replace rot13_copy.
//
// The rules of the interface (all of them are in <kiv/PluginAPI.h>):
// - Kiv calls editor_plugin_register once and keeps the pointer, so the
//   record and everything it points to are static.
// - Kiv may call an entry point from its GUI thread and from worker threads,
//   also at the same time: keep no mutable state, or guard it.
// - What Kiv passes in is Kiv's and lives only for the call; what the
//   plug-in hands out is the plug-in's and carries its own free function,
//   which Kiv calls exactly once when it has copied what it needs.
// - No exception may leave an entry point: report failures by status.
#include <kiv/PluginAPI.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const char* const kExtensions[] = {"rot13", nullptr};

char rot13(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>('a' + (c - 'a' + 13) % 26);
  if (c >= 'A' && c <= 'Z') return static_cast<char>('A' + (c - 'A' + 13) % 26);
  return c;  // everything else, UTF-8 sequences included, stays as it is
}

void free_buffer(EditorBuffer* buffer) {
  std::free(buffer->data);
  buffer->data = nullptr;
  buffer->size = 0;
  buffer->capacity = 0;
}

// Fills `out` with the ROT13 of `text`. The buffer is never empty, since Kiv
// takes a success without data as a failure.
int rot13_copy(const char* text, std::size_t length, EditorBuffer* out) {
  if (!out || (!text && length > 0)) return EDITOR_ERR_INVALID;
  const std::size_t capacity = length > 0 ? length : 1;
  auto* data = static_cast<std::uint8_t*>(std::malloc(capacity));
  if (!data) return EDITOR_ERR_NO_MEMORY;
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(rot13(text[i]));
  out->data = data;
  out->size = length;
  out->capacity = capacity;
  out->free = free_buffer;
  return EDITOR_OK;
}

// ROT13 undoes itself: reading and writing are the same step.
int read_rot13(const std::uint8_t* utf8, std::size_t length, EditorBuffer* out) {
  return rot13_copy(reinterpret_cast<const char*>(utf8), length, out);
}

int write_rot13(const char* utf8, std::size_t length, EditorBuffer* out) { return rot13_copy(utf8, length, out); }

// Every field not set here stays null: the plug-in offers nothing else.
constexpr EditorPluginInfo make_info() {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = "com.example.format.rot13";
  info.name = "ROT13 example";
  info.version = "1.0.0";
  info.author = "Example";
  info.description = "Opens .rot13 files in clear text and saves them encoded.";
  info.capabilities = EDITOR_CAP_FORMAT_READER | EDITOR_CAP_FORMAT_WRITER;
  info.supported_extensions = kExtensions;
  info.read = read_rot13;
  info.write = write_rot13;
  return info;
}

constexpr EditorPluginInfo kInfo = make_info();

}  // namespace

EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &kInfo; }
