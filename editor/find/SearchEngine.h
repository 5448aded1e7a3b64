// In-document search over a piece table, without copying the document:
// literal patterns stream the table's chunks, regular expressions read one
// line at a time (see LineRegex for `^`, `$` and line breaks). The editor
// tab's find bar, match highlighting and next/previous-occurrence commands
// call it.
//
//   auto next = SearchEngine::find_next(table, "needle", caret, options);
//   auto visible = SearchEngine::find_all_in_range(table, "needle", top, bottom, options);
//
// Offsets are document byte offsets; lists are ascending by start. An empty
// pattern, a regular expression that does not compile or a start past the end
// give nothing. Stateless; called on the thread that owns the table.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/find/SearchOptions.h"
#include "editor/text/PieceTable.h"

namespace editor {

class SearchEngine {
 public:
  // Asked while find_all runs; true stops it with the matches found so far.
  using CancelPredicate = std::function<bool()>;

  // Every search also takes a cancel flag (may be null) that another thread
  // sets to stop it; the search then returns what it found so far (nothing,
  // for find_next). The flag is read between 1 MiB slices of the text
  // (literal), or before every match attempt and between the steps over
  // empty matches (regular expression), so however long a line, the flag is
  // seen within one pass over it. find_all's `cancel` keeps its own cadence,
  // which the flag never changes.

  // RE2's error text when `options.regex` is set and `pattern` does not
  // compile; nothing otherwise.
  static std::optional<std::string> regex_error(std::string_view pattern, SearchOptions options);

  // The first match starting at or after `from`. Forward only; never wraps.
  static std::optional<SearchMatch> find_next(const PieceTable& table, std::string_view pattern,
                                              std::uint64_t from, SearchOptions options,
                                              const std::atomic<bool>* cancel_flag = nullptr);

  // Every match, not overlapping. `cancel` (may be empty) is asked at a
  // fixed cadence that callers count on: before the search for each match
  // (literal: once more than there are matches, however the text lies in
  // pieces) or before every line (regular expression), and nowhere else;
  // when it answers true the matches found so far come back. A predicate
  // that answers true once asked more than k + 1 times therefore caps a
  // literal search at k + 1 matches. No cap of its own on the count: the size
  // mode's cap belongs to the caller. A long scan with few matches is
  // stopped through `cancel_flag`, read between 1 MiB slices.
  static std::vector<SearchMatch> find_all(const PieceTable& table, std::string_view pattern,
                                           SearchOptions options, const CancelPredicate& cancel = {},
                                           const std::atomic<bool>* cancel_flag = nullptr);

  // find_all's regular-expression walk over a part of the text, so that a
  // caller can go through a document a slice at a time: the lines from the
  // one holding `from` up to, not including, the first line that starts at
  // or after `until`. `cancel` is asked before each of those lines, as
  // find_all asks it. `next` is where the following slice starts: the first
  // line not read, or the size once the walk reached the end; `stopped`
  // when `cancel` ended it. A line is read whole, however long.
  struct RegexLines {
    std::vector<SearchMatch> matches;
    std::uint64_t next = 0;
    bool stopped = false;
  };
  static RegexLines find_regex_lines(const PieceTable& table, std::string_view pattern, std::uint64_t from,
                                     std::uint64_t until, SearchOptions options,
                                     const CancelPredicate& cancel = {},
                                     const std::atomic<bool>* cancel_flag = nullptr);

  // Literal matches (the `regex` flag is not consulted) that start in
  // [from, to), overlapping ones included: aa in aaaa gives [0,2) [1,3) [2,4).
  // A match starting before `to` is reported whole. Whole-word tests see the
  // bytes outside the range.
  static std::vector<SearchMatch> find_all_in_range(const PieceTable& table, std::string_view pattern,
                                                    std::uint64_t from, std::uint64_t to,
                                                    SearchOptions options,
                                                    const std::atomic<bool>* cancel_flag = nullptr);
};

}  // namespace editor
