// From a regular expression, a second one that finds where the first can
// report a non-empty match. LineRegex uses it to step over a run of empty
// matches in one search instead of one search per byte, which on a long
// line makes the difference between linear and quadratic time:
//
//   const NonEmptyPattern skip = non_empty_pattern("(?m)(.*foo)?", true, 1);
//   // skip.kind == Derived; skip.pattern matches the non-empty text ".*foo" can.
//
// The derived expression matches a superset: every position where the
// leftmost-first rule can report a non-empty match of the source starts a
// match of it, and it may match elsewhere too, so its hits are candidates to
// confirm with the source. Paths that an earlier path matching empty text
// unconditionally always shadows (`a*?`, the `a` of `(|a)`) are left out.
//
// The source is read with RE2's syntax and must already have compiled with
// RE2 (which it reports as `capturing_groups` groups); anything this reader
// does not follow gives Unknown, and the caller steps the plain way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace editor::detail {

struct NonEmptyPattern {
  enum class Kind : std::uint8_t {
    Unknown,        // not derived
    NeverEmpty,     // the source never matches empty text: nothing to step over
    NeverReported,  // no non-empty match of the source is ever reported
    Derived,        // `pattern` finds the candidates
  };
  Kind kind = Kind::Unknown;
  std::string pattern;  // Derived only; compile it with the source's options
};

// `source` is the expression as compiled; `case_sensitive` the option it was
// compiled with.
NonEmptyPattern non_empty_pattern(std::string_view source, bool case_sensitive, int capturing_groups);

}  // namespace editor::detail
