// The carets of a text view: byte ranges of the document (anchor and
// position) with what vertical moves remember, and the moves that need only
// the document (by line, by word, whole lines) plus semantic selection along
// chains of enclosing syntax ranges. The view adds the moves that need the
// soft-wrap layout; the editing controller rewrites the carets when it edits
// and normalises them afterwards.
//
//   CaretSet set;                         // one caret at 0
//   set.carets.push_back(Caret::at(12));
//   set.normalize_and_dedup();            // ascending positions, no duplicates
//   set.move_word_next(false, document);
//
// A line's text, as these moves see it, is its bytes without the trailing
// LF (a CR before it stays part of the line). GUI thread only, like the
// document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace editor {
class Document;
}

namespace kiv_app {

struct Caret {
  std::uint64_t anchor = 0;            // the fixed end of the selection
  std::uint64_t position = 0;          // the moving end, where the caret is drawn
  std::int32_t preferred_column = -1;  // visual column vertical moves keep; -1 none
  std::int32_t row_end_affinity = 0;   // 1: drawn at the end of the upper row on a wrap boundary
  double preferred_x = -1.0;           // x moves by visual row keep; -1 none

  // A fresh caret without selection or memory at `p`.
  static Caret at(std::uint64_t p) { return Caret{p, p}; }
  // A fresh caret selecting from `anchor` to `position`.
  static Caret range(std::uint64_t anchor, std::uint64_t position) { return Caret{anchor, position}; }
  bool has_selection() const { return anchor != position; }
  std::uint64_t selection_start() const { return anchor < position ? anchor : position; }
  std::uint64_t selection_end() const { return anchor < position ? position : anchor; }

  friend bool operator==(const Caret&, const Caret&) = default;
};

struct CaretSet {
  using ByteRange = std::pair<std::uint64_t, std::uint64_t>;  // (start, end), or (anchor, position)

  // The syntax ranges enclosing one caret's selection, innermost first, and
  // where along them the caret stands.
  struct SelectionChain {
    std::vector<ByteRange> ranges;
    ByteRange origin;        // the caret's (anchor, position) when the chain arrived
    std::int32_t index = -1; // the range the caret shows; -1 the origin
  };

  // Depth of the chains the view asks for.
  static constexpr std::size_t kMaxChainDepth = 64;
  // Word moves and word_around read this many bytes of the line either side
  // of the caret: a longer word ends there, and no move copies a long line.
  static constexpr std::uint64_t kWordWindowBytes = 4096;

  // Element 0 is the primary caret. After normalize_and_dedup: at least one
  // caret, ascending positions (carets with equal positions by anchor), no
  // two equal in both anchor and position; overlapping selections stay.
  std::vector<Caret> carets{Caret{}};
  int tab_width = 4;                    // for visual columns
  std::vector<SelectionChain> chains;   // empty, or one per caret

  Caret& primary() { return carets.front(); }
  const Caret& primary() const { return carets.front(); }

  void normalize_and_dedup();
  // Exactly one fresh caret at p.
  void reset_to(std::uint64_t p);
  // Keeps the primary caret with its selection and forgets its memory.
  void collapse_to_primary();
  // The primary caret becomes a fresh (anchor, position) range; every other
  // caret at `position` goes, the rest keep their order.
  void set_primary_range(std::uint64_t anchor, std::uint64_t position);

  // The line's bytes without a trailing LF.
  static std::string line_text(const editor::Document& document, std::uint32_t line);
  // The word holding the byte at `offset`, within kWordWindowBytes of it;
  // nothing off a word.
  static std::optional<ByteRange> word_around(const editor::Document& document, std::uint64_t offset);
  // The bytes of every selection in caret order, one LF between them;
  // empty when no caret has a selection.
  std::string selected_text(const editor::Document& document) const;

  // Every caret `delta` lines up or down at its preferred column (set from
  // its column on the first vertical move and kept); above the first line
  // to 0, below the last to the document end. preferred_x is not touched.
  void move_vertical(bool extend, const editor::Document& document, int delta);
  // Every caret to the previous word start; at a line start to the last
  // word of the line above.
  void move_word_prev(bool extend, const editor::Document& document);
  // Every caret to the next word end; at a line end to the end of the first
  // word of the line below.
  void move_word_next(bool extend, const editor::Document& document);
  // The primary caret selects its line through the line break, or grows a
  // whole-line selection by one line; the other carets go.
  void expand_selection_to_line(const editor::Document& document);

  // Installs the chains when there is one per caret, else clears them.
  void set_selection_chains(std::vector<SelectionChain> next);
  // Every caret grows to the next strictly larger range of its chain.
  // Chains that no longer match the carets are cleared and nothing moves.
  // True when a caret changed.
  bool expand_selection_semantic();
  // Every caret steps back one range of its chain (to its origin from the
  // innermost), under the same validity test. True when a caret changed.
  bool shrink_selection_semantic();

 private:
  // One chain per caret, each caret still showing its chain's current range.
  bool chains_match_carets() const;
  void finish_horizontal_move(Caret& caret, std::uint64_t position, bool extend);
};

}  // namespace kiv_app
