/*
 * Hands out a path's native bytes as a string.
 */
#include "editor/encoding/PathUtf8.h"

namespace editor {

std::string path_to_utf8(const std::filesystem::path& path) { return path.native(); }

}  // namespace editor
