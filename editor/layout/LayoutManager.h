// Maps a document's paragraphs (lines) to the visual rows of the text view.
// With soft wrap off every visible paragraph is one row; with it on a
// paragraph takes as many rows as wrap_paragraph makes at the current width.
// Folded paragraphs take none. Paragraphs longer than kLongParagraphBytes are
// laid out in cells (Columns.h) from column marks of the document's buffers
// instead: their rows, x positions and hit tests cost a walk of at most one
// mark's bytes, never the paragraph's length. Row counts live in a VisualLineIndex, where a
// paragraph never laid out counts one row, so building the index never lays
// text out and costs the folds and the cached layouts, not the lines; layouts
// the view needed are kept in a LayoutCache, each stamped with the settings
// it was made under.
//
// The text view owns one manager per bound document and tells it every
// document change and every width, font, wrap, tab and fold change; the
// manager subscribes to nothing. Background workers lay out and count rows
// off the GUI thread from copies of the text and these stamps, and hand the
// results back through ingest and ingest_row_counts, which drop them when a
// stamp no longer matches.
//
//   LayoutManager manager(document, measurer, segmenter, 4);
//   manager.set_wrap_enabled(true);
//   manager.on_width_changed(640.f);
//   RowRef row = manager.row_at(12);
//
// GUI thread only. Queries are const but may lay paragraphs out and cache them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/document/Document.h"
#include "editor/layout/Columns.h"
#include "editor/layout/FoldView.h"
#include "editor/layout/GraphemeSegmenter.h"
#include "editor/layout/LayoutCache.h"
#include "editor/layout/ParagraphLayout.h"
#include "editor/layout/VisualLineIndex.h"
#include "editor/layout/WidthMeasurer.h"

namespace editor::layout {

// The wrap width while soft wrap is off: wide enough for any row.
inline constexpr float kUnwrappedWidth = 1e9f;
// Tab width used for values below 1.
inline constexpr int kDefaultTabWidth = 4;

// One visual row as the view asks for it.
struct RowRef {
  std::uint32_t line = 0;
  std::uint64_t start = 0;  // byte offset of the row in the paragraph
  std::uint64_t end = 0;    // just past the row
  bool first_row = true;
  std::uint32_t paragraph = 0;  // same as line
  int row = 0;                  // index within the paragraph
  float indent = 0.f;           // 0 on first rows
};

// A caret position in visual terms.
struct VisualPos {
  std::uint32_t paragraph = 0;
  int row = 0;
  std::uint64_t byte = 0;  // offset within the paragraph
};

class LayoutManager {
 public:
  // Keeps references to all three; they must outlive the manager.
  LayoutManager(const Document& document, const IWidthMeasurer& measurer, const IGraphemeSegmenter& segmenter,
                int tab_width);

  // Each does nothing when the value is unchanged; otherwise every layout
  // becomes stale (new epoch) and the index is rebuilt.
  void set_wrap_enabled(bool enabled);
  void set_tab_width(int tab_width);  // below 1 becomes kDefaultTabWidth
  void set_wrap_indent_mode(WrapIndentMode mode);
  // Whole-cell advances for monospaced grids.
  void set_cell_grid(bool cell_grid);

  // Installs a copy of `view` (nothing hidden for null). False, keeping the
  // index, when a view was installed before with the same folds; otherwise
  // rebuilds the index and returns true.
  bool set_fold_view(const FoldView* view);

  // kUnwrappedWidth while wrap is off; else the viewport width, never below
  // one space advance.
  float effective_wrap_width() const;
  // Every cached layout becomes stale; the index keeps its counts.
  void invalidate_all_layouts();

  // Typing inside one paragraph relays that paragraph only. Edits that add
  // or remove line breaks renumber the cache and the index: every other
  // paragraph keeps its count, the edited one and the new ones count one row
  // (none when the edited one is hidden); the cost grows with the lines
  // added or removed, not with the document. Index progress and encoding
  // changes change nothing.
  void on_text_changed(const Document::Change& change);
  // Stored even while wrap is off, when it changes nothing else (the
  // effective width stays kUnwrappedWidth).
  void on_width_changed(float width);
  void on_font_changed();
  // Progressive line indexing changed the line count and the line starts
  // it had estimated: every layout is stale and the text version advances,
  // so work requested for the estimated lines is refused. The counts known
  // so far stay until workers count again (index_generation() moves); lines
  // past them count one row (hidden ones none), lines past the end go.
  void on_line_count_changed();
  void on_folds_changed();

  // Row counts of every paragraph from the fold view, the wrap setting and
  // current cached layouts (1 when there is none). Lays nothing out, and
  // forgets every count ingest_row_counts handed in; index_generation()
  // grows by 1. Costs the hidden spans and the cache, not the lines.
  void rebuild_index();

  // The paragraph's bytes without one trailing "\n" and then one "\r".
  std::string line_text(std::uint32_t paragraph) const;
  // The paragraph's current layout, made now when the cache has none.
  // Valid until the cache next changes.
  const ParagraphLayout& layout_of(std::uint32_t paragraph) const;
  // 0 when hidden, 1 with wrap off, the rows of a current cached layout,
  // else 1. Never lays out.
  int effective_rows(std::uint32_t paragraph) const;
  // With wrap on, lays out every visible paragraph and makes the index exact.
  void lay_out_all();

  // The row at visual row v (clamped into the document); the default RowRef
  // when there are no rows.
  RowRef row_at(std::int64_t visual_row) const;
  // The visual row of the paragraph's first row; a hidden paragraph answers
  // the row of the visible header of the folded range that hides it.
  std::int64_t first_visual_row_of(std::uint32_t paragraph) const;
  // The visual row holding the byte; a byte at a wrap point belongs to the
  // earlier row.
  std::int64_t visual_row_of(std::uint32_t paragraph, std::uint64_t byte) const;
  // x of the byte's boundary in the row, from the row's text start (the
  // indent is not included); 0 for a row outside the paragraph. A double: a
  // long paragraph's row can be billions of pixels wide.
  double x_at(std::uint32_t paragraph, int row, std::uint64_t byte) const;
  // Offset of the boundary nearest x (the earlier one on a tie); 0 for a row
  // outside the paragraph.
  std::uint64_t byte_at_x(std::uint32_t paragraph, int row, double x) const;
  // `delta` visual rows from (paragraph, row), clamped to the document, at the
  // boundary nearest `preferred_x`. `byte` is accepted and not used.
  VisualPos move_visual(std::uint32_t paragraph, int row, std::uint64_t byte, int delta, double preferred_x) const;
  // Start (end false) or end of the row, clamped into the paragraph.
  VisualPos home_end_visual(std::uint32_t paragraph, int row, bool end) const;

  // A worker's layout of `paragraph`, accepted only when made for the
  // current text version, effective width, font generation and indent stamp,
  // for a paragraph below the line count, and with at least one row.
  bool ingest(std::uint32_t paragraph, ParagraphLayout layout, std::uint64_t text_version, float width,
              std::uint64_t font_generation, std::uint64_t indent_stamp);
  // A worker's row counts of paragraphs first, first + 1, ... under the same
  // stamp tests; hidden paragraphs get 0, counts below 1 count 1, long
  // paragraphs keep the rows of their cells. Returns the number of
  // paragraphs updated; caches nothing.
  std::size_t ingest_row_counts(std::uint32_t first, const std::vector<int>& counts, std::uint64_t text_version,
                                float width, std::uint64_t font_generation, std::uint64_t indent_stamp);

  // --- Long paragraphs (laid out in cells) ---

  // The paragraph's text is longer than kLongParagraphBytes.
  bool is_long(std::uint32_t paragraph) const;
  // Pixels per cell of long paragraphs (long_paragraph_cell_width).
  double cell_width() const;
  // What the first `byte` bytes of a long paragraph's text take; nothing
  // for a short paragraph.
  std::optional<CellTally> long_tally(std::uint32_t paragraph, std::uint64_t byte) const;
  // One character of a long row as visit_long_row reports it: where it
  // starts in the paragraph, its bytes (read where they are kept), its x
  // from the row's text start and its cells (0 for a mark that goes with
  // the character before it).
  struct RowChar {
    std::uint64_t byte = 0;
    std::string_view bytes;
    double x = 0;
    std::uint64_t cells = 0;
  };
  // Calls `visit` for the characters of a long paragraph's row, in order,
  // from the one holding x_from up to the first that starts at or beyond
  // x_to (the row-relative xs of x_at). Reads only those bytes.
  void visit_long_row(std::uint32_t paragraph, int row, double x_from, double x_to,
                      const std::function<void(const RowChar&)>& visit) const;

  // Which original buffer column marks belong to: the table's version, its
  // bytes and size. A release to owned memory keeps the version, a restored
  // index keeps the bytes; a new text changes all three.
  struct OriginalKey {
    std::uint64_t version = 0;
    const char* data = nullptr;
    std::uint64_t size = 0;
  };
  OriginalKey original_key() const;
  // The marks of the current original are in; until then its bytes count
  // one cell each.
  bool original_columns_known() const;
  // A long paragraph was laid out without them since the text was bound.
  bool original_columns_wanted() const { return original_columns_wanted_; }
  // A worker's marks of the original counted for `key`. Refused for
  // another original; taking them starts a new layout epoch.
  bool ingest_original_columns(const OriginalKey& key, ColumnMarks marks);

  // Stamps the view copies into background requests and its paint caches.
  std::uint64_t text_version() const { return text_version_; }
  std::uint64_t layout_epoch() const { return layout_epoch_; }
  std::uint64_t indent_stamp() const { return indent_stamp_; }
  int tab_width() const { return tab_width_; }
  WrapIndentMode wrap_indent_mode() const { return wrap_indent_mode_; }
  const IWidthMeasurer& measurer() const { return measurer_; }
  bool wrap_enabled() const { return wrap_enabled_; }
  bool cell_grid() const { return cell_grid_; }
  float viewport_width() const { return viewport_width_; }
  bool has_fold_view() const { return has_fold_view_; }
  const FoldView& fold_view() const { return fold_view_; }
  const VisualLineIndex& index() const { return index_; }
  const LayoutCache& cache() const { return cache_; }
  std::int64_t total_rows() const { return index_.total(); }
  // Advanced whenever the index stops holding what workers counted for the
  // current lines: every rebuild_index (which every setting, fold and reset
  // change runs) and every line count fixed by progressive indexing. A
  // worker that fed the index row counts must count them again when it
  // moved.
  std::uint64_t index_generation() const { return index_generation_; }

 private:
  bool is_hidden(std::uint32_t paragraph) const;
  bool stamps_match(std::uint64_t text_version, float width, std::uint64_t font_generation,
                    std::uint64_t indent_stamp) const;
  ParagraphLayout wrap(std::uint32_t paragraph, float width) const;
  // Clears the cache, starts a new epoch and rebuilds the index.
  void relayout_everything();
  // The document has `lines` lines whose starts may all have moved: clears
  // the cache, starts a new epoch and fits the index to the line count,
  // keeping its counts.
  void follow_line_count(std::uint32_t lines);
  // The counts rebuild_index gives paragraphs first .. end - 1, as runs.
  std::vector<VisualLineIndex::Run> rebuilt_runs(std::uint32_t first, std::uint32_t end) const;
  // The layout carries the current epoch, width, font generation and indent stamp.
  bool is_current(const ParagraphLayout& layout) const;

  // A long paragraph's place: its start in the document and its text's bytes.
  struct LongLine {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
  };
  std::optional<LongLine> long_line(std::uint32_t paragraph) const;
  // The tally of the document's bytes [from, to), piece by piece.
  CellTally tally_range(std::uint64_t from, std::uint64_t to) const;
  // The character of [from, to) holding cell `target` (counted from `from`):
  // its document offset and the cells before it.
  struct DocumentStop {
    std::uint64_t offset = 0;
    std::uint64_t cells_before = 0;
    std::uint64_t width = 0;   // its cells
    std::uint64_t length = 0;  // its bytes; 0 at the end
  };
  DocumentStop find_cell_in(std::uint64_t from, std::uint64_t to, std::uint64_t target) const;
  // The row geometry of a long line at the current wrap settings.
  CellRows long_rows(const LongLine& line) const;
  std::uint64_t long_cells(const LongLine& line, std::uint64_t byte) const;
  // The continuation rows' indent.
  float long_indent(const LongLine& line) const;
  // Row count (from `rows`, the line's long_rows, where a caller has them),
  // and the first byte (line-relative) of sub-row `row`.
  std::uint64_t long_row_count(const LongLine& line) const;
  std::uint64_t long_row_count(const LongLine& line, const CellRows& rows) const;
  std::uint64_t long_row_start(const LongLine& line, const CellRows& rows, std::uint64_t row) const;
  // The rows the index may hold for it: its geometry clamped by the index.
  int long_row_limit(std::uint32_t paragraph, const LongLine& line) const;
  // Brings the column marks up to the current table: the added buffer's
  // new bytes counted, everything dropped for another original.
  void refresh_columns() const;

  const Document& document_;
  const IWidthMeasurer& measurer_;
  const IGraphemeSegmenter& segmenter_;
  FoldView fold_view_;
  bool has_fold_view_ = false;
  int tab_width_;
  bool wrap_enabled_ = false;
  float viewport_width_ = kUnwrappedWidth;
  std::uint64_t text_version_ = 1;  // advanced by every change that can change layout
  std::uint64_t layout_epoch_ = 1;  // advanced whenever every cached layout becomes stale
  WrapIndentMode wrap_indent_mode_ = WrapIndentMode::None;
  std::uint64_t indent_stamp_ = 1;  // advanced when wrap_indent_mode_ changes
  std::uint64_t index_generation_ = 0;  // advanced whenever counts were forgotten or went stale
  bool cell_grid_ = false;
  // Filled by const queries: a cache of what the view asked for.
  mutable LayoutCache cache_{kLayoutCacheCapacity};
  VisualLineIndex index_;
  // Column marks of the two buffers for long paragraphs; the added
  // buffer's are counted as it grows.
  OriginalKey original_key_;
  bool original_known_ = false;
  mutable ColumnMarks original_marks_;
  mutable ColumnMarks added_marks_;
  mutable std::uint64_t added_marks_version_ = 0;  // table version the added marks belong to
  mutable bool original_columns_wanted_ = false;
  mutable float cell_width_ = 0.f;
  mutable std::uint64_t cell_width_generation_ = 0;
};

}  // namespace editor::layout
