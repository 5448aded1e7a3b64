// A regular expression compiled once and matched one line at a time, with
// the options every regular-expression search of the editor shares: RE2 with
// at most 8 MiB of program memory, UTF-8 input, Perl-like syntax,
// leftmost-first matching, '.' never matching LF, no error logging.
//
// `^` and `$` match at the start and end of every line (before its LF), so
// `a$` finds the `a` of "a\nb". A line is handed over with its LF, so a
// pattern may match the LF itself (`a\n`), but no match runs past it. The
// caller passes the line together with one byte on each side where the text
// has them; those bytes are context only and decide `^`, `$` and `\b` at the
// line's borders, and keep `\A` and `\z` to the ends of the whole text.
//
// Used by SearchEngine over document lines and by TextQuery over plain text.
// Immutable after construction; `next_match` may run on many threads at once.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "editor/find/SearchOptions.h"

namespace re2 {
class RE2;
}

namespace editor {

// RE2's program budget for one expression.
inline constexpr std::int64_t kRegexMaxMemory = 8'388'608;

class LineRegex {
 public:
  LineRegex(std::string_view pattern, bool case_sensitive);
  ~LineRegex();
  LineRegex(LineRegex&&) noexcept;
  LineRegex& operator=(LineRegex&&) noexcept;
  LineRegex(const LineRegex&) = delete;
  LineRegex& operator=(const LineRegex&) = delete;

  // False for a pattern that does not compile (syntax, or over the budget).
  bool ok() const;
  // RE2's error text about the pattern as the user wrote it; empty when ok.
  const std::string& error() const { return error_; }

  // The leftmost non-empty match that starts at or after `from` inside
  // context[line_begin, line_end); empty matches are stepped over one byte
  // at a time. Offsets are relative to `context`, which holds the line and at
  // most one byte before and after it. Nothing when !ok().
  std::optional<SearchMatch> next_match(std::string_view context, std::size_t line_begin,
                                        std::size_t line_end, std::size_t from) const;

 private:
  std::unique_ptr<re2::RE2> regex_;
  std::string error_;
};

}  // namespace editor
