#include "editor/find/RegexAtoms.h"

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <algorithm>
#include <optional>

#include "editor/find/LineRegex.h"

namespace editor {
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

bool plain_ascii(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || byte == '\r' || byte == '\n';
  });
}

// A folding expression's atom that an ASCII-folding search finds wherever
// RE2 would: ASCII only, and neither k nor s, which RE2 also folds to the
// Kelvin sign and the long s.
bool folds_within_ascii(std::string_view atom) {
  return plain_ascii(atom) && atom.find_first_of("ks") == std::string_view::npos;
}

}  // namespace

RegexAtoms::Atom::Atom(std::string spelled, bool case_sensitive)
    : text(std::move(spelled)), matcher(text, case_sensitive), raw_testable(plain_ascii(text)) {}

RegexAtoms::RegexAtoms(std::string_view pattern, bool case_sensitive) {
  if (pattern.find("(?") != std::string_view::npos) return;
  RE2::Options options;
  options.set_case_sensitive(case_sensitive);
  options.set_log_errors(false);
  options.set_max_mem(kRegexMaxMemory);
  options.set_longest_match(false);
  auto filter = std::make_unique<re2::FilteredRE2>(kMinAtomBytes);
  int id = 0;
  if (filter->Add(re2::StringPiece(pattern.data(), pattern.size()), options, &id) != RE2::NoError) return;
  std::vector<std::string> atoms;
  filter->Compile(&atoms);
  if (atoms.empty()) return;  // nothing every match must contain
  // With no atom present the expression is still possible: it needs none.
  std::vector<int> potential;
  filter->AllPotentials({}, &potential);
  if (!potential.empty()) return;
  for (const std::string& atom : atoms) {
    if (!case_sensitive) {
      if (!folds_within_ascii(atom)) return;
      atoms_.push_back(std::make_unique<const Atom>(atom, false));
      continue;
    }
    const std::optional<std::string> spelled = spelling_in(pattern, atom);
    atoms_.push_back(spelled ? std::make_unique<const Atom>(*spelled, true) : std::make_unique<const Atom>(atom, false));
  }
  filter_ = std::move(filter);
}

RegexAtoms::~RegexAtoms() = default;

bool RegexAtoms::can_match_raw(std::string_view raw) const {
  if (filter_ == nullptr) return true;
  std::vector<int> present;
  for (std::size_t i = 0; i < atoms_.size(); ++i) {
    const Atom& atom = *atoms_[i];
    if (!atom.raw_testable || atom.matcher.find_in(raw, 0) != LiteralMatcher::npos)
      present.push_back(static_cast<int>(i));
  }
  std::vector<int> potential;
  filter_->AllPotentials(present, &potential);
  return !potential.empty();
}

RegexAtoms::Cursor::Cursor(const RegexAtoms& atoms, std::string_view text) : atoms_(atoms), text_(text) {
  for (const auto& atom : atoms.atoms_) ahead_.push_back(atom->matcher.find_in(text, 0));
}

std::size_t RegexAtoms::Cursor::next(std::size_t from) {
  std::size_t first = npos;
  for (std::size_t i = 0; i < ahead_.size(); ++i) {
    // Each atom is looked for again only once the walk has passed where it
    // was last found, so the text is scanned once per atom in all.
    if (ahead_[i] != npos && ahead_[i] < from) ahead_[i] = atoms_.atoms_[i]->matcher.find_in(text_, from);
    first = std::min(first, ahead_[i]);
  }
  return first;
}

}  // namespace editor
