/*
 * Keeps a row count per paragraph in step with the text, folds, width and font, and answers row,
 * byte and x questions from it. Ordinary paragraphs are wrapped on demand into a stamped cache;
 * those over kLongParagraphBytes are computed as a grid of cells from column marks instead. A
 * paragraph not yet laid out may count as one row in the index, so queries clamp their row to what
 * they find. The const queries fill the cache and the marks but leave the index alone; it changes
 * through the notifications, setters, lay_out_all and the ingest calls.
 */
#include "editor/layout/LayoutManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

#include "editor/layout/Wrap.h"

namespace editor::layout {
namespace {

// The index and a layout can disagree about the number of rows, so a row taken from one is forced
// into the other's range: row 5 of 3 becomes 2, and a negative row becomes 0.
int clamp_row(std::int64_t row, std::size_t rows) {
  if (row < 0 || rows == 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(row, static_cast<std::int64_t>(rows) - 1));
}

// The boundary of the row nearest x; the earlier one on a tie.
std::uint64_t nearest_boundary(const VisualLine& row, float x) {
  // With fewer than two boundaries, or arrays that do not pair up, there is nothing to choose
  // between and the row's start is the answer.
  if (row.xs.size() < 2 || row.offsets.size() != row.xs.size()) return row.start;
  auto it = std::lower_bound(row.xs.begin(), row.xs.end(), x);
  std::size_t k = static_cast<std::size_t>(it - row.xs.begin());
  if (k == row.xs.size()) {
    // An x past the last boundary takes the last one. Otherwise the two neighbours are compared: x
    // = 12 between 10 and 14 is 2 from both, and the <= picks 10.
    k = row.xs.size() - 1;
  } else if (k > 0 && std::abs(x - row.xs[k - 1]) <= std::abs(row.xs[k] - x)) {
    --k;
  }
  // Zero-width clusters put several boundaries at one x; all tie, so the
  // earliest of them wins.
  while (k > 0 && row.xs[k - 1] == row.xs[k]) --k;
  return row.offsets[k];
}

// Calls fn(buffer, offset in that buffer, run) for each run of the table's
// [from, from + length) in order until it returns false.
template <typename Fn>
void for_each_run(const PieceTable& table, std::uint64_t from, std::uint64_t length, Fn&& fn) {
  // fn travels as the untyped context pointer and is cast back here. Fn deduces to a reference
  // type when an lvalue is passed, hence the remove_reference_t.
  const auto thunk = [](void* context, BufferKind buffer, std::uint64_t offset, std::string_view run) -> bool {
    return (*static_cast<std::remove_reference_t<Fn>*>(context))(buffer, offset, run);
  };
  PieceTable::walk_runs(table.snapshot().root, table.buffer_view(BufferKind::Original),
                        table.buffer_view(BufferKind::Added), from, length, thunk, &fn);
}

}  // namespace

LayoutManager::LayoutManager(const Document& document, const IWidthMeasurer& measurer,
                             const IGraphemeSegmenter& segmenter, int tab_width)
    : document_(document),
      measurer_(measurer),
      segmenter_(segmenter),
      tab_width_(tab_width < 1 ? kDefaultTabWidth : tab_width) {
  // Taken before any change arrives, because on_text_changed compares against it to decide whether
  // the column marks still apply.
  original_key_ = original_key();
  rebuild_index();
}

void LayoutManager::relayout_everything() {
  // The cache is emptied before the index is rebuilt, so rebuilt_runs finds no layouts and counts
  // one row for each visible paragraph. The new epoch makes a layout stamped earlier fail
  // made_under.
  cache_.clear();
  ++layout_epoch_;
  rebuild_index();
}

void LayoutManager::set_wrap_enabled(bool enabled) {
  if (enabled == wrap_enabled_) return;
  wrap_enabled_ = enabled;
  relayout_everything();
}

void LayoutManager::set_tab_width(int tab_width) {
  const int value = tab_width < 1 ? kDefaultTabWidth : tab_width;
  if (value == tab_width_) return;
  tab_width_ = value;
  relayout_everything();
}

void LayoutManager::set_wrap_indent_mode(WrapIndentMode mode) {
  if (mode == wrap_indent_mode_) return;
  wrap_indent_mode_ = mode;
  // stamps_match compares this stamp and not the epoch, so without the increment a layout made
  // under the old mode could still be ingested.
  ++indent_stamp_;
  relayout_everything();
}

void LayoutManager::set_cell_grid(bool cell_grid) {
  if (cell_grid == cell_grid_) return;
  cell_grid_ = cell_grid;
  relayout_everything();
}

bool LayoutManager::set_fold_view(const FoldView* view) {
  FoldView next = view != nullptr ? *view : FoldView();
  // same_folds_as ignores the line count, so the new view is stored even when the folds are equal.
  // The first call rebuilds in any case, as has_fold_view_ is still false.
  const bool same = has_fold_view_ && fold_view_.same_folds_as(next);
  fold_view_ = std::move(next);
  has_fold_view_ = true;
  if (same) return false;
  rebuild_index();
  return true;
}

float LayoutManager::effective_wrap_width() const {
  if (!wrap_enabled_) return kUnwrappedWidth;
  // A viewport narrower than one space, 0 included, wraps at the width of a space.
  return std::max(viewport_width_, measurer_.space_advance());
}

void LayoutManager::invalidate_all_layouts() {
  // Unlike relayout_everything this keeps the index, so row counts stay as they were until
  // something updates them.
  cache_.clear();
  ++layout_epoch_;
}

void LayoutManager::on_text_changed(const Document::Change& change) {
  using Kind = Document::Change::Kind;
  // A new text brings a new original; a release to owned memory or a
  // restored index keeps the one the marks were counted over.
  const OriginalKey key = original_key();
  // The marks stay usable when the size is equal and at least one of version and address is too;
  // they are dropped when the size differs or both of the others do.
  if (key.size != original_key_.size || (key.version != original_key_.version && key.data != original_key_.data)) {
    original_known_ = false;
    original_marks_ = ColumnMarks();
    original_columns_wanted_ = false;
  }
  original_key_ = key;
  // These two kinds leave the text version, the layouts and the index alone, but they come after
  // the key was refreshed, since the buffer may have changed its address or version.
  if (change.kind == Kind::IndexProgress || change.kind == Kind::EncodingChanged) return;
  ++text_version_;
  if (change.kind != Kind::Inserted && change.kind != Kind::Erased) {
    relayout_everything();
    return;
  }
  const PieceTable& table = document_.table();
  // The table already holds the edited text here, so this is the paragraph in which the edit
  // begins, for an insertion as for an erasure.
  const std::uint32_t paragraph = table.line_at(change.offset);
  const auto breaks = static_cast<int>(
      std::min<std::ptrdiff_t>(std::count(change.text.begin(), change.text.end(), '\n'), INT32_MAX));
  // An edit of a progressively indexed document completes its index first,
  // which fixes the estimated line count without telling the manager.
  const std::int64_t lines_before =
      std::int64_t{table.line_count()} + (change.kind == Kind::Erased ? breaks : -breaks);
  // If the table has 120 lines after an insertion with 2 breaks, the index must have held 118. Any
  // other size is corrected first, because the splices below shift entries relative to the old
  // numbering.
  if (lines_before != std::int64_t{index_.size()}) {
    follow_line_count(static_cast<std::uint32_t>(std::max<std::int64_t>(lines_before, 0)));
  }
  if (breaks == 0) {
    // A plain edit leaves the epoch unchanged, so layout_of would accept the old layout if it were
    // still cached.
    cache_.invalidate(paragraph);
    int rows = 1;
    if (is_hidden(paragraph)) {
      rows = 0;
    } else if (!wrap_enabled_) {
      rows = 1;
    } else if (const std::optional<LongLine> line = long_line(paragraph)) {
      // The index takes int counts, so a 64-bit row count is capped instead of being cut to its
      // low bits.
      rows = static_cast<int>(std::min<std::uint64_t>(long_row_count(*line), std::numeric_limits<int>::max()));
    } else {
      rows = static_cast<int>(layout_of(paragraph).rows.size());
    }
    index_.update(paragraph, rows);
    return;
  }
  // The edited paragraph lost its layout and counts one row, as do the
  // paragraphs split off it, which are hidden when it is; every other count
  // moves with its paragraph.
  const int rows = is_hidden(paragraph) ? 0 : 1;
  const auto moved = static_cast<std::uint32_t>(breaks);
  if (change.kind == Kind::Erased) {
    cache_.splice_lines(paragraph, breaks, 0);
    // Erasing 2 breaks in paragraph 5 joins 6 and 7 to it, so entries 6 and 7 leave the index and
    // later ones move down by 2.
    index_.erase(paragraph + 1, moved);
  } else {
    cache_.splice_lines(paragraph, 0, breaks);
    index_.insert(paragraph + 1, moved, rows);
  }
  index_.update(paragraph, rows);
}

void LayoutManager::on_width_changed(float width) {
  if (width == viewport_width_) return;
  viewport_width_ = width;
  // Unwrapped rows do not depend on the width: their layouts and the index
  // stay valid, which keeps resizing a view of millions of lines cheap.
  if (!wrap_enabled_) return;
  relayout_everything();
}

void LayoutManager::on_font_changed() { relayout_everything(); }

void LayoutManager::on_line_count_changed() {
  // Worker results made under the old numbering carry the previous version and fail stamps_match.
  ++text_version_;
  follow_line_count(document_.table().line_count());
}

void LayoutManager::follow_line_count(std::uint32_t lines) {
  // Under a new count a paragraph number may name another line, so no layout is kept. The index
  // changes just at its tail: going from 100 to 130 lines appends 30 entries, going from 100 to 80
  // erases the last 20.
  cache_.clear();
  ++layout_epoch_;
  const std::uint32_t known = index_.size();
  if (lines > known) {
    index_.splice(known, 0, rebuilt_runs(known, lines));
  } else {
    index_.erase(lines, known - lines);
  }
  ++index_generation_;
}

void LayoutManager::on_folds_changed() { rebuild_index(); }

void LayoutManager::rebuild_index() {
  index_.reset_runs(rebuilt_runs(0, document_.table().line_count()));
  ++index_generation_;
}

std::vector<VisualLineIndex::Run> LayoutManager::rebuilt_runs(std::uint32_t first, std::uint32_t end) const {
  // The current layouts among the cached ones, in paragraph order: at most
  // the cache's capacity, so a rebuild costs the folds and the cache, not
  // the document.
  std::vector<std::pair<std::uint32_t, int>> laid_out;
  // Without wrapping a visible paragraph is one row whatever its layout, so the cached layouts
  // have nothing to add.
  if (wrap_enabled_) {
    for (const LayoutCache::Node& node : cache_.entries()) {
      if (node.paragraph >= first && node.paragraph < end && is_current(node.layout)) {
        laid_out.emplace_back(node.paragraph, static_cast<int>(node.layout.rows.size()));
      }
    }
    std::sort(laid_out.begin(), laid_out.end());
  }
  std::vector<VisualLineIndex::Run> runs;
  // Equal neighbours join into one run, so a document with no folds and no laid out paragraphs
  // becomes a single run, however many lines it has.
  const auto add = [&runs](std::uint32_t paragraphs, int rows) {
    if (paragraphs == 0) return;
    if (!runs.empty() && runs.back().rows == rows) {
      runs.back().paragraphs += paragraphs;
    } else {
      runs.push_back({paragraphs, rows});
    }
  };
  std::size_t next = 0;
  // Covers the visible paragraphs from..to - 1. With 0..9 and paragraph 4 laid out in 3 rows it
  // adds {4, 1}, {1, 3}, {5, 1}. `next` moves forward across calls, so the calls must come in
  // ascending paragraph order.
  const auto add_visible = [&](std::uint32_t from, std::uint32_t to) {
    for (; next < laid_out.size() && laid_out[next].first < to; ++next) {
      const auto [paragraph, rows] = laid_out[next];
      if (paragraph < from) continue;  // hidden
      add(paragraph - from, 1);
      add(1, rows);
      from = paragraph + 1;
    }
    add(to - from, 1);
  };
  std::uint32_t at = first;
  if (has_fold_view_) {
    for (const FoldView::Hidden& span : fold_view_.hidden()) {
      if (span.first >= end) break;
      // Matters when only the tail is rebuilt: spans that end before `first` are passed over, and
      // one that straddles it is cut to start at `at`.
      if (span.last < at) continue;
      const std::uint32_t hidden_first = std::max(span.first, at);
      // The fold view was built with its own line count, so a span may reach past `end`. Adding 1
      // in 64 bits keeps the largest line number from wrapping to 0.
      const auto hidden_end = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{span.last} + 1, end));
      add_visible(at, hidden_first);
      add(hidden_end - hidden_first, 0);
      at = hidden_end;
    }
  }
  add_visible(at, end);
  return runs;
}

std::string LayoutManager::line_text(std::uint32_t paragraph) const {
  const PieceTable& table = document_.table();
  const std::uint64_t start = table.offset_of_line(paragraph);
  const std::uint64_t next =
      std::uint64_t{paragraph} + 1 < table.line_count() ? table.offset_of_line(paragraph + 1) : table.size();
  std::string text = table.substr(start, next > start ? next - start : 0);
  // The newline goes first so that a "\r\n" pair loses both bytes. Offsets in the layout therefore
  // count from the paragraph's start and do not reach into its line break.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

ParagraphLayout LayoutManager::wrap(std::uint32_t paragraph, float width) const {
  ParagraphLayout layout = wrap_paragraph(line_text(paragraph), width, measurer_, segmenter_, tab_width_,
                                          wrap_indent_mode_, cell_grid_);
  // wrap_paragraph is given neither of these stamps. Without them made_under would refuse the
  // layout on the next lookup and the paragraph would be wrapped again.
  layout.layout_epoch = layout_epoch_;
  layout.indent_stamp = indent_stamp_;
  return layout;
}

// Returns a layout that matches the current stamps, wrapping the paragraph if needed, and makes it
// the most recent entry. A stale entry is rewritten in place, reusing its node. The reference
// points into the cache, so a later call for another paragraph may evict what it refers to; take
// what is needed before making one.
const ParagraphLayout& LayoutManager::layout_of(std::uint32_t paragraph) const {
  const float width = effective_wrap_width();
  const std::uint64_t generation = measurer_.generation();
  if (auto position = cache_.find(paragraph)) {
    ParagraphLayout& cached = (*position)->layout;
    if (!cached.made_under(layout_epoch_, width, generation, indent_stamp_)) cached = wrap(paragraph, width);
    cache_.touch(*position);
    return cached;
  }
  return cache_.put(paragraph, wrap(paragraph, width));
}

int LayoutManager::effective_rows(std::uint32_t paragraph) const {
  if (is_hidden(paragraph)) return 0;
  if (!wrap_enabled_) return 1;
  if (const std::optional<LongLine> line = long_line(paragraph)) {
    return static_cast<int>(std::min<std::uint64_t>(long_row_count(*line), std::numeric_limits<int>::max()));
  }
  // Looks without wrapping, so asking for a count stays cheap and keeps the recency order. A
  // paragraph with no current layout counts as one row.
  const ParagraphLayout* layout =
      cache_.peek(paragraph, layout_epoch_, effective_wrap_width(), measurer_.generation(), indent_stamp_);
  return layout != nullptr ? static_cast<int>(layout->rows.size()) : 1;
}

void LayoutManager::lay_out_all() {
  if (!wrap_enabled_) return;
  const std::uint32_t lines = document_.table().line_count();
  std::vector<int> counts(lines, 0);
  for (std::uint32_t p = 0; p < lines; ++p) {
    // Just the count is kept for each paragraph. In a document larger than the cache, early
    // layouts are evicted by later ones, yet the index ends up with the measured counts of them
    // all.
    if (!is_hidden(p)) counts[p] = long_line(p) ? effective_rows(p) : static_cast<int>(layout_of(p).rows.size());
  }
  index_.reset(std::move(counts));
}

RowRef LayoutManager::row_at(std::int64_t visual_row) const {
  if (index_.total() == 0) return RowRef{};
  const std::uint32_t paragraph = index_.paragraph_at_visual_line(visual_row);
  if (const std::optional<LongLine> line = long_line(paragraph)) {
    const int limit = long_row_limit(paragraph, *line);
    // visual_lines_before gives the paragraph's first visual row, so the difference is the row
    // within it: visual row 12 in a paragraph that starts at 10 is its row 2.
    const int row = clamp_row(visual_row - index_.visual_lines_before(paragraph), static_cast<std::size_t>(limit));
    const CellRows rows = long_rows(*line);
    const std::uint64_t count = long_row_count(*line, rows);
    RowRef ref;
    ref.line = paragraph;
    ref.paragraph = paragraph;
    ref.row = row;
    ref.first_row = row == 0;
    // The index may hold more rows than the column marks now give. Such a surplus row is empty and
    // sits at the end of the line, with start and end both equal to its length.
    ref.start = std::uint64_t(row) < count ? long_row_start(*line, rows, row) : line->length;
    ref.end = std::uint64_t(row) + 1 < count ? long_row_start(*line, rows, row + 1) : line->length;
    ref.indent = row == 0 ? 0.f : long_indent(*line);
    return ref;
  }
  const ParagraphLayout& layout = layout_of(paragraph);
  // A paragraph the index counted as one row may turn out to have more once it is laid out here;
  // the clamp keeps the row valid for this layout.
  const int row = clamp_row(visual_row - index_.visual_lines_before(paragraph), layout.rows.size());
  const VisualLine& line = layout.rows[static_cast<std::size_t>(row)];
  RowRef ref;
  ref.line = paragraph;
  ref.paragraph = paragraph;
  ref.start = line.start;
  ref.end = line.end;
  ref.row = row;
  ref.first_row = row == 0;
  ref.indent = line.indent;
  return ref;
}

std::int64_t LayoutManager::first_visual_row_of(std::uint32_t paragraph) const {
  if (is_hidden(paragraph)) {
    // The outermost range hiding a line may have its own header hidden by
    // another folded range; follow the headers up to a visible one.
    std::uint32_t line = paragraph;
    for (std::size_t step = 0; step <= fold_view_.folded().size() && is_hidden(line); ++step) {
      const std::optional<FoldRange> range = fold_view_.enclosing(line);
      if (!range) break;
      line = range->first;
    }
    return index_.visual_lines_before(line);
  }
  return index_.visual_lines_before(paragraph);
}

std::int64_t LayoutManager::visual_row_of(std::uint32_t paragraph, std::uint64_t byte) const {
  // A hidden paragraph has no rows of its own, so its position is the first row of the visible
  // header above it.
  if (is_hidden(paragraph)) return first_visual_row_of(paragraph);
  const std::int64_t base = index_.visual_lines_before(paragraph);
  if (const std::optional<LongLine> line = long_line(paragraph)) {
    if (!wrap_enabled_) return base;
    byte = std::min(byte, line->length);
    const CellRows rows = long_rows(*line);
    const std::uint64_t limit = static_cast<std::uint64_t>(long_row_limit(paragraph, *line));
    // If the cells give more rows than the index counts, the last counted row is used; going
    // further would name a visual row of the next paragraph. long_row_limit is at least 1, so
    // limit - 1 cannot wrap.
    std::uint64_t row = std::min(rows.row_of(long_cells(*line, byte)), limit - 1);
    // A byte at a wrap point belongs to the earlier row.
    if (row > 0 && long_row_start(*line, rows, row) == byte) --row;
    return base + static_cast<std::int64_t>(row);
  }
  const std::vector<VisualLine>& rows = layout_of(paragraph).rows;
  std::int64_t below = -1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Both ends are inclusive and rows are tried in order, so a byte at a wrap point is found in
    // the earlier row, as for long paragraphs.
    if (rows[i].start <= byte && byte <= rows[i].end) return base + static_cast<std::int64_t>(i);
    if (rows[i].end < byte) below = static_cast<std::int64_t>(i);
  }
  // A byte in no row, such as one inside the line break, goes to the last row that ends before it,
  // or to row 0 if there is none.
  return base + std::max<std::int64_t>(below, 0);
}

double LayoutManager::x_at(std::uint32_t paragraph, int row, std::uint64_t byte) const {
  if (const std::optional<LongLine> line = long_line(paragraph)) {
    if (row < 0 || row >= long_row_limit(paragraph, *line)) return 0.0;
    const std::uint64_t start = wrap_enabled_ ? long_row_start(*line, long_rows(*line), row) : 0;
    const std::uint64_t from = long_cells(*line, start);
    const std::uint64_t at = long_cells(*line, std::min(std::max(byte, start), line->length));
    // Both counts start at the line's beginning, so their difference is the distance within the
    // row: a row starting at cell 80 and a byte at cell 95 with 8-pixel cells give 120. The indent
    // is not included.
    return static_cast<double>(at - from) * cell_width();
  }
  const std::vector<VisualLine>& rows = layout_of(paragraph).rows;
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return 0.f;
  const VisualLine& line = rows[static_cast<std::size_t>(row)];
  // A byte inside a cluster takes the x of the next boundary, and one past the last boundary takes
  // the row's width.
  auto it = std::lower_bound(line.offsets.begin(), line.offsets.end(), byte);
  if (it == line.offsets.end()) return line.width;
  const auto k = static_cast<std::size_t>(it - line.offsets.begin());
  return k < line.xs.size() ? line.xs[k] : line.width;
}

std::uint64_t LayoutManager::byte_at_x(std::uint32_t paragraph, int row, double x) const {
  if (const std::optional<LongLine> line = long_line(paragraph)) {
    if (row < 0 || row >= long_row_limit(paragraph, *line)) return 0;
    const CellRows rows = long_rows(*line);
    const std::uint64_t count = long_row_count(*line, rows);
    const std::uint64_t start = wrap_enabled_ && std::uint64_t(row) < count ? long_row_start(*line, rows, row) : 0;
    const std::uint64_t end =
        wrap_enabled_ && std::uint64_t(row) + 1 < count ? long_row_start(*line, rows, row + 1) : line->length;
    // Written as a negation so that a NaN x also lands on the row's start, along with zero and
    // negative values.
    if (!(x > 0.0) || start >= end) return start;
    const double cells = x / cell_width();
    const DocumentStop stop = find_cell_in(line->start + start, line->start + end,
                                           static_cast<std::uint64_t>(std::floor(cells)));
    // No character covers that cell, so x lies beyond the row's content and the row's end is the
    // nearest byte.
    if (stop.length == 0) return end;
    // The nearer of the character's two boundaries, the earlier on a tie.
    const double into = cells - static_cast<double>(stop.cells_before);
    const std::uint64_t before = stop.offset - line->start;
    // For a character 4 cells wide that begins at cell 8, 9.5 is 1.5 cells in and gives its start,
    // while 10.5 is 2.5 in and gives its end. The min keeps the result inside the row.
    return into > static_cast<double>(stop.width) / 2 ? std::min(before + stop.length, end) : before;
  }
  const std::vector<VisualLine>& rows = layout_of(paragraph).rows;
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return 0;
  return nearest_boundary(rows[static_cast<std::size_t>(row)], static_cast<float>(x));
}

VisualPos LayoutManager::move_visual(std::uint32_t paragraph, int row, std::uint64_t, int delta,
                                     double preferred_x) const {
  if (index_.total() == 0) return VisualPos{0, 0, byte_at_x(0, 0, preferred_x)};
  // The leftmost operand is 64-bit, so the whole sum is. Moves past either end of the document
  // stop at the first or last visual row.
  const std::int64_t target = std::clamp<std::int64_t>(
      index_.visual_lines_before(paragraph) + row + delta, 0, index_.total() - 1);
  const std::uint32_t next = index_.paragraph_at_visual_line(target);
  if (const std::optional<LongLine> line = long_line(next)) {
    const int next_row = clamp_row(target - index_.visual_lines_before(next),
                                   static_cast<std::size_t>(long_row_limit(next, *line)));
    // The byte is found again from preferred_x, not from the byte the caller came from, so passing
    // through a short row does not lose the column.
    return VisualPos{next, next_row, byte_at_x(next, next_row, preferred_x)};
  }
  const ParagraphLayout& layout = layout_of(next);
  const int next_row = clamp_row(target - index_.visual_lines_before(next), layout.rows.size());
  return VisualPos{next, next_row,
                   nearest_boundary(layout.rows[static_cast<std::size_t>(next_row)], static_cast<float>(preferred_x))};
}

VisualPos LayoutManager::home_end_visual(std::uint32_t paragraph, int row, bool end) const {
  if (const std::optional<LongLine> line = long_line(paragraph)) {
    const int clamped = clamp_row(row, static_cast<std::size_t>(long_row_limit(paragraph, *line)));
    const CellRows rows = long_rows(*line);
    const std::uint64_t count = long_row_count(*line, rows);
    if (!end) return VisualPos{paragraph, clamped, std::uint64_t(clamped) < count ? long_row_start(*line, rows, clamped) : line->length};
    // The end of a wrapped row is the same byte as the start of the next one. The row is returned
    // with it so that the caller can tell the two positions apart.
    return VisualPos{paragraph, clamped,
                     std::uint64_t(clamped) + 1 < count ? long_row_start(*line, rows, clamped + 1) : line->length};
  }
  const ParagraphLayout& layout = layout_of(paragraph);
  const int clamped = clamp_row(row, layout.rows.size());
  const VisualLine& line = layout.rows[static_cast<std::size_t>(clamped)];
  return VisualPos{paragraph, clamped, end ? line.end : line.start};
}

// Compares the conditions a result was made under with the present ones. The epoch is not among
// them, so ingest adds it itself. The width must be exactly equal, which means a caller has to
// pass back the effective wrap width and not the viewport's.
bool LayoutManager::stamps_match(std::uint64_t text_version, float width, std::uint64_t font_generation,
                                 std::uint64_t indent_stamp) const {
  return text_version == text_version_ && width == effective_wrap_width() &&
         font_generation == measurer_.generation() && indent_stamp == indent_stamp_;
}

bool LayoutManager::ingest(std::uint32_t paragraph, ParagraphLayout layout, std::uint64_t text_version, float width,
                           std::uint64_t font_generation, std::uint64_t indent_stamp) {
  if (!stamps_match(text_version, width, font_generation, indent_stamp)) return false;
  // A layout without rows is refused because clamp_row answers 0 for it, and row_at would then
  // read a row that is not there.
  if (paragraph >= document_.table().line_count() || layout.rows.empty()) return false;
  // Long paragraphs are laid out in cells from the column marks.
  if (is_long(paragraph)) return false;
  // Sets all four stamps to the current state, so that layout_of and effective_rows accept the
  // layout as if it had been made here.
  layout.layout_epoch = layout_epoch_;
  layout.width = width;
  layout.font_generation = font_generation;
  layout.indent_stamp = indent_stamp;
  const ParagraphLayout& stored = cache_.put(paragraph, std::move(layout));
  int rows = static_cast<int>(stored.rows.size());
  // The layout of a hidden paragraph is cached all the same, though it counts no rows. If it is
  // still current when the fold opens, rebuilt_runs picks up its row count.
  if (is_hidden(paragraph)) {
    rows = 0;
  } else if (!wrap_enabled_) {
    rows = 1;
  }
  index_.update(paragraph, rows);
  return true;
}

std::size_t LayoutManager::ingest_row_counts(std::uint32_t first, const std::vector<int>& counts,
                                             std::uint64_t text_version, float width, std::uint64_t font_generation,
                                             std::uint64_t indent_stamp) {
  if (counts.empty() || !stamps_match(text_version, width, font_generation, indent_stamp)) return 0;
  const std::uint64_t lines = document_.table().line_count();
  std::size_t updated = 0;
  // Counts that would fall past the last paragraph are ignored, and the 64-bit sum keeps `first` +
  // i from wrapping back to the document's start.
  for (std::size_t i = 0; i < counts.size() && first + std::uint64_t{i} < lines; ++i) {
    const auto paragraph = static_cast<std::uint32_t>(first + i);
    // A long paragraph's rows come from the column marks, whatever the
    // worker was handed for it.
    index_.update(paragraph, is_long(paragraph) ? effective_rows(paragraph)
                             : is_hidden(paragraph) ? 0
                                                    : std::max(counts[i], 1));
    ++updated;
  }
  return updated;
}

bool LayoutManager::is_current(const ParagraphLayout& layout) const {
  return layout.made_under(layout_epoch_, effective_wrap_width(), measurer_.generation(), indent_stamp_);
}

bool LayoutManager::is_hidden(std::uint32_t paragraph) const {
  return has_fold_view_ && fold_view_.is_hidden(paragraph);
}

// ---- Long paragraphs ----

std::optional<LayoutManager::LongLine> LayoutManager::long_line(std::uint32_t paragraph) const {
  const PieceTable& table = document_.table();
  if (paragraph >= table.line_count()) return std::nullopt;
  const std::uint64_t start = table.offset_of_line(paragraph);
  const std::uint64_t next =
      std::uint64_t{paragraph} + 1 < table.line_count() ? table.offset_of_line(paragraph + 1) : table.size();
  // This first test needs no text, so ordinary lines are dismissed by their offsets alone. It also
  // ensures enough bytes for the two reads before `next`.
  if (next <= start + kLongParagraphBytes) return std::nullopt;
  std::uint64_t length = next - start;
  if (table.at(next - 1) == '\n') {
    --length;
    if (table.at(next - 2) == '\r') --length;
  }
  // Checked again without the line break: a line of exactly kLongParagraphBytes followed by "\n"
  // passes the first test but is not long.
  if (length <= kLongParagraphBytes) return std::nullopt;
  // Meeting a long line while the original buffer is uncounted records that its marks are wanted;
  // ingest_original_columns clears the request.
  if (!original_known_) original_columns_wanted_ = true;
  return LongLine{start, length};
}

bool LayoutManager::is_long(std::uint32_t paragraph) const { return long_line(paragraph).has_value(); }

double LayoutManager::cell_width() const {
  // The measured width is reused until the font generation changes. A stored value that is not
  // above 0 is measured again, since callers divide by it.
  if (cell_width_generation_ != measurer_.generation() || !(cell_width_ > 0.f)) {
    cell_width_ = long_paragraph_cell_width(measurer_);
    cell_width_generation_ = measurer_.generation();
  }
  return cell_width_;
}

std::optional<CellTally> LayoutManager::long_tally(std::uint32_t paragraph, std::uint64_t byte) const {
  const std::optional<LongLine> line = long_line(paragraph);
  if (!line) return std::nullopt;
  return tally_range(line->start, line->start + std::min(byte, line->length));
}

LayoutManager::OriginalKey LayoutManager::original_key() const {
  const PieceTable& table = document_.table();
  const std::string_view original = table.buffer_view(BufferKind::Original);
  return {table.version(), original.data(), original.size()};
}

bool LayoutManager::original_columns_known() const { return original_known_; }

bool LayoutManager::ingest_original_columns(const OriginalKey& key, ColumnMarks marks) {
  const OriginalKey now = original_key();
  // The same rule as in on_text_changed: marks counted over an original that has since been
  // replaced are refused.
  if (key.size != now.size || (key.version != now.version && key.data != now.data)) return false;
  // The marks may leave a tail shorter than kColumnMarkBytes uncounted, no more. An original
  // smaller than one such step passes without any marks.
  if (marks.covered_bytes() + kColumnMarkBytes <= now.size && now.size >= kColumnMarkBytes) return false;
  original_marks_ = std::move(marks);
  original_known_ = true;
  original_columns_wanted_ = false;
  // Every long paragraph's cells move from the estimate to the count.
  ++text_version_;
  cache_.clear();
  ++layout_epoch_;
  return true;
}

void LayoutManager::refresh_columns() const {
  const PieceTable& table = document_.table();
  const std::string_view added = table.buffer_view(BufferKind::Added);
  // Within one table version the added buffer is taken to have grown at its end, so extending the
  // marks counts just the new bytes. Another version, or a buffer shorter than what was counted,
  // starts over.
  if (added_marks_version_ != table.version() || added_marks_.covered_bytes() > added.size()) {
    added_marks_ = ColumnMarks();
    added_marks_version_ = table.version();
  }
  added_marks_.extend(added);
}

CellTally LayoutManager::tally_range(std::uint64_t from, std::uint64_t to) const {
  // Brings the added buffer's marks up to date before they are read; text typed since the last
  // query would otherwise lie beyond them.
  refresh_columns();
  const PieceTable& table = document_.table();
  const std::string_view original = table.buffer_view(BufferKind::Original);
  const std::string_view added = table.buffer_view(BufferKind::Added);
  CellTally tally;
  if (to <= from) return tally;
  for_each_run(table, from, to - from, [&](BufferKind kind, std::uint64_t offset, std::string_view run) {
    if (kind == BufferKind::Original) {
      // The estimate has to agree with the byte-a-cell rule in find_cell_in, or a byte's cell and
      // the row starts derived from cells would drift apart.
      tally += original_known_ ? original_marks_.between(original, offset, offset + run.size())
                               : estimate_tally(run.size());
    } else {
      tally += added_marks_.between(added, offset, offset + run.size());
    }
    return true;
  });
  return tally;
}

LayoutManager::DocumentStop LayoutManager::find_cell_in(std::uint64_t from, std::uint64_t to,
                                                        std::uint64_t target) const {
  refresh_columns();
  const PieceTable& table = document_.table();
  const std::string_view original = table.buffer_view(BufferKind::Original);
  const std::string_view added = table.buffer_view(BufferKind::Added);
  // A length of 0 means not found. The offset is then the end of the range, which long_row_start
  // and byte_at_x use as it stands.
  DocumentStop found{to, 0, 0, 0};
  if (to <= from) return found;
  std::uint64_t cells = 0;
  std::uint64_t at = from;
  bool done = false;
  for_each_run(table, from, to - from, [&](BufferKind kind, std::uint64_t offset, std::string_view run) {
    const bool in_original = kind == BufferKind::Original;
    const std::string_view buffer = in_original ? original : added;
    const std::uint64_t end = offset + run.size();
    const std::uint64_t left = target - cells;
    if (in_original && !original_known_) {
      // A byte a cell: the character holding the target starts at or
      // before it.
      if (left < run.size()) {
        std::uint64_t lead = offset + left;
        while (lead > offset && (static_cast<unsigned char>(buffer[lead]) & 0xC0) == 0x80) --lead;
        // The walk back stops at the start of the run, which may lie inside a character. In that
        // case the first character that starts within the run is taken.
        lead = std::max(lead, first_char_from(buffer, offset, end));
        if (lead < end) {
          const std::uint64_t length = cell_char_at(buffer, lead).length;
          // If left is 5 and that byte is the second of a 3-byte character, lead is 4 bytes into
          // the run: cells_before is cells + 4, and the width is 3 because each byte counts as a
          // cell.
          found = {at + (lead - offset), cells + (lead - offset), length, length};
          done = true;
          return false;
        }
      }
      cells += run.size();
    } else {
      const ColumnMarks& marks = in_original ? original_marks_ : added_marks_;
      const CellStop stop = marks.find(buffer, offset, end, left, tab_width_);
      if (stop.length > 0) {
        // stop.byte is an offset in the buffer; subtracting the run's offset and adding `at` turns
        // it into a document offset.
        found = {at + (stop.byte - offset), cells + stop.before.cells_with_tabs(tab_width_), stop.width, stop.length};
        done = true;
        return false;
      }
      cells += stop.before.cells_with_tabs(tab_width_);
    }
    at += run.size();
    return true;
  });
  // After a miss cells_before holds the cells of the whole range, so the caller still learns how
  // far the text reached.
  if (!done) found.cells_before = cells;
  return found;
}

CellRows LayoutManager::long_rows(const LongLine& line) const {
  constexpr std::uint64_t kOneRow = std::numeric_limits<std::uint64_t>::max() / 2;
  // Unwrapped lines get a row wider than any line. Half the maximum is used so that the two widths
  // can be added without overflow.
  if (!wrap_enabled_) return {kOneRow, kOneRow};
  return cell_rows(effective_wrap_width(), cell_width(), long_indent(line));
}

float LayoutManager::long_indent(const LongLine& line) const {
  if (wrap_indent_mode_ == WrapIndentMode::None) return 0.f;
  // The indent is at most half the width, which far fewer bytes of leading
  // blanks than this already reach.
  // Only the leading blanks are read, so most lines give an empty head.
  std::string head;
  document_.table().for_each_chunk(line.start, std::min<std::uint64_t>(line.length, 4096), [&](std::string_view run) {
    // find_first_not_of gives npos for a run of nothing but blanks, and the min turns that into
    // the run's size. The visitor then goes on to the next run, and otherwise stops.
    const std::size_t blanks = std::min(run.find_first_not_of(" \t"), run.size());
    head.append(run.substr(0, blanks));
    return blanks == run.size();
  });
  return wrap_indent_px(head, effective_wrap_width(), measurer_.space_advance(), tab_width_, wrap_indent_mode_);
}

std::uint64_t LayoutManager::long_cells(const LongLine& line, std::uint64_t byte) const {
  return tally_range(line.start, line.start + std::min(byte, line.length)).cells_with_tabs(tab_width_);
}

// Builds the row widths itself. Callers that already have them use the overload below, which
// spares another read of the leading blanks for the indent.
std::uint64_t LayoutManager::long_row_count(const LongLine& line) const {
  return long_row_count(line, long_rows(line));
}

std::uint64_t LayoutManager::long_row_count(const LongLine& line, const CellRows& rows) const {
  if (!wrap_enabled_) return 1;
  return rows.rows_for(long_cells(line, line.length));
}

std::uint64_t LayoutManager::long_row_start(const LongLine& line, const CellRows& rows, std::uint64_t row) const {
  if (row == 0) return 0;
  const std::uint64_t cell = rows.start_of(row);
  DocumentStop stop = find_cell_in(line.start, line.start + line.length, cell);
  // A character begun in the row above stays there: the row starts with
  // the next one that takes a cell.
  if (stop.length > 0 && stop.cells_before < cell) {
    // If the row should start at cell 80 but a 4-cell character began at 78, the second search
    // asks for cell 82 and finds the character after it.
    stop = find_cell_in(line.start, line.start + line.length, stop.cells_before + stop.width);
  }
  return stop.offset - line.start;
}

int LayoutManager::long_row_limit(std::uint32_t paragraph, const LongLine&) const {
  if (!wrap_enabled_) return 1;
  // The limit is the index's count, not the one the cells give, so rows within a paragraph stay in
  // step with the visual rows. A hidden paragraph counts 0 there and is raised to 1, because
  // callers use limit - 1 as the last row.
  return std::max(1, index_.row_count(paragraph));
}

void LayoutManager::visit_long_row(std::uint32_t paragraph, int row, double x_from, double x_to,
                                   const std::function<void(const RowChar&)>& visit) const {
  const std::optional<LongLine> line = long_line(paragraph);
  if (!line || row < 0 || row >= long_row_limit(paragraph, *line)) return;
  const CellRows rows = long_rows(*line);
  const std::uint64_t count = long_row_count(*line, rows);
  // The index may allow more rows than the cells fill; a surplus row has no characters to visit.
  if (std::uint64_t(row) >= count) return;
  const std::uint64_t start = long_row_start(*line, rows, row);
  const std::uint64_t end = std::uint64_t(row) + 1 < count ? long_row_start(*line, rows, row + 1) : line->length;
  const double cell = cell_width();
  const auto first_cell = static_cast<std::uint64_t>(std::max(0.0, std::floor(x_from / cell)));
  // The search starts at the row, so cells and x begin at 0 on each row and exclude the indent. A
  // character that straddles x_from is found by its covering cell and visited with its own x, to
  // the left of x_from.
  const DocumentStop first = find_cell_in(line->start + start, line->start + end, first_cell);
  if (first.length == 0) return;
  refresh_columns();
  const PieceTable& table = document_.table();
  std::uint64_t cells = first.cells_before;
  std::uint64_t at = first.offset;
  const std::uint64_t length = line->start + end - first.offset;
  for_each_run(table, first.offset, length, [&](BufferKind kind, std::uint64_t offset, std::string_view run) {
    const bool estimated = kind == BufferKind::Original && !original_known_;
    const std::string_view buffer = table.buffer_view(kind);
    const std::uint64_t run_end = offset + run.size();
    // A run may begin in the middle of a character whose first bytes lie in the run before; those
    // remaining bytes are skipped.
    for (std::uint64_t i = first_char_from(buffer, offset, run_end); i < run_end;) {
      const CellChar character = cell_char_at(buffer, i);
      // Uses the byte-a-cell width while the original is uncounted, so that x agrees with x_at and
      // byte_at_x for the same text.
      const std::uint64_t width = estimated ? character.length : character.tally.cells_with_tabs(tab_width_);
      const double x = static_cast<double>(cells) * cell;
      // Characters come in increasing x, so the first at or beyond x_to ends the walk. On a very
      // long row the cost follows the visible part, not the rest of the row.
      if (x >= x_to) return false;
      // The offset is relative to the line's start, and the text is cut at the buffer's end in
      // case the last character is incomplete.
      visit({at + (i - offset) - line->start, buffer.substr(i, std::min(character.length, buffer.size() - i)), x,
             width});
      cells += width;
      i += character.length;
    }
    at += run.size();
    return true;
  });
}

}  // namespace editor::layout
