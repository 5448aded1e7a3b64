// A compiled search over plain text: a literal pattern (exact or with simple
// case folding, optionally whole words) or a regular expression matched one
// line at a time (see LineRegex). Find in files compiles one per search and
// shares it among its worker threads; the search panel's line loader and
// preview mark matches in single lines with it.
//
//   const TextQuery query("needle", SearchOptions{.case_sensitive = false});
//   if (query.is_valid() && query.can_match_raw(file_bytes))
//     for (const SearchMatch& m : query.find_all(decoded_text)) { ... }
//
// Immutable after construction: every const member may run on many threads
// at once. A moved-from query is empty (never valid, finds nothing).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "editor/find/SearchOptions.h"

namespace editor {

class TextQuery {
 public:
  // Compiles the query; never fails (see is_valid). Copies the pattern.
  TextQuery(std::string_view pattern, SearchOptions options);
  ~TextQuery();
  TextQuery(TextQuery&&) noexcept;
  TextQuery& operator=(TextQuery&&) noexcept;
  TextQuery(const TextQuery&) = delete;
  TextQuery& operator=(const TextQuery&) = delete;

  // False for an empty pattern and for a regular expression that did not
  // compile.
  bool is_valid() const;
  SearchOptions options() const;

  // How many line breaks one match can contain: 0 for a regular expression
  // (a match never runs past its line's LF), else the LF count of the
  // pattern once its CR LF and lone CR became LF.
  std::uint64_t max_newlines() const;
  // The byte length of every match of a literal; 0 for a regular expression.
  std::uint64_t match_bytes() const;

  // Asked by a regular-expression search; true stops it.
  using StopPredicate = std::function<bool()>;

  // find_all_from(text, 0, stop).
  std::vector<SearchMatch> find_all(std::string_view text, const StopPredicate& stop = {}) const;
  // Matches starting at or after `from`, ascending and not overlapping;
  // empty when `from` > text.size(). Regular expressions see the line that
  // holds `from` whole, so `^` and `\b` are judged as in the full text.
  // `stop` (may be empty) is asked by a regular expression before every
  // match attempt and between its steps over empty matches (see LineRegex);
  // once it answers true the matches found so far come back. A literal's
  // scan is linear and does not ask it.
  std::vector<SearchMatch> find_all_from(std::string_view text, std::uint64_t from,
                                         const StopPredicate& stop = {}) const;

  // False only when the query certainly has no match in `bytes`, which are
  // a file's raw bytes before decoding: a literal of ASCII bytes without CR
  // or LF is looked for as it is (folding ASCII case when asked, whole words
  // not considered); every other query answers true.
  bool can_match_raw(std::string_view bytes) const;

 private:
  struct Impl;
  std::unique_ptr<const Impl> impl_;
};

}  // namespace editor
