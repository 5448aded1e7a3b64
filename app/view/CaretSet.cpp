/*
 * Moves, merges and grows a view's carets as byte offsets into the document's piece table. The
 * vertical and word moves share one path: find the caret's line and its offset there, read a slice
 * of a line's text, let TextHitTest map inside that slice, then add the line's start back. They
 * end in normalize_and_dedup, since carets can meet. Semantic selection works from the chains
 * instead: set_selection_chains has to install one per caret first, and chain i belongs to caret
 * i, so the carets must keep their count and order in between.
 */
#include "app/view/CaretSet.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "app/view/TextHitTest.h"
#include "editor/document/Document.h"

namespace kiv_app {
namespace {

// Bytes of a line up to its LF (excluded).
std::uint64_t content_length(const editor::PieceTable& table, std::uint32_t line) {
  const std::uint64_t start = table.offset_of_line(line);
  const std::uint64_t next = std::uint64_t{line} + 1 < table.line_count() ? table.offset_of_line(line + 1) : table.size();
  // An empty last line starts at the table's end. Without this return, at(next - 1) would read the
  // LF of the line before and the unsigned length would wrap.
  if (next <= start) return 0;
  return table.at(next - 1) == '\n' ? next - start - 1 : next - start;
}

// The first `limit` bytes of the line's text.
std::string line_prefix(const editor::PieceTable& table, std::uint32_t line, std::uint64_t limit) {
  return table.substr(table.offset_of_line(line), std::min(limit, content_length(table, line)));
}

// Enough bytes of a line to reach `column`: every character is at most four
// bytes and at least one column wide.
std::uint64_t bytes_for_column(int column) { return 4 * static_cast<std::uint64_t>(std::max(column, 0)) + 4; }

// Bytes [from, to) of the line's text (clipped to it), and where they start
// in the line: word moves look this far either side of the caret, so a
// word longer than that ends at the window's edge, and no move copies a
// whole long line.
struct LineWindow {
  std::uint64_t from = 0;
  std::string text;
};
LineWindow line_window(const editor::PieceTable& table, std::uint32_t line, std::uint64_t from, std::uint64_t to) {
  const std::uint64_t length = content_length(table, line);
  // The start is clipped first and the end is then raised to it, so to - from cannot wrap. With a
  // length of 10, a request for [20, 30) becomes [10, 10) and gives empty text.
  from = std::min(from, length);
  to = std::min(std::max(to, from), length);
  return {from, table.substr(table.offset_of_line(line) + from, to - from)};
}

}  // namespace

void CaretSet::normalize_and_dedup() {
  // Sorting can put another caret at element 0, so the primary afterwards is the one with the
  // lowest position. It also brings equal carets together, which std::unique needs because it
  // compares neighbours only.
  std::sort(carets.begin(), carets.end(), [](const Caret& a, const Caret& b) {
    return std::tie(a.position, a.anchor) < std::tie(b.position, b.anchor);
  });
  carets.erase(std::unique(carets.begin(), carets.end(),
                           [](const Caret& a, const Caret& b) {
                             return a.anchor == b.anchor && a.position == b.position;
                           }),
               carets.end());
  if (carets.empty()) carets.push_back(Caret{});
}

void CaretSet::reset_to(std::uint64_t p) { carets.assign(1, Caret::at(p)); }

void CaretSet::collapse_to_primary() {
  carets.resize(1);
  carets.front().preferred_column = -1;
  carets.front().preferred_x = -1.f;
}

void CaretSet::set_primary_range(std::uint64_t anchor, std::uint64_t position) {
  carets.front() = Caret::range(anchor, position);
  // The search starts after element 0 because the primary now stands at `position` itself and
  // would be removed too. Anchors are not compared: a caret with another selection but the same
  // moving end goes as well.
  carets.erase(std::remove_if(carets.begin() + 1, carets.end(),
                              [position](const Caret& caret) { return caret.position == position; }),
               carets.end());
}

std::string CaretSet::line_text(const editor::Document& document, std::uint32_t line) {
  return line_prefix(document.table(), line, document.table().size());
}

std::optional<CaretSet::ByteRange> CaretSet::word_around(const editor::Document& document, std::uint64_t offset) {
  const editor::PieceTable& table = document.table();
  if (offset > table.size()) return std::nullopt;
  const std::uint32_t line = table.line_at(offset);
  const std::uint64_t start = table.offset_of_line(line);
  const std::uint64_t in_line = offset - std::min(offset, start);
  // The min keeps the unsigned start from passing below 0: byte 10 of a line asks for [0, 4106),
  // byte 5000 for [904, 9096).
  const LineWindow window =
      line_window(table, line, in_line - std::min(in_line, kWordWindowBytes), in_line + kWordWindowBytes);
  const std::uint64_t c = in_line - window.from;
  // c equals the window's size when the offset is on the LF or at the end of the text; there is no
  // byte to test then.
  if (c >= window.text.size() || !TextHitTest::is_word_char(static_cast<unsigned char>(window.text[c]))) {
    return std::nullopt;
  }
  // Starting at c + 1 makes the backward scan begin with the word byte at c, so it skips no gap.
  // In "ab cd" with c = 3 the scans start at 4 and 2 and give 3 and 5, the bounds of "cd".
  return ByteRange{start + window.from + TextHitTest::word_start_before(window.text, c + 1),
                   start + window.from + TextHitTest::word_end_after(window.text, c == 0 ? 0 : c - 1)};
}

std::string CaretSet::selected_text(const editor::Document& document) const {
  std::string text;
  bool first = true;
  for (const Caret& caret : carets) {
    if (!caret.has_selection()) continue;
    if (!first) text += '\n';
    first = false;
    text += document.table().substr(caret.selection_start(), caret.selection_end() - caret.selection_start());
  }
  return text;
}

void CaretSet::move_vertical(bool extend, const editor::Document& document, int delta) {
  const editor::PieceTable& table = document.table();
  for (Caret& caret : carets) {
    const std::uint32_t line = table.line_at(caret.position);
    const std::uint64_t start = table.offset_of_line(line);
    const std::uint64_t in_line = caret.position - std::min(caret.position, start);
    // Computed only when no column is remembered, so crossing a short line does not lose it: from
    // column 10 through a line of 3 characters, the caret returns to column 10 on the next long
    // line.
    if (caret.preferred_column == -1) {
      caret.preferred_column = TextHitTest::visual_col_of_position(line_prefix(table, line, in_line), in_line, tab_width);
    }
    const std::int64_t target = std::int64_t{line} + delta;
    if (target < 0) {
      caret.position = 0;
    } else if (target >= std::int64_t{table.line_count()}) {
      caret.position = table.size();
    } else {
      const auto target_line = static_cast<std::uint32_t>(target);
      // Column 10 reads at most 44 bytes, enough for ten four-byte characters and one more,
      // however long the line is.
      const std::string text = line_prefix(table, target_line, bytes_for_column(caret.preferred_column));
      caret.position =
          table.offset_of_line(target_line) + TextHitTest::position_of_visual_col(text, caret.preferred_column, tab_width);
    }
    if (!extend) caret.anchor = caret.position;
  }
  // Carets stopped at the same document end, or brought to the same offset, become one here unless
  // their anchors differ.
  normalize_and_dedup();
}

void CaretSet::finish_horizontal_move(Caret& caret, std::uint64_t position, bool extend) {
  caret.position = position;
  if (!extend) caret.anchor = position;
  // The next vertical move must measure its column afresh from the new position rather than return
  // to the old one.
  caret.preferred_column = -1;
  caret.preferred_x = -1.f;
}

void CaretSet::move_word_prev(bool extend, const editor::Document& document) {
  const editor::PieceTable& table = document.table();
  for (Caret& caret : carets) {
    const std::uint32_t line = table.line_at(caret.position);
    const std::uint64_t start = table.offset_of_line(line);
    const std::uint64_t in_line = caret.position - std::min(caret.position, start);
    const LineWindow before = line_window(table, line, in_line - std::min(in_line, CaretSet::kWordWindowBytes), in_line);
    const std::uint64_t word = before.from + TextHitTest::word_start_before(before.text, before.text.size());
    std::uint64_t next = 0;
    // The scan always passes at least one byte of a non-empty window, so word equals in_line only
    // at a line start. At offset 0 there is no line above and the caret stays.
    if (word != in_line || caret.position == 0) {
      next = start + word;
    } else if (line > 0) {
      // Only the tail of the line above is read. If that line is "ab cd" the caret lands 3 bytes
      // in; if it is blank, at its start.
      const std::uint64_t length = content_length(table, line - 1);
      const LineWindow previous =
          line_window(table, line - 1, length - std::min(length, CaretSet::kWordWindowBytes), length);
      next = table.offset_of_line(line - 1) + previous.from +
             TextHitTest::word_start_before(previous.text, previous.text.size());
    }
    finish_horizontal_move(caret, next, extend);
  }
  normalize_and_dedup();
}

void CaretSet::move_word_next(bool extend, const editor::Document& document) {
  const editor::PieceTable& table = document.table();
  for (Caret& caret : carets) {
    const std::uint32_t line = table.line_at(caret.position);
    const std::uint64_t start = table.offset_of_line(line);
    const std::uint64_t in_line = caret.position - std::min(caret.position, start);
    const LineWindow after = line_window(table, line, in_line, in_line + CaretSet::kWordWindowBytes);
    const std::uint64_t word = after.from + TextHitTest::word_end_after(after.text, 0);
    std::uint64_t next = start + word;
    // An unchanged offset means the window was empty, so the caret is at the end of the line's
    // text. A blank line below then gives its own start.
    if (word == in_line && caret.position < table.size()) {
      if (std::uint64_t{line} + 1 < table.line_count()) {
        const LineWindow following = line_window(table, line + 1, 0, CaretSet::kWordWindowBytes);
        next = table.offset_of_line(line + 1) + TextHitTest::word_end_after(following.text, 0);
      } else {
        next = table.size();
      }
    }
    finish_horizontal_move(caret, next, extend);
  }
  normalize_and_dedup();
}

void CaretSet::expand_selection_to_line(const editor::Document& document) {
  const editor::PieceTable& table = document.table();
  Caret& caret = carets.front();
  const std::uint32_t line = table.line_at(caret.position);
  const std::uint64_t start = table.offset_of_line(line);
  // In "ab\ncd\nef" a caret at 1 first selects 0 to 3. Position 3 is the start of the next line
  // and anchor 0 a line start, so a second call keeps the anchor and selects 0 to 6.
  const bool whole_lines = caret.has_selection() &&
                           caret.anchor == table.offset_of_line(table.line_at(caret.anchor)) &&
                           caret.position == start;
  if (!whole_lines) caret.anchor = start;
  caret.position = std::uint64_t{line} + 1 < table.line_count() ? table.offset_of_line(line + 1) : table.size();
  caret.preferred_column = -1;
  caret.preferred_x = -1.f;
  carets.resize(1);
}

void CaretSet::set_selection_chains(std::vector<SelectionChain> next) {
  if (next.size() == carets.size()) {
    chains = std::move(next);
  } else {
    chains.clear();
  }
}

bool CaretSet::chains_match_carets() const {
  if (chains.size() != carets.size()) return false;
  for (std::size_t i = 0; i < carets.size(); ++i) {
    const SelectionChain& chain = chains[i];
    // Checked before the range is read, so an index past the end of the chain makes it invalid
    // instead of reading outside the vector.
    if (chain.index >= static_cast<std::int32_t>(chain.ranges.size())) return false;
    const ByteRange shown = chain.index < 0 ? chain.origin : chain.ranges[static_cast<std::size_t>(chain.index)];
    // Direction counts: a caret with anchor 9 and position 4 does not match the range (4, 9).
    if (ByteRange{carets[i].anchor, carets[i].position} != shown) return false;
  }
  return true;
}

bool CaretSet::expand_selection_semantic() {
  if (!chains_match_carets()) {
    chains.clear();
    return false;
  }
  bool changed = false;
  // The carets are not normalised after growing, because sorting or merging them would break the
  // pairing with their chains.
  for (std::size_t i = 0; i < carets.size(); ++i) {
    Caret& caret = carets[i];
    SelectionChain& chain = chains[i];
    const std::uint64_t lo = caret.selection_start();
    const std::uint64_t hi = caret.selection_end();
    for (std::size_t k = static_cast<std::size_t>(chain.index + 1); k < chain.ranges.size(); ++k) {
      const auto [start, end] = chain.ranges[k];
      // Ranges equal to the selection or not enclosing it are passed over. With (4, 9), (4, 9),
      // (0, 20) and a caret at 5, the first call stops at index 0 and the second at index 2.
      if (start <= lo && end >= hi && (end > hi || start < lo)) {
        caret = Caret::range(start, end);
        chain.index = static_cast<std::int32_t>(k);
        changed = true;
        break;
      }
    }
  }
  return changed;
}

bool CaretSet::shrink_selection_semantic() {
  if (!chains_match_carets()) {
    chains.clear();
    return false;
  }
  bool changed = false;
  for (std::size_t i = 0; i < carets.size(); ++i) {
    SelectionChain& chain = chains[i];
    if (chain.index < 0) continue;
    --chain.index;
    // The origin is stored as (anchor, position), so a selection made backwards gets its direction
    // back.
    const ByteRange shown = chain.index < 0 ? chain.origin : chain.ranges[static_cast<std::size_t>(chain.index)];
    const Caret next = Caret::range(shown.first, shown.second);
    changed = changed || next != carets[i];
    carets[i] = next;
  }
  return changed;
}

}  // namespace kiv_app
