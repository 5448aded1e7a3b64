// An ordered list of gitignore patterns in which the last matching pattern
// decides: the content of one ignore file, exclude list or override list.
//
//   editor::IgnoreList list = editor::IgnoreList::from_text("*.txt\n!keep.txt\n", true);
//   list.match("a/keep.txt", false);   // 2: re-included
//
// Immutable after construction; shared read-only between threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/rules/IgnorePattern.h"

namespace editor {

class IgnoreList {
 public:
  // Verdicts of match(); the values are part of the contract.
  static constexpr int kNoMatch = 0;
  static constexpr int kIgnored = 1;
  static constexpr int kReincluded = 2;

  std::vector<IgnorePattern> patterns;  // in the order of the lines
  bool ignore_case = false;             // used for every match of the list

  IgnoreList() = default;
  // Keeps the lines that parse, in order.
  IgnoreList(const std::vector<std::string>& lines, bool ignore_case);

  // Drops a leading UTF-8 byte order mark, cuts at every LF (the piece after
  // the last LF is a line too) and builds the list from the pieces.
  static IgnoreList from_text(std::string_view text, bool ignore_case);

  // kNoMatch, kIgnored or kReincluded by the last pattern that matches.
  int match(std::string_view path, bool is_dir) const;

  bool empty() const { return patterns.empty(); }
};

}  // namespace editor
