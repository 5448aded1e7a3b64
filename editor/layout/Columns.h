// Very long lines on a grid of cells. A paragraph longer than
// kLongParagraphBytes is neither shaped nor wrapped cluster by cluster: every
// character takes cells_for cells (a tab takes the tab width) and a row is a
// run of whole cells. What a run of bytes takes is a CellTally, counted byte
// by byte in the context of the buffer the bytes live in, so the tallies of
// adjacent runs add up and a buffer's running tally, kept at a mark every
// kColumnMarkBytes (ColumnMarks), gives the tally of any of its runs with a
// walk of less than one mark's bytes. The text view's worker counts the
// marks of a document's original buffer in the background; until they are
// in, original bytes count one cell each (estimate_tally), which never makes
// two characters overlap either.
//
//   ColumnMarks marks = ColumnMarks::of(buffer);   // on a worker, in pieces
//   CellTally run = marks.between(buffer, 100, 5000);
//   double x = run.cells_with_tabs(4) * cell_px;
//
// Pure functions and value types; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/layout/WidthMeasurer.h"

namespace editor::layout {

// Paragraphs longer than this (without their line break) are laid out in cells.
inline constexpr std::uint64_t kLongParagraphBytes = 8192;
// Bytes between two marks of a buffer's running tally.
inline constexpr std::uint64_t kColumnMarkBytes = 4096;

// What a run of UTF-8 bytes takes on the grid. Tabs are kept apart so the
// tab width can change without counting again.
struct CellTally {
  std::uint64_t code_points = 0;  // bytes that are not continuation bytes, as a user counts columns
  std::uint64_t tabs = 0;
  std::uint64_t cells = 0;        // of everything but the tabs

  std::uint64_t cells_with_tabs(int tab_width) const {
    return cells + tabs * static_cast<std::uint64_t>(tab_width < 1 ? 1 : tab_width);
  }
  CellTally& operator+=(const CellTally& other) {
    code_points += other.code_points;
    tabs += other.tabs;
    cells += other.cells;
    return *this;
  }
  friend CellTally operator+(CellTally a, const CellTally& b) { return a += b; }
  // `b` must be a part of `a`.
  friend CellTally operator-(const CellTally& a, const CellTally& b) {
    return {a.code_points - b.code_points, a.tabs - b.tabs, a.cells - b.cells};
  }
  friend bool operator==(const CellTally&, const CellTally&) = default;
};

// Bytes [from, to) of `buffer`, each read in the buffer's context: the lead
// byte of a well-formed character carries its cells (cells_for; a control
// character takes 1), its continuation bytes nothing; every byte of a
// malformed sequence takes one cell; a tab counts as a tab.
CellTally tally_bytes(std::string_view buffer, std::uint64_t from, std::uint64_t to);

// What a run counts before its buffer's marks are in: one cell and one
// column per byte.
inline CellTally estimate_tally(std::uint64_t bytes) { return {bytes, 0, bytes}; }

// One character of a walk over a buffer: its bytes and what it takes.
struct CellChar {
  std::uint64_t length = 1;
  CellTally tally;
};
// The character starting at `at`, read in the buffer's context.
CellChar cell_char_at(std::string_view buffer, std::uint64_t at);
// The first character start at or after `from` (below `to`): continuation
// bytes of a character begun before `from` are that character's.
std::uint64_t first_char_from(std::string_view buffer, std::uint64_t from, std::uint64_t to);

// Where a cell count is reached in a run: `byte` is the start of the
// character that holds cell `target` (counted from the run's start), or the
// run's end when the run has fewer cells; `before` is the tally of the bytes
// in front of it, `width` that character's cells and `length` its bytes
// (both 0 at the end).
struct CellStop {
  std::uint64_t byte = 0;
  CellTally before;
  std::uint64_t width = 0;
  std::uint64_t length = 0;
};
// Zero-width characters belong to the character before them, so a stop is
// never placed on one.
CellStop find_cell(std::string_view buffer, std::uint64_t from, std::uint64_t to, std::uint64_t target,
                   int tab_width);

// A buffer's running tally: mark k is the tally of its first
// k * kColumnMarkBytes bytes.
class ColumnMarks {
 public:
  // The tallies of the mark-sized pieces of buffer[from, to), `from` a
  // multiple of kColumnMarkBytes: what one background task counts.
  static std::vector<CellTally> piece_tallies(std::string_view buffer, std::uint64_t from, std::uint64_t to);
  // Marks from the tallies of every piece of a buffer, in order.
  static ColumnMarks from_pieces(const std::vector<CellTally>& pieces);
  // The whole buffer at once.
  static ColumnMarks of(std::string_view buffer);

  // The tally of buffer[0, offset) and of buffer[from, to); the buffer must
  // be the one the marks were counted over, or a longer one whose first
  // covered_bytes() bytes are the same.
  CellTally prefix(std::string_view buffer, std::uint64_t offset) const;
  CellTally between(std::string_view buffer, std::uint64_t from, std::uint64_t to) const {
    return prefix(buffer, to) - prefix(buffer, from);
  }
  // find_cell over buffer[from, to) without walking more than a mark's
  // bytes: the marks are searched first.
  CellStop find(std::string_view buffer, std::uint64_t from, std::uint64_t to, std::uint64_t target,
                int tab_width) const;
  // Counts the marks of bytes appended to the buffer since: those the
  // buffer now has enough bytes after to be final.
  void extend(std::string_view buffer);

  std::uint64_t covered_bytes() const { return (marks_.size() - 1) * kColumnMarkBytes; }
  std::size_t mark_count() const { return marks_.size(); }

 private:
  std::vector<CellTally> marks_{CellTally{}};
};

// The cell width of long paragraphs in a font: the widest printable ASCII
// advance, so no glyph of the font's own overflows its cells.
float long_paragraph_cell_width(const IWidthMeasurer& measurer);

// Rows of a long paragraph of `cells` cells at `wrap_width` px: the first
// row starts a character in each of its floor(wrap_width / cell_px) - 1
// cells, each further row in that many less the continuation indent's; at
// least one cell each, at least one row. A character that starts in a
// row's last cell stays on it (a wide one takes the cell kept free at its
// end, a tab may reach past it).
struct CellRows {
  std::uint64_t first = 1;  // cells of the first row
  std::uint64_t later = 1;  // cells of every further row
  std::uint64_t rows_for(std::uint64_t cells) const {
    if (cells <= first) return 1;
    return 1 + (cells - first + later - 1) / later;
  }
  // The cell a row starts at.
  std::uint64_t start_of(std::uint64_t row) const { return row == 0 ? 0 : first + (row - 1) * later; }
  // The row a cell lies in (the last cell of a row belongs to it).
  std::uint64_t row_of(std::uint64_t cell) const { return cell < first ? 0 : 1 + (cell - first) / later; }
};
CellRows cell_rows(float wrap_width, double cell_px, float indent_px);

}  // namespace editor::layout
