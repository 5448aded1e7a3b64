// Whole reads of the small files of an index folder (manifest, statistics).
// Used by the loaders of both, so they refuse oversized files alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace editor::cidx {

// The bytes of the regular file at `path`; nothing when its size cannot be
// read, it is larger than `limit`, it cannot be opened or it reads short.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace editor::cidx
