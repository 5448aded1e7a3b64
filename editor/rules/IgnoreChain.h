// A linked chain of ignore lists, one level per folder that holds ignore
// files, plus override lists that apply to the whole tree after the levels.
// Deeper levels decide before shallower ones; one override list can exclude
// anything, while re-including a path the levels ignore takes a negation in
// every override list.
//
// Chains are immutable and shared: many folder levels point to one parent,
// and the directory walk hands them between threads by shared pointer.
//
// A folder named ".git" is a repository's own data, never content: every
// chain ignores it, whatever its patterns and override lists say, so no walk
// enters it (git itself never lists one). A file of that name (a worktree's
// pointer to its repository) is left to the patterns.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/rules/IgnoreList.h"

namespace editor {

using IgnoreOverrides = std::vector<IgnoreList>;

// The name of git's repository folder, compared byte for byte.
inline constexpr std::string_view kGitFolderName = ".git";

class IgnoreChain {
 public:
  std::shared_ptr<const IgnoreChain> parent;  // enclosing folder's level; empty at the root level
  std::string base;  // relative path of the folder this level belongs to; empty for the root
  IgnoreList list;   // patterns relative to `base`
  // Shared by every level of one chain; null when there are none (never an
  // empty vector).
  std::shared_ptr<const IgnoreOverrides> overrides;

  // A folder level; takes the parent's overrides (none without a parent).
  IgnoreChain(std::shared_ptr<const IgnoreChain> parent, std::string base, IgnoreList list);
  // A root level: no parent, empty base; keeps `overrides` only when present
  // and not empty.
  IgnoreChain(IgnoreList list, std::shared_ptr<const IgnoreOverrides> overrides);

  // Verdict for `path`, relative to the root of the tree; always true for a
  // folder whose last segment is kGitFolderName.
  bool is_ignored(std::string_view path, bool is_dir) const;
};

// True when `name` is exactly ".gitignore" (folded when ignore_case).
bool is_gitignore_name(std::string_view name, bool ignore_case);
// True when `path` is exactly ".git/info/exclude" (folded when ignore_case).
bool is_git_info_exclude(std::string_view path, bool ignore_case);

}  // namespace editor
