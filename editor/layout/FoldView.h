// Which document lines are hidden once the user folded some ranges: the
// merged spans below the folded headers, with the mapping between document
// lines and visible lines. The text view builds one from its folded ranges
// and the line count and gives the layout manager a copy, which gives hidden
// lines no rows.
//
//   FoldView view({{2, 5}, {4, 8}}, 10);   // hides lines 3..8
//   view.visible_count();                  // 4
//   view.doc_line_at(3);                   // 9
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "editor/layout/FoldRange.h"

namespace editor {

class FoldView {
 public:
  struct Hidden {
    std::uint32_t first = 0;  // inclusive
    std::uint32_t last = 0;   // inclusive
    friend bool operator==(const Hidden&, const Hidden&) = default;
  };

  // Hides nothing.
  FoldView() = default;
  // Hides first + 1 .. last of every folded range, clipped to the last line;
  // overlapping and adjacent spans merge. A header stays visible unless
  // another folded range covers it.
  FoldView(std::vector<FoldRange> folded, std::uint32_t line_count);

  bool is_hidden(std::uint32_t line) const;
  // The outermost folded range hiding the line (the earliest header).
  std::optional<FoldRange> enclosing(std::uint32_t line) const;
  // The document line of the n-th visible line (n below 0 counts as 0).
  std::uint32_t doc_line_at(int visible_index) const;
  // Visible lines before the line; for a hidden line, the index of the
  // visible line just before its span.
  std::uint32_t visible_row_of(std::uint32_t line) const;
  // Same hidden spans and folded ranges; the line count is not compared.
  bool same_folds_as(const FoldView& other) const;

  const std::vector<Hidden>& hidden() const { return hidden_; }
  const std::vector<FoldRange>& folded() const { return folded_; }
  std::uint32_t line_count() const { return line_count_; }
  std::uint32_t visible_count() const { return visible_count_; }

 private:
  std::vector<Hidden> hidden_;      // sorted, disjoint and non-adjacent
  std::vector<FoldRange> folded_;   // sorted by first, then last
  std::uint32_t line_count_ = 0;
  std::uint32_t visible_count_ = 0; // line_count_ minus the hidden lines
};

}  // namespace editor
