// The literal fragments (atoms) that every match of a regular expression
// must contain, as RE2's FilteredRE2 finds them, looked for with the literal
// matcher. Find in files uses them twice: a file whose raw bytes hold too
// few of them is skipped before it is decoded, and in a text that may match,
// only the lines that hold an atom are handed to the expression.
//
//   const RegexAtoms atoms("\\w+_SUSPEND", /*case_sensitive=*/true);
//   if (!atoms.can_match_raw(bytes)) skip();
//   RegexAtoms::Cursor cursor(atoms, text);
//   for (auto at = cursor.next(0); at != RegexAtoms::npos; at = cursor.next(end_of_line(at))) ...
//
// An expression gets atoms only when it is free of inline flags (which could
// change case rules half way) and, when it folds case, only when every atom
// is ASCII without k and s: RE2 folds those to characters outside ASCII (the
// Kelvin sign, the long s), which an ASCII search for the atom would miss.
//
// Immutable after construction; const members may run on many threads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/find/LiteralMatcher.h"

namespace re2 {
class FilteredRE2;
}

namespace editor {

class RegexAtoms {
 public:
  static constexpr std::size_t npos = LiteralMatcher::npos;

  RegexAtoms(std::string_view pattern, bool case_sensitive);
  ~RegexAtoms();
  RegexAtoms(const RegexAtoms&) = delete;
  RegexAtoms& operator=(const RegexAtoms&) = delete;

  // False when the expression has no atoms to look for: then every text may
  // match and next() is never asked.
  bool active() const { return filter_ != nullptr; }

  // False only when the raw bytes of a UTF-8 or single-byte text certainly
  // hold no match: the atoms they hold do not make up what a match needs.
  // Atoms that are not plain ASCII, or hold a line break, count as held
  // (raw bytes may spell them in another encoding, or with CR LF). True when
  // not active.
  bool can_match_raw(std::string_view raw) const;

  // Walks the atoms' occurrences in one decoded text, from front to back.
  class Cursor {
   public:
    Cursor(const RegexAtoms& atoms, std::string_view text);
    // The first offset at or after `from` where any atom starts, or npos. A
    // match that starts at or after `from` holds an atom that starts at or
    // after it. `from` must not decrease from call to call.
    std::size_t next(std::size_t from);

   private:
    const RegexAtoms& atoms_;
    std::string_view text_;
    std::vector<std::size_t> ahead_;  // per atom, its first start at or after the last `from`
  };

 private:
  struct Atom {
    Atom(std::string spelled, bool case_sensitive);
    std::string text;
    LiteralMatcher matcher;  // views `text`
    bool raw_testable;       // plain ASCII without line breaks
  };

  std::unique_ptr<re2::FilteredRE2> filter_;  // null: not active
  std::vector<std::unique_ptr<const Atom>> atoms_;
};

}  // namespace editor
