#include "editor/search/RegexPrefilter.h"

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <optional>
#include <string>

#include "editor/find/LineRegex.h"

namespace editor::detail {
namespace {

// Shorter atoms filter too little to pay for their search.
constexpr int kMinAtomBytes = 3;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The atoms come lower-cased. When every place of the pattern that spells
// the atom (ignoring ASCII case) spells it the same way, that spelling is
// the literal the case-sensitive expression needs; otherwise nothing.
std::optional<std::string> spelling_in(std::string_view pattern, const std::string& atom) {
  std::optional<std::string> found;
  for (std::size_t at = 0; at + atom.size() <= pattern.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < atom.size() && same; ++i) same = ascii_lower(pattern[at + i]) == atom[i];
    if (!same) continue;
    const std::string_view spelled = pattern.substr(at, atom.size());
    if (found && *found != spelled) return std::nullopt;
    found = std::string(spelled);
  }
  return found;
}

}  // namespace

RegexPrefilter::RegexPrefilter(std::string_view pattern, SearchOptions options) {
  if (!options.regex || !options.case_sensitive || pattern.find("(?") != std::string_view::npos) return;
  RE2::Options re2_options;
  re2_options.set_case_sensitive(true);
  re2_options.set_log_errors(false);
  re2_options.set_max_mem(kRegexMaxMemory);
  re2_options.set_longest_match(false);
  auto filter = std::make_unique<re2::FilteredRE2>(kMinAtomBytes);
  int id = 0;
  if (filter->Add(re2::StringPiece(pattern.data(), pattern.size()), re2_options, &id) != RE2::NoError) return;
  std::vector<std::string> atoms;
  filter->Compile(&atoms);
  if (atoms.empty()) return;  // nothing every match must contain
  for (const std::string& atom : atoms) {
    const std::optional<std::string> spelled = spelling_in(pattern, atom);
    if (spelled) {
      atoms_.emplace_back(*spelled, SearchOptions{.case_sensitive = true});
    } else {
      atoms_.emplace_back(atom, SearchOptions{.case_sensitive = false});
    }
  }
  filter_ = std::move(filter);
}

RegexPrefilter::~RegexPrefilter() = default;

bool RegexPrefilter::can_match(std::string_view raw) const {
  if (filter_ == nullptr) return true;
  std::vector<int> present;
  for (std::size_t i = 0; i < atoms_.size(); ++i)
    if (atoms_[i].can_match_raw(raw)) present.push_back(static_cast<int>(i));
  std::vector<int> potential;
  filter_->AllPotentials(present, &potential);
  return !potential.empty();
}

}  // namespace editor::detail
