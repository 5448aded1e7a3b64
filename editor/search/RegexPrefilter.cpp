/*
 * Holds RegexAtoms only when they can rule a file out; a null pointer lets every file through.
 */
#include "editor/search/RegexPrefilter.h"

#include "editor/find/RegexAtoms.h"

namespace editor::detail {

RegexPrefilter::RegexPrefilter(std::string_view pattern, SearchOptions options) {
  if (!options.regex) return;
  auto atoms = std::make_unique<const RegexAtoms>(pattern, options.case_sensitive);
  if (atoms->active()) atoms_ = std::move(atoms);
}

// Defined here because unique_ptr's deleter needs the complete RegexAtoms, which the header only
// forward-declares.
RegexPrefilter::~RegexPrefilter() = default;

bool RegexPrefilter::active() const { return atoms_ != nullptr; }

bool RegexPrefilter::can_match(std::string_view raw) const { return atoms_ == nullptr || atoms_->can_match_raw(raw); }

}  // namespace editor::detail
