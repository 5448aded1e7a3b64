// The ordered set of document lines (0-based) that carry a breakpoint
// marker. The editor tab owns one per document: the gutter toggles lines,
// edits that add or remove line breaks shift them, replacing the whole text
// clears them, and the view paints `lines()`. Owns nothing else and raises no
// notifications.
#pragma once

#include <cstdint>
#include <set>

namespace editor {

class BreakpointSet {
 public:
  // Removes `line` when present (false), else adds it (true).
  bool toggle(std::uint32_t line);
  bool contains(std::uint32_t line) const;
  // Ascending, each line once.
  const std::set<std::uint32_t>& lines() const { return lines_; }

  // Renumbers after an edit at `line` (the line holding the start of the
  // change, after it) that inserted `delta` > 0 or removed -`delta` line
  // breaks. Inserting moves every entry >= line down by delta; removing drops
  // the entries in [line, line - delta) and moves the ones after up by
  // -delta, so joining line 4 with line 5 drops a breakpoint on 4 and moves
  // one from 5 to 4. An entry pushed past the last possible line is dropped.
  void shift_lines(std::uint32_t line, int delta);

  void clear() { lines_.clear(); }

 private:
  std::set<std::uint32_t> lines_;
};

}  // namespace editor
