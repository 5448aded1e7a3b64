// A file-level pre-test for regular-expression searches: the literal
// fragments (atoms) every match of the expression must contain, looked for
// in a file's raw bytes before it is decoded and matched line by line. A file
// holding none of the needed atoms is skipped, as can_match_raw skips files
// for literals. Built once per find-in-files call; const use from many
// workers at once.
//
// The atoms and the rules for which expressions get them (no inline flags;
// when folding case, ASCII atoms without k and s) are RegexAtoms'.
#pragma once

#include <memory>
#include <string_view>

#include "editor/find/SearchOptions.h"

namespace editor {

class RegexAtoms;

namespace detail {

class RegexPrefilter {
 public:
  // An inactive prefilter (can_match always true) unless `options.regex`.
  RegexPrefilter(std::string_view pattern, SearchOptions options);
  ~RegexPrefilter();
  RegexPrefilter(const RegexPrefilter&) = delete;
  RegexPrefilter& operator=(const RegexPrefilter&) = delete;

  // False only when the raw bytes of a UTF-8 or single-byte text certainly
  // hold no match.
  bool can_match(std::string_view raw) const;
  bool active() const;

 private:
  std::unique_ptr<const RegexAtoms> atoms_;  // null: nothing to test
};

}  // namespace detail
}  // namespace editor
