/*
 * Decides whether a path is ignored by asking the nearest folder level first and climbing through
 * its parents until one gives a verdict, then applying the override lists to the full path. Each
 * child level copies its parent's override pointer, so a query can start at any level without
 * walking to the root for them.
 */
#include "editor/rules/IgnoreChain.h"

#include <utility>

#include "editor/rules/AsciiFold.h"

namespace editor {

IgnoreChain::IgnoreChain(std::shared_ptr<const IgnoreChain> parent_level, std::string base_path,
                         IgnoreList patterns)
    : parent(std::move(parent_level)), base(std::move(base_path)), list(std::move(patterns)) {
  if (parent) overrides = parent->overrides;
}

IgnoreChain::IgnoreChain(IgnoreList patterns, std::shared_ptr<const IgnoreOverrides> lists)
    : list(std::move(patterns)) {
  // With an empty vector kept here, the last loop of `is_ignored` would run zero times and
  // un-ignore every path the levels ignore.
  if (lists && !lists->empty()) overrides = std::move(lists);
}

bool IgnoreChain::is_ignored(std::string_view path, bool is_dir) const {
  // rfind's npos + 1 is 0: a path without "/" is its own last segment.
  if (is_dir && path.substr(path.rfind('/') + 1) == kGitFolderName) return true;
  int verdict = IgnoreList::kNoMatch;
  for (const IgnoreChain* level = this; level != nullptr; level = level->parent.get()) {
    std::string_view seen = path;
    if (!level->base.empty()) {
      const std::string& b = level->base;
      // A level covers only paths strictly below its base. For base "src", "src/a.c" is matched as
      // "a.c", while "src" and "srcs/a.c" skip the level.
      if (path.size() <= b.size() || path.compare(0, b.size(), b) != 0 || path[b.size()] != '/') {
        continue;
      }
      seen = path.substr(b.size() + 1);
    }
    verdict = level->list.match(seen, is_dir);
    if (verdict != IgnoreList::kNoMatch) break;
  }
  const bool ignored = verdict == IgnoreList::kIgnored;
  if (!overrides) return ignored;
  if (!ignored) {
    for (const IgnoreList& list_of_override : *overrides) {
      if (list_of_override.match(path, is_dir) == IgnoreList::kIgnored) return true;
    }
    return false;
  }
  for (const IgnoreList& list_of_override : *overrides) {
    // A list with no matching pattern keeps the path ignored too.
    if (list_of_override.match(path, is_dir) != IgnoreList::kReincluded) return true;
  }
  return false;
}

bool is_gitignore_name(std::string_view name, bool ignore_case) {
  return equals_folded(name, ".gitignore", ignore_case);
}

bool is_git_info_exclude(std::string_view path, bool ignore_case) {
  return equals_folded(path, ".git/info/exclude", ignore_case);
}

}  // namespace editor
