/*
 * Reduces a path to its name and the name to its extension, then looks that up in a cache the
 * extractor fills on a miss.
 */
#include "editor/search/RichFiles.h"

#include "editor/search/TextParts.h"

namespace editor::detail {

std::string_view name_extension(std::string_view name) {
  if (name == "." || name == "..") return {};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  // "a.tar.gz" gives ".gz", "a." gives ".", ".bashrc" never gets here.
  return name.substr(dot);
}

RichFiles::RichFiles(const TextExtractor* extractor)
    : extractor_(extractor != nullptr && extractor->usable() ? extractor : nullptr) {}

bool RichFiles::is_rich_name(std::string_view name) {
  if (extractor_ == nullptr) return false;
  // Names without an extension share the empty key, so whichever comes first decides for
  // "Makefile" and ".bashrc" alike.
  std::string extension(name_extension(name));
  if (const auto it = by_extension_.find(extension); it != by_extension_.end()) return it->second;
  const bool rich = extractor_->handles(std::filesystem::path(std::string(name)));
  by_extension_.emplace(std::move(extension), rich);
  return rich;
}

bool RichFiles::is_rich_path(const std::filesystem::path& path) {
  if (extractor_ == nullptr) return false;
  const std::optional<std::string> name = file_name_utf8(path);
  if (!name) return extractor_->handles(path);
  return is_rich_name(*name);
}

}  // namespace editor::detail
