// Folding by indentation, straight from a piece table: a non-blank line whose
// next non-blank line is more indented starts a range that runs to the last
// following line that is still more indented (trailing blank lines excluded).
// The text view's FoldSource uses these when no structural ranges are given.
//
// The per-line questions read only leading whitespace through the chunk
// visitor and cross at most 4096 blank lines (4097 looking upward), so they
// stay cheap on huge documents; compute_foldable_ranges reads every byte and
// is meant for documents small enough to scan whole.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "editor/layout/FoldRange.h"
#include "editor/text/PieceTable.h"

namespace editor {

// Blank lines the per-line questions cross before giving up.
inline constexpr std::uint32_t kFoldBlankLineLimit = 4096;
// Tab width used when a caller passes one below 1.
inline constexpr int kDefaultFoldTabWidth = 4;

struct LineIndent {
  int columns = 0;     // a space adds 1, a tab moves to the next multiple of the tab width
  bool blank = false;  // nothing but spaces and tabs before the line break (or the end)
};

// The line's indent. The scan stops at the first byte other than a space or
// a tab: "\n" or "\r" (or the end of the text) make the line blank, any other
// byte does not. A line past the end is blank.
LineIndent line_indent(const PieceTable& table, std::uint32_t line, int tab);

// True when the line is not blank and the first non-blank line after it,
// within kFoldBlankLineLimit lines, is more indented.
bool is_fold_header(const PieceTable& table, std::uint32_t line, int tab);

// The indentation range starting at the line, if any. A run of more than
// kFoldBlankLineLimit blank lines ends a range.
std::optional<FoldRange> fold_range_at(const PieceTable& table, std::uint32_t line, int tab);

// The indentation range that contains the line (below its header): the one
// of the nearest less-indented line above the line's reference line (the
// line itself, or for a blank line the nearest non-blank line above it).
std::optional<FoldRange> enclosing_fold_range(const PieceTable& table, std::uint32_t line, int tab);

// Every indentation range of the document, ordered by header line, nested
// ranges included; blank runs are not limited. `tab` should be at least 1
// (smaller values count as kDefaultFoldTabWidth).
std::vector<FoldRange> compute_foldable_ranges(const PieceTable& table, int tab);

}  // namespace editor
