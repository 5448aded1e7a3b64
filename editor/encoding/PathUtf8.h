// A filesystem path as the editor's UTF-8 text, for messages, records and
// language lookup. The native path form here is UTF-8 bytes, so the bytes are
// copied unchanged (no validation, no normalisation).
#pragma once

#include <filesystem>
#include <string>

namespace editor {

std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace editor
