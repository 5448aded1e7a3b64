// Reading a file through a plug-in's plain format reader: the host decodes
// the file to UTF-8 (detected or forced encoding) and the plug-in turns that
// text into the editor's text.
//
//   auto outcome = editor::read_via_plugin(*manager.find_format_reader("csv"), path, std::nullopt);
//   if (auto* read = std::get_if<editor::PluginReadResult>(&outcome)) use(read->text);
//
// The plug-in is called on the caller's thread, without the call guard.
// The returned text is not normalised; callers hand it to the document.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "editor/encoding/TextEncoding.h"
#include "editor/plugins/LoadedPlugin.h"

namespace editor {

struct PluginReadResult {
  std::string text;                 // UTF-8, as the plug-in returned it
  encoding::TextEncoding encoding;  // the encoding the file was decoded from
};

enum class PluginReadError {
  Unreadable = 0,    // the file could not be opened or read
  DecodeFailed = 1,  // its bytes are not valid in the given or detected encoding; the plug-in was not called
  PluginFailed = 2,  // no read entry point, a non-zero status, or no data
};

// The plug-in's buffer is released through its own free function whatever
// the status.
std::variant<PluginReadResult, PluginReadError> read_via_plugin(
    const LoadedPlugin& plugin, const std::filesystem::path& path,
    std::optional<encoding::TextEncoding> forced);

}  // namespace editor
