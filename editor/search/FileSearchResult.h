// What find in files hands back: one result per file that has matches, with
// every match's line, column and preview. editor::file_search moves each
// result into its caller's callback; the search panel stores and shows them.
// Positions count bytes of the file's UTF-8 text after its line endings were
// turned into LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

struct FileSearchMatch {
  std::uint32_t line = 0;    // 0-based
  std::uint64_t column = 0;  // bytes from the line's start to the match's start
  std::uint64_t length = 0;  // bytes of the match
  // The whole line without its line break, or for a line longer than
  // kPreviewLongLine a window of it holding the match and up to
  // kPreviewContext bytes on each side, cut on character boundaries.
  std::string preview;
  std::uint64_t preview_column = 0;  // column where `preview` begins; 0 for a whole line
};

struct FileSearchResult {
  std::string path;                       // as path_to_utf8_generic gives it
  std::vector<FileSearchMatch> matches;   // in text order; never empty when delivered
  std::uint64_t size = 0;                 // bytes when the result was made; 0 if unreadable
  std::int64_t mtime_ms = 0;              // last write, ms since 1970; 0 if unreadable
};

}  // namespace editor
