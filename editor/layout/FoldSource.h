// Where the text view's foldable ranges come from: by default the
// indentation rules of IndentFolding.h, or, once the editor tab hands in the
// syntax plug-in's structure, that list of ranges. The view asks it whether a
// line is a fold header, which range starts there and which encloses a line;
// the view always passes a tab width of 4.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "editor/layout/FoldRange.h"
#include "editor/text/PieceTable.h"

namespace editor {

class FoldSource {
 public:
  // Indentation rules.
  FoldSource() = default;
  // Structural ranges. Invalid ones (first >= last) are dropped; of several
  // with one header the longest is kept.
  explicit FoldSource(std::vector<FoldRange> ranges);

  bool structural() const { return structural_; }
  const std::vector<FoldRange>& ranges() const { return ranges_; }

  // The structural range whose header is `line`, or null. O(log n).
  const FoldRange* find_header(std::uint32_t line) const;

  // Structural answers need the line to be below the table's line count.
  bool is_header(const PieceTable& table, std::uint32_t line, int tab) const;
  std::optional<FoldRange> range_at(const PieceTable& table, std::uint32_t line, int tab) const;
  // The innermost range with first < line <= last (structural: the one with
  // the latest header).
  std::optional<FoldRange> enclosing(const PieceTable& table, std::uint32_t line, int tab) const;

 private:
  // Sorted by first, one range per header.
  std::vector<FoldRange> ranges_;
  bool structural_ = false;
};

}  // namespace editor
