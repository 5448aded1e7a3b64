// Byte-wise glob matching of one pattern against one "/"-separated relative
// path: the innermost layer of every folder rule (ignore files, exclude and
// whitelist lists, query filters).
//
//   editor::glob_match("src/**/*.c", "src/a/b/x.c", false);   // true
//   editor::glob_match("*.LOG", "x.log", true);               // true
//
// "*" never crosses "/", "**" as a whole segment spans segments, "?" is one
// byte but not "/", "[...]" is a class ("!" or "^" negates; never "/"), "\"
// escapes. Allocates nothing; recurses only at stars.
#pragma once

#include <string_view>

namespace editor {

// Outcome of matching the rest of a pattern at one text position. The two
// stop outcomes prune the search: a star loop returns them unchanged, and only
// a "**/" loop goes on after StopAtSlash.
enum class GlobResult {
  Match = 0,
  NoMatch = 1,
  StopAtSlash = 2,  // a single star reached a "/"
  TextEnded = 3,    // the text ran out while pattern remained
};

// The matcher behind glob_match, exposed for its stop outcomes.
GlobResult glob_at(std::string_view pattern, std::string_view text, bool ignore_case);

// True when the whole text matches the whole pattern. With ignore_case the
// ASCII letters fold; classes then also admit a byte whose other case lies in
// them.
bool glob_match(std::string_view pattern, std::string_view text, bool ignore_case);

}  // namespace editor
