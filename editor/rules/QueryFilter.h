// The include and exclude patterns of one find-in-files query within a root,
// applied after the root's rules. Patterns use gitignore line syntax, except
// that they are never comments or negations and surrounding white space is
// never part of them.
//
//   editor::QueryFilter filter({"src", "*.h"}, {"test/"}, true);
//   filter.admits("src/a/b.c");        // true: below an included folder
//   filter.admits("src/test/x.c");     // false: below an excluded folder
//
// A value: built once, copied or shared read-only, never changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/rules/IgnorePattern.h"

namespace editor {

class QueryFilter {
 public:
  std::vector<std::string> include;  // normalised include strings, in the given order
  std::vector<std::string> exclude;  // normalised exclude strings, in the given order
  std::vector<IgnorePattern> include_patterns;  // parsed `include`
  std::vector<IgnorePattern> exclude_patterns;  // parsed `exclude`
  bool ignore_case = false;

  QueryFilter() = default;
  // Each string is trimmed of space, tab, LF and CR; blank ones are dropped;
  // a leading "#" or "!" is escaped so it matches literally.
  QueryFilter(std::vector<std::string> include_strings, std::vector<std::string> exclude_strings,
              bool ignore_case);

  // Admitted when some include pattern hits the path (or there are none) and
  // no exclude pattern does. A pattern hits a path when it matches one of its
  // ancestor folders or the path itself as a file.
  bool admits(std::string_view path) const;

  // Same ignore_case and the same normalised strings in the same order.
  bool operator==(const QueryFilter& other) const;
};

}  // namespace editor
