// A file-level pre-test for regular-expression searches: the literal
// fragments (atoms) every match of the expression must contain, looked for
// in a file's raw bytes before it is decoded and matched line by line. A file
// holding none of the needed atoms is skipped, as can_match_raw skips files
// for literals. Built once per find-in-files call; const use from many
// workers at once.
//
// Only case-sensitive expressions without inline flags get atoms: folding
// would let a match use characters (the Kelvin sign for k) that an ASCII
// search for the atom does not see.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "editor/find/SearchOptions.h"
#include "editor/find/TextQuery.h"

namespace re2 {
class FilteredRE2;
}

namespace editor::detail {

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
  bool active() const { return filter_ != nullptr; }

 private:
  std::unique_ptr<re2::FilteredRE2> filter_;  // null: nothing to test
  // Each atom as the pattern spells it, or ASCII case folded when the
  // pattern does not say one way.
  std::vector<TextQuery> atoms_;
};

}  // namespace editor::detail
