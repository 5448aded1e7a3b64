// What a search looks for and what it finds: the options shared by the
// in-document search (SearchEngine), compiled queries over plain text
// (TextQuery) and find in files, and the byte range of one match.
#pragma once

#include <cstdint>

namespace editor {

struct SearchOptions {
  bool case_sensitive = false;
  // Literal searches only: the bytes around a match must not be word bytes
  // (see is_word_byte). Regular expressions are matched as given.
  bool whole_word = false;
  bool regex = false;
};

// One match: byte offsets into the searched text or document, `end`
// exclusive. Lists of matches are ascending by `start`.
struct SearchMatch {
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const SearchMatch&, const SearchMatch&) = default;
};

}  // namespace editor
