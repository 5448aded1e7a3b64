/*
 * Builds the fixed rules of a root from a config, stamps them with a fingerprint, and grows ignore
 * chains folder by folder from them. The constructor settles excludes, overrides and whitelist
 * first, then hashes the result. Chains start at the rules' own root level; a folder's chain
 * extends its parent's with whatever ignore files the tree holds there. A caller-owned cache keeps
 * chains for reuse, while file names are judged separately by the whitelist test.
 */
#include "editor/rules/RootRules.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <utility>

#include "editor/rules/AsciiFold.h"
#include "editor/rules/GlobMatch.h"
#include "editor/util/Fnv1a.h"

namespace editor {
namespace {

std::string_view trim_whitelist_entry(std::string_view entry) {
  constexpr std::string_view kBlank = " \t\n\v\f\r";
  const std::size_t first = entry.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const std::size_t last = entry.find_last_not_of(kBlank);
  return entry.substr(first, last - first + 1);
}

char flag_digit(bool flag) { return flag ? '1' : '0'; }

// Whether the folder of `file` folds the case of names, as a case-insensitive
// volume does: the file is found under its upper-cased name as the same entry.
// git settles its core.ignorecase by the same kind of probe.
bool folds_names(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  std::string upper = name;
  for (char& c : upper) c = ascii_upper(c);
  // A name without lower-case ASCII letters, such as "123", is unchanged by folding and proves
  // nothing about the volume, so the answer is no.
  if (upper == name) return false;
  struct stat exact {};
  struct stat changed {};
  const std::filesystem::path other = file.parent_path() / upper;
  // Device and inode must both agree: a case-sensitive folder may hold "a.s" and "A.S" as two
  // separate files. lstat compares the entries themselves, not what a symbolic link points to.
  return ::lstat(file.c_str(), &exact) == 0 && ::lstat(other.c_str(), &changed) == 0 &&
         exact.st_dev == changed.st_dev && exact.st_ino == changed.st_ino;
}

// An ignore file of the tree, matched as git matches it: folded (when the
// rules fold at all) only where its volume folds names. On a case-sensitive
// volume git's "*.s" never hides "b.S", whatever the rules' own lists do.
IgnoreList read_tree_ignore_file(const std::filesystem::path& file, const RootRules& rules) {
  IgnoreList list = read_ignore_file(file, false);
  // The emptiness test comes before the probe, so a missing or pattern-free file costs no lstat
  // calls.
  list.ignore_case = rules.ignore_case && !list.empty() && folds_names(file);
  return list;
}

}  // namespace

RootRules::RootRules() : RootRules(RulesConfig{}) {}

RootRules::RootRules(RulesConfig config)
    : excludes(config.excludes, config.ignore_case),
      whitelist(config.whitelist),
      no_extension(config.no_extension),
      use_gitignore(config.use_gitignore),
      ignore_case(config.ignore_case) {
  auto lists = std::make_shared<IgnoreOverrides>();
  bool any_pattern = false;
  for (const auto& lines : config.overrides) {
    // Empty lists are kept at this stage so each list's index still equals its position in the
    // config; that index goes into the fingerprint.
    lists->emplace_back(lines, config.ignore_case);
    any_pattern = any_pattern || !lists->back().empty();
  }
  if (!any_pattern) lists->clear();
  overrides = std::move(lists);
  // Has to follow the assignment of `overrides`, which is null until then.
  chain = std::make_shared<const IgnoreChain>(excludes, overrides);

  for (const std::string& entry : config.whitelist_patterns) {
    const std::string_view trimmed = trim_whitelist_entry(entry);
    if (trimmed.empty()) continue;
    whitelist = true;
    // Whitelist entries match bare file names, so one naming a folder can
    // never match; it still says that a whitelist is wanted.
    if (trimmed.find('/') != std::string_view::npos) continue;
    std::string folded(trimmed);
    for (char& c : folded) c = ascii_lower(c);
    whitelist_patterns.push_back(std::move(folded));
  }
  // Sorting and removing repeats makes the fingerprint independent of the order and repetition of
  // whitelist entries: "*.h, *.c, *.h" and "*.c, *.h" give the same text.
  std::sort(whitelist_patterns.begin(), whitelist_patterns.end());
  whitelist_patterns.erase(std::unique(whitelist_patterns.begin(), whitelist_patterns.end()),
                           whitelist_patterns.end());
  // Computed last because it reads the finished members, including the whitelist flag that an
  // entry may have switched on.
  fingerprint = compute_fingerprint();
}

// Hashes a line-based text in a fixed order. A default config gives the header and then "ci=1 gi=0
// wl=0 ne=0". Changing a label, a separator or the order changes the stamps, so stored data
// stamped earlier no longer agrees. Excludes keep their given order, since in gitignore rules a
// later pattern can overrule an earlier one.
std::uint64_t RootRules::compute_fingerprint() const {
  std::string text(kRulesFingerprintHeader);
  text += "ci=";
  text += flag_digit(ignore_case);
  text += " gi=";
  text += flag_digit(use_gitignore);
  text += " wl=";
  text += flag_digit(whitelist);
  text += " ne=";
  text += flag_digit(no_extension);
  text += '\n';
  for (const IgnorePattern& pattern : excludes.patterns) {
    text += "x ";
    text += pattern.text;
    text += '\n';
  }
  for (const std::string& entry : whitelist_patterns) {
    text += "w ";
    text += entry;
    text += '\n';
  }
  if (!overrides->empty()) {
    text += "ov n=";
    text += std::to_string(overrides->size());
    text += '\n';
    for (std::size_t i = 0; i < overrides->size(); ++i) {
      for (const IgnorePattern& pattern : (*overrides)[i].patterns) {
        // The list index is part of the line, so moving a pattern from list 0 to list 1 turns
        // "ov0=" into "ov1=" and changes the stamp.
        text += "ov";
        text += std::to_string(i);
        text += '=';
        text += pattern.text;
        text += '\n';
      }
    }
  }
  return fnv1a64(text, kFnvPublishedBasis);
}

bool RootRules::admits_file(std::string_view name) const {
  // With neither flag set every name passes. With `whitelist` set but no patterns, only names
  // admitted by `no_extension` get through.
  if (!whitelist && !no_extension) return true;
  if (no_extension && has_no_extension(name)) return true;
  for (const std::string& pattern : whitelist_patterns) {
    if (glob_match(pattern, name, true)) return true;
  }
  return false;
}

bool has_no_extension(std::string_view name) {
  // The search starts at the second byte, so ".bashrc" counts as having no extension, while "a.c"
  // and "name." count as having one.
  return name.empty() || name.find('.', 1) == std::string_view::npos;
}

const RootRules& default_root_rules() {
  static const RootRules rules = [] {
    RulesConfig config;
    config.excludes.assign(kDefaultExcludes.begin(), kDefaultExcludes.end());
    config.ignore_case = true;
    return RootRules(std::move(config));
  }();
  return rules;
}

IgnoreList read_ignore_file(const std::filesystem::path& file, bool ignore_case) {
  IgnoreList empty;
  empty.ignore_case = ignore_case;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size == 0) return empty;
  std::ifstream in(file, std::ios::binary);
  if (!in) return empty;
  std::string content(static_cast<std::size_t>(std::min<std::uintmax_t>(size, kIgnoreFileReadCap)),
                      '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  // The file may have shrunk since its size was taken; cutting to the bytes really read keeps the
  // filler NULs from failing the test below.
  content.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  if (content.find('\0') != std::string::npos) return empty;
  return IgnoreList::from_text(content, ignore_case);
}

std::shared_ptr<const IgnoreChain> extend_chain(std::shared_ptr<const IgnoreChain> parent,
                                                const RootRules& rules,
                                                const std::filesystem::path& root,
                                                std::string_view rel_path) {
  if (!rules.use_gitignore) return parent;
  std::shared_ptr<const IgnoreChain> chain = std::move(parent);
  if (rel_path.empty()) {
    // Added before the root's ".gitignore", so that file becomes the nearer level, in line with
    // git's precedence.
    IgnoreList info = read_tree_ignore_file(root / kGitFolderName / "info" / "exclude", rules);
    if (!info.empty()) chain = std::make_shared<const IgnoreChain>(chain, std::string(), std::move(info));
  }
  const std::filesystem::path folder = rel_path.empty() ? root : root / std::string(rel_path);
  IgnoreList local = read_tree_ignore_file(folder / ".gitignore", rules);
  if (!local.empty()) {
    chain = std::make_shared<const IgnoreChain>(chain, std::string(rel_path), std::move(local));
  }
  return chain;
}

// Recurses towards the root until a cached folder or the root itself is reached, then builds back
// down. For "src/lib" with an empty cache, the root, "src" and "src/lib" are stored in that order.
// The key is the path alone, so a cache must serve just one root and one set of rules, and it does
// not notice ignore files edited later.
std::shared_ptr<const IgnoreChain> chain_for_dir(const RootRules& rules,
                                                 const std::filesystem::path& root,
                                                 std::string_view rel_path, ChainCache& cache) {
  const std::string key(rel_path);
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  std::shared_ptr<const IgnoreChain> parent;
  if (rel_path.empty()) {
    parent = rules.chain;
  } else {
    const std::size_t slash = rel_path.rfind('/');
    const std::string_view parent_path =
        slash == std::string_view::npos ? std::string_view() : rel_path.substr(0, slash);
    parent = chain_for_dir(rules, root, parent_path, cache);
  }
  auto chain = extend_chain(std::move(parent), rules, root, rel_path);
  cache.emplace(key, chain);
  return chain;
}

}  // namespace editor
