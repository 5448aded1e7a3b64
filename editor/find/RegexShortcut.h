// What lets a regular-expression search of a document skip most of its
// lines without changing what it finds, read from the expression once:
//
//   - literals: runs of plain characters that every match holds, so a line
//     without one of them is never handed to the expression (and one that
//     every match starts with tells where matches can start);
//   - single_line: no match can hold a line break, so a run of whole lines
//     can be handed to the expression at once instead of line by line (the
//     matches come out the same, as none can reach from one line into the
//     next).
//
//   const RegexShortcut shortcut = regex_shortcut("(?m)error [0-9]+ timeout", true);
//   // shortcut.literals: {"error", "timeout"}; shortcut.single_line: true
//
// The source is read with RE2's syntax (RegexSyntax); anything that reader
// does not follow gives no shortcut. A folded letter counts as plain only
// when it is ASCII other than k and s, whose folds include characters
// outside ASCII (the Kelvin sign, the long s).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace editor::detail {

struct RegexLiteral {
  std::string text;
  bool fold = false;    // ASCII letters match in either case
  bool prefix = false;  // every match starts with it
};

struct RegexShortcut {
  std::vector<RegexLiteral> literals;  // each one held by every match; may be none
  bool single_line = false;
};

// `source` as compiled (the flags group included); `case_sensitive` the
// option it was compiled with.
RegexShortcut regex_shortcut(std::string_view source, bool case_sensitive);

}  // namespace editor::detail
