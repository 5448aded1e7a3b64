/*
 * Loads a file into memory, decodes it to UTF-8 and passes that text to the plug-in's C entry
 * point, then copies the answer into a string the caller owns. Each stage has its own error and
 * stops the ones after it.
 */
#include "editor/plugins/PluginRead.h"

#include <cstdio>
#include <memory>

#include "editor/encoding/Decoding.h"

namespace editor {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.append(chunk, got);
    // A short read means end of file or an error; `ferror` below tells them apart. A file of
    // exactly 65536 bytes takes a second read that returns 0.
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

}  // namespace

std::variant<PluginReadResult, PluginReadError> read_via_plugin(
    const LoadedPlugin& plugin, const std::filesystem::path& path,
    std::optional<encoding::TextEncoding> forced) {
  if (!plugin.info || !plugin.info->read) return PluginReadError::PluginFailed;
  const std::optional<std::string> bytes = read_whole(path);
  if (!bytes) return PluginReadError::Unreadable;
  std::optional<encoding::DecodedText> decoded = encoding::decode_text(*bytes, forced);
  if (!decoded) return PluginReadError::DecodeFailed;

  // Zeroed so that `data` and `free` are null if the plug-in leaves them unset.
  EditorBuffer buffer{};
  const int status = plugin.info->read(reinterpret_cast<const std::uint8_t*>(decoded->text.data()),
                                       decoded->text.size(), &buffer);
  std::optional<std::string> text;
  // Copied before the buffer is freed. Non-null data of size 0 is a valid empty text, not a
  // failure.
  if (status == EDITOR_OK && buffer.data) {
    text.emplace(reinterpret_cast<const char*>(buffer.data), buffer.size);
  }
  if (buffer.free) buffer.free(&buffer);
  if (!text) return PluginReadError::PluginFailed;
  return PluginReadResult{std::move(*text), decoded->encoding};
}

}  // namespace editor
