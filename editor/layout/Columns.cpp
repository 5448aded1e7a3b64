/*
 * Counts code points, tabs and cells over UTF-8 buffers and finds the byte at which a given cell
 * is reached. Walks take eight plain ASCII bytes at a time where they can and otherwise decode one
 * character. A character belongs wholly to the run that holds its first byte, which lets tallies
 * of adjacent runs be added and subtracted. ColumnMarks relies on this: it stores running sums at
 * fixed distances, then walks only from a nearby mark to the exact offset.
 */
#include "editor/layout/Columns.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "editor/layout/Cells.h"
#include "editor/layout/LenientUtf8.h"

namespace editor::layout {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kTabs = 0x0909090909090909ull;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Copied with memcpy because `at` may be unaligned. Byte order does not matter, since callers only
// test or count bytes. Eight readable bytes are required.
std::uint64_t word_at(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Tab bytes among eight ASCII bytes.
std::uint64_t tabs_in(std::uint64_t word) {
  // A tab becomes a zero byte. Adding 0x7F to the low seven bits sets the high bit of every other
  // byte and cannot carry into its neighbour, as 0x7F + 0x7F is 0xFE. After the inversion a tab
  // leaves 0x80, one bit to count, and an 'A' leaves 0.
  const std::uint64_t x = word ^ kTabs;
  return static_cast<std::uint64_t>(std::popcount(~(((x & kLowSeven) + kLowSeven) | x | kLowSeven)));
}

// cells_for of every code point of the Basic Multilingual Plane, looked up
// once: a long line is counted character by character.
std::uint8_t cells_of(char32_t code_point) {
  // Filled on the first call; initialisation of a local static is thread-safe, so concurrent
  // workers may share it.
  static const std::vector<std::uint8_t> plane = [] {
    std::vector<std::uint8_t> cells(0x10000);
    for (char32_t c = 0; c < 0x10000; ++c) cells[c] = static_cast<std::uint8_t>(cells_for(c));
    return cells;
  }();
  return code_point < 0x10000 ? plane[code_point] : static_cast<std::uint8_t>(cells_for(code_point));
}

// The character whose first byte is at `at` (not a continuation byte of a
// sequence begun before it, which the caller skips).
CellChar step_at(std::string_view buffer, std::uint64_t at) {
  const auto byte = static_cast<unsigned char>(buffer[at]);
  if (byte == '\t') return {1, {1, 1, 0}};
  if (byte < 0x80) return {1, {1, 0, 1}};
  const LenientCodePoint next = decode_lenient(buffer, static_cast<std::size_t>(at));
  // A non-ASCII byte decoded alone is malformed: it takes a cell, but a stray continuation byte
  // adds no code point.
  if (next.length == 1) return {1, {is_continuation(byte) ? 0u : 1u, 0, 1}};
  return {next.length, {1, 0, cells_of(next.code_point)}};
}

// Where a walk from `from` starts: past continuation bytes that belong to a
// character begun before `from` (their cells are that character's).
std::uint64_t walk_start(std::string_view buffer, std::uint64_t from, std::uint64_t to) {
  if (from >= to || !is_continuation(static_cast<unsigned char>(buffer[from]))) return from;
  // A UTF-8 character has at most three continuation bytes, so its lead lies no further back.
  for (std::uint64_t back = 1; back <= 3 && back <= from; ++back) {
    const std::uint64_t lead = from - back;
    if (is_continuation(static_cast<unsigned char>(buffer[lead]))) continue;
    const LenientCodePoint sequence = decode_lenient(buffer, static_cast<std::size_t>(lead));
    // With a three-byte character at 9 and `from` 10, the walk starts at 12. If the sequence ends
    // before `from`, the byte there is stray and is counted itself.
    return sequence.length > back ? std::min(lead + sequence.length, to) : from;
  }
  return from;
}

}  // namespace

CellChar cell_char_at(std::string_view buffer, std::uint64_t at) { return step_at(buffer, at); }

std::uint64_t first_char_from(std::string_view buffer, std::uint64_t from, std::uint64_t to) {
  return walk_start(buffer, from, std::min<std::uint64_t>(to, buffer.size()));
}

CellTally tally_bytes(std::string_view buffer, std::uint64_t from, std::uint64_t to) {
  to = std::min<std::uint64_t>(to, buffer.size());
  CellTally tally;
  std::uint64_t at = walk_start(buffer, from, to);
  while (at < to) {
    if (to - at >= 8) {
      const std::uint64_t word = word_at(buffer.data() + at);
      if ((word & kHighBits) == 0) {
        const std::uint64_t tabs = tabs_in(word);
        tally.code_points += 8;
        tally.tabs += tabs;
        tally.cells += 8 - tabs;
        at += 8;
        continue;
      }
    }
    const CellChar step = step_at(buffer, at);
    tally += step.tally;
    // May step past `to`: a three-byte character at 4095 counts fully in the run ending at 4096,
    // and the next run starts at 4098.
    at += step.length;
  }
  return tally;
}

CellStop find_cell(std::string_view buffer, std::uint64_t from, std::uint64_t to, std::uint64_t target,
                   int tab_width) {
  to = std::min<std::uint64_t>(to, buffer.size());
  const std::uint64_t tab = static_cast<std::uint64_t>(std::max(tab_width, 1));
  CellTally before;
  std::uint64_t cells = 0;
  std::uint64_t at = walk_start(buffer, from, to);
  while (at < to) {
    // Whole words of plain ASCII that end before the target.
    if (to - at >= 8 && cells + 8 <= target) {
      const std::uint64_t word = word_at(buffer.data() + at);
      if ((word & kHighBits) == 0 && tabs_in(word) == 0) {
        before.code_points += 8;
        before.cells += 8;
        cells += 8;
        at += 8;
        continue;
      }
    }
    const CellChar step = step_at(buffer, at);
    const std::uint64_t width = step.tally.cells + step.tally.tabs * tab;
    // With tab width 4, target 5 in "abc\td" stops at byte 3: three cells lie before the tab, and
    // 3 + 4 exceeds 5. Zero-width characters are passed over, so they stay with the character
    // before them.
    if (width > 0 && cells + width > target) return {at, before, width, step.length};
    before += step.tally;
    cells += width;
    at += step.length;
  }
  return {to, before, 0, 0};
}

std::vector<CellTally> ColumnMarks::piece_tallies(std::string_view buffer, std::uint64_t from, std::uint64_t to) {
  std::vector<CellTally> pieces;
  to = std::min<std::uint64_t>(to, buffer.size());
  // Only full pieces are counted; a shorter tail gets no mark and is walked by `prefix` when
  // needed.
  for (std::uint64_t at = from; at + kColumnMarkBytes <= to; at += kColumnMarkBytes) {
    pieces.push_back(tally_bytes(buffer, at, at + kColumnMarkBytes));
  }
  return pieces;
}

ColumnMarks ColumnMarks::from_pieces(const std::vector<CellTally>& pieces) {
  ColumnMarks marks;
  marks.marks_.reserve(pieces.size() + 1);
  // The list already starts with the zero mark, so two pieces give three marks.
  for (const CellTally& piece : pieces) marks.marks_.push_back(marks.marks_.back() + piece);
  return marks;
}

ColumnMarks ColumnMarks::of(std::string_view buffer) {
  return from_pieces(piece_tallies(buffer, 0, buffer.size()));
}

CellTally ColumnMarks::prefix(std::string_view buffer, std::uint64_t offset) const {
  offset = std::min<std::uint64_t>(offset, buffer.size());
  // Past the last mark, the walk starts from that mark, however far the offset is.
  const std::uint64_t mark = std::min<std::uint64_t>(offset / kColumnMarkBytes, marks_.size() - 1);
  // Walk from the nearer mark: back from the next one when it is closer.
  const std::uint64_t next = (mark + 1) * kColumnMarkBytes;
  // Offset 8000 is 192 bytes before mark 2 but 3904 after mark 1, so the bytes from 8000 to 8192
  // are counted and subtracted.
  if (mark + 1 < marks_.size() && next - offset < offset - mark * kColumnMarkBytes) {
    return marks_[mark + 1] - tally_bytes(buffer, offset, next);
  }
  return marks_[mark] + tally_bytes(buffer, mark * kColumnMarkBytes, offset);
}

CellStop ColumnMarks::find(std::string_view buffer, std::uint64_t from, std::uint64_t to, std::uint64_t target,
                           int tab_width) const {
  to = std::min<std::uint64_t>(to, buffer.size());
  from = std::min(from, to);
  const CellTally start = prefix(buffer, from);
  // Counted from the buffer's start, as the marks are, so the two can be compared directly.
  const std::uint64_t goal = start.cells_with_tabs(tab_width) + target;
  // The last mark inside the run that the goal is not before.
  std::uint64_t low = from / kColumnMarkBytes + 1;
  std::uint64_t high = std::min<std::uint64_t>(to / kColumnMarkBytes, marks_.size() - 1);
  std::uint64_t mark = low - 1;
  while (low <= high) {
    const std::uint64_t middle = low + (high - low) / 2;
    // Running cell counts never decrease, which makes the binary search valid. A mark equal to the
    // goal still qualifies, because the character holding that cell starts at or after it.
    if (marks_[middle].cells_with_tabs(tab_width) <= goal) {
      mark = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  // The mark found may lie at or before `from`; the walk then starts at `from` itself, so it
  // cannot stop ahead of the run.
  const bool from_mark = mark * kColumnMarkBytes > from;
  const std::uint64_t walk_from = from_mark ? mark * kColumnMarkBytes : from;
  const CellTally walked = from_mark ? marks_[mark] : start;
  const CellStop stop =
      find_cell(buffer, walk_from, to, goal - walked.cells_with_tabs(tab_width), tab_width);
  // Makes `before` relative to the run again. In ASCII with `from` 100 and target 9000, the goal
  // is 9100, the walk covers 908 cells from mark 8192, and 8192 + 908 - 100 gives 9000.
  return {stop.byte, walked + stop.before - start, stop.width, stop.length};
}

void ColumnMarks::extend(std::string_view buffer) {
  // A mark is final once the bytes a character at its end may reach are in.
  while ((marks_.size()) * kColumnMarkBytes + 3 <= buffer.size()) {
    // The first new mark needs 4099 bytes, as a four-byte character at 4095 ends with byte 4098.
    // Counting it sooner would fix a tally taken from an incomplete character.
    const std::uint64_t from = (marks_.size() - 1) * kColumnMarkBytes;
    marks_.push_back(marks_.back() + tally_bytes(buffer, from, from + kColumnMarkBytes));
  }
}

float long_paragraph_cell_width(const IWidthMeasurer& measurer) {
  float widest = measurer.space_advance();
  for (char c = '!'; c <= '~'; ++c) widest = std::max(widest, measurer.advance(std::string_view(&c, 1)));
  // Falls back to 1 so that a font reporting no positive advance still gives a width that can be
  // divided by.
  return widest > 0.f ? widest : 1.f;
}

CellRows cell_rows(float wrap_width, double cell_px, float indent_px) {
  const double cell = cell_px > 0 ? cell_px : 1.0;
  const auto fit = [cell](double width) {
    // Clamped before the cast, since an indent wider than the wrap width makes the quotient
    // negative, which an unsigned integer cannot hold.
    const auto whole = static_cast<std::uint64_t>(std::max(0.0, std::floor(width / cell)));
    // One cell is kept free at the row's end, but a row never drops below one cell, which also
    // keeps CellRows from dividing by zero. Width 100 with 8 px cells and a 16 px indent gives
    // rows of 11 and then 9 cells.
    return std::max<std::uint64_t>(1, whole > 0 ? whole - 1 : 0);
  };
  return {fit(wrap_width), fit(static_cast<double>(wrap_width) - indent_px)};
}

}  // namespace editor::layout
