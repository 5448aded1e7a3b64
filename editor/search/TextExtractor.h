// How rich documents (books, RTF, PDF: whatever a rich-reader plug-in opens)
// become searchable plain text. Find in files and the content-index builder
// take one; the application builds it from its plug-in manager.
//
//   editor::TextExtractor ex{
//       [](const std::filesystem::path& p) { return p.extension() == ".epub"; },
//       [](const std::filesystem::path& p, std::string_view bytes, const std::function<bool()>& stop)
//           -> std::optional<std::string> { return to_text(bytes); }};
//
// Usable only when both callables are set; a caller treats a half-set
// extractor as absent.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace editor {

struct TextExtractor {
  // Whether the file can be turned into text. Find in files passes a path
  // made of the file name alone (the full path when the name is not UTF-8)
  // and asks once per extension and search.
  std::function<bool(const std::filesystem::path&)> handles;
  // The document's plain UTF-8 text from its whole content, or nothing when
  // it cannot be extracted or `stop` turned true. May run on two threads at
  // once.
  std::function<std::optional<std::string>(const std::filesystem::path& path, std::string_view bytes,
                                           const std::function<bool()>& stop)>
      extract;

  bool usable() const { return handles && extract; }
};

}  // namespace editor
