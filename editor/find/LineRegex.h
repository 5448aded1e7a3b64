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
//   regex.for_each_match(context, begin, end, 0, [&](SearchMatch m) { hits.push_back(m); return true; }, cancel);
//
// Used by SearchEngine over document lines and by TextQuery over plain text.
// Immutable after construction; its searches may run on many threads at once.
#pragma once

#include <cstddef>
#include <functional>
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

namespace detail {
// Test seam: told the context offset of every point at which a search inside
// a line asks its cancel predicate, just before it asks. Null by default.
using RegexStepProbe = void (*)(std::size_t offset);
void set_regex_step_probe(RegexStepProbe probe);
}  // namespace detail

class LineRegex {
 public:
  // Asked during a search; true stops it.
  using Cancel = std::function<bool()>;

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

  // The match leftmost-first matching picks among those that start at
  // `start`, inside context[start, line_end]; nothing for none or an empty
  // one. Where every match starts with a literal, the first place holding
  // it at which this finds a match is where the search from an earlier
  // place would find it. Asks no cancel predicate.
  std::optional<SearchMatch> match_at(std::string_view context, std::size_t start, std::size_t line_end) const;

  // Calls `on_match(SearchMatch)` with the matches inside
  // context[line_begin, line_end) that start at or after `from`, in order:
  // the leftmost non-empty match, then the next one from its end, and so on.
  // Empty matches are stepped over: the result is that of searching again
  // one byte after each, though a run of them costs about one pass over the
  // line, not one per byte. Offsets are relative to `context`, which holds
  // the line and at most one byte before and after it.
  //
  // `cancel` (may be empty) is asked before every match attempt and between
  // the steps over empty matches, so a long line never holds it off for
  // longer than one pass over the line. Returns false when `on_match`
  // returned false or `cancel` answered true; true when the line was
  // searched to its end (or the expression is not ok).
  template <class OnMatch>
  bool for_each_match(std::string_view context, std::size_t line_begin, std::size_t line_end, std::size_t from,
                      OnMatch&& on_match, const Cancel& cancel) const {
    std::size_t start = from < line_begin ? line_begin : from;
    while (start <= line_end) {
      if (stop_requested(cancel, start)) return false;
      bool cancelled = false;
      const std::optional<SearchMatch> match = next_match(context, line_begin, line_end, start, cancel, cancelled);
      if (cancelled) return false;
      if (!match) return true;
      if (!on_match(*match)) return false;
      start = static_cast<std::size_t>(match->end);
    }
    return true;
  }

 private:
  // The leftmost non-empty match starting at or after `from`, or nothing
  // (also when `cancel` stopped the search: then `cancelled` is set).
  std::optional<SearchMatch> next_match(std::string_view context, std::size_t line_begin, std::size_t line_end,
                                        std::size_t from, const Cancel& cancel, bool& cancelled) const;
  static bool stop_requested(const Cancel& cancel, std::size_t offset);

  std::unique_ptr<re2::RE2> regex_;
  // Finds where the expression may report a non-empty match (see
  // NonEmptyPattern); null when it was not derived.
  std::unique_ptr<re2::RE2> skip_;
  // No non-empty match of the expression is ever reported.
  bool never_reported_ = false;
  std::string error_;
};

}  // namespace editor
