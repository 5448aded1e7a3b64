// Decides, per find-in-files call, whether a file is searched as a rich
// document (through the TextExtractor) or as plain text. The extractor's
// `handles` is asked once per file extension and the answer cached, so the
// first file of an extension decides for all its namesakes in this call;
// extensions that differ in case are asked separately. Calling thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "editor/search/TextExtractor.h"

namespace editor::detail {

class RichFiles {
 public:
  // Keeps `extractor` only when it is usable; may be null.
  explicit RichFiles(const TextExtractor* extractor);

  // The usable extractor, or null.
  const TextExtractor* extractor() const { return extractor_; }

  // For a UTF-8 file name (no folder part).
  bool is_rich_name(std::string_view name);
  // For a path: its file name when that is well-formed UTF-8; else `handles` is asked
  // with the full path and nothing is cached.
  bool is_rich_path(const std::filesystem::path& path);

 private:
  const TextExtractor* extractor_;
  std::unordered_map<std::string, bool> by_extension_;
};

// The extension of a file name, dot included: from the last dot; empty for no
// dot, for a name whose only dot is its first byte, and for "." and "..".
std::string_view name_extension(std::string_view name);

}  // namespace editor::detail
