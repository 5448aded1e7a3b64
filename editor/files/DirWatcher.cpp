/*
 * Decides from the path text and the root's rules whether a change is worth passing on. The tests
 * go from the folders above the item to its segments and last to its name, and the first one that
 * settles the matter returns. The overload without rules applies the default ones.
 */
#include "editor/files/DirWatcher.h"

#include "editor/files/ScanTree.h"

namespace editor {
namespace {

constexpr std::string_view kIndexFolderSuffix = ".kivcidx";

bool ends_with_index_suffix(std::string_view segment) { return segment.ends_with(kIndexFolderSuffix); }

}  // namespace

bool is_reported_change(std::string_view rel_path, const RootRules& rules) {
  if (rel_path.empty()) return false;
  // Tested before the folder loop, so a rule that ignores one of its parent folders cannot hide
  // it.
  if (rules.use_gitignore && is_git_info_exclude(rel_path, rules.ignore_case)) return true;
  for (std::size_t slash = rel_path.find('/'); slash != std::string_view::npos; slash = rel_path.find('/', slash + 1)) {
    // For "a/b/c.txt" this tests "a" and "a/b", not the full path.
    if (rules.chain->is_ignored(rel_path.substr(0, slash), true)) return false;
  }
  std::size_t segment_start = 0;
  for (;;) {
    const std::size_t slash = rel_path.find('/', segment_start);
    // In the last segment slash is npos, and substr cuts the oversized length at the end.
    const std::string_view segment = rel_path.substr(segment_start, slash - segment_start);
    if (ends_with_index_suffix(segment)) return false;
    if (slash == std::string_view::npos) break;
    segment_start = slash + 1;
  }
  const std::size_t last_slash = rel_path.rfind('/');
  const std::string_view name = last_slash == std::string_view::npos ? rel_path : rel_path.substr(last_slash + 1);
  std::string_view parent_name;
  if (last_slash != std::string_view::npos) {
    const std::string_view parent = rel_path.substr(0, last_slash);
    const std::size_t parent_slash = parent.rfind('/');
    parent_name = parent_slash == std::string_view::npos ? parent : parent.substr(parent_slash + 1);
  }
  if (is_index_entry(parent_name, name)) return false;
  return !is_table_file_name(name);
}

bool is_reported_change(std::string_view rel_path) { return is_reported_change(rel_path, default_root_rules()); }

}  // namespace editor
