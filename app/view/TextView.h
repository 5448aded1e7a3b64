// The editing surface of a text tab: a scroll area over one editor::Document
// with a gutter on the left (breakpoint column, fold markers, line numbers,
// diff bars) and the text area on the right. The view never lays text out
// itself: the core LayoutManager maps lines to visual rows and x positions,
// measured by the view's QtWidthMeasurer and QtGraphemeSegmenter, and the
// view's three workers fill it in the background on the tab's scheduler
// (layouts around the viewport, the row-count sweep that makes the scroll
// range exact with soft wrap on, the progressive line index of large files).
// The view keeps the carets, the collapsed folds, the decorations the editor
// tab feeds it (syntax spans, breakpoints, diff markers, diagnostics, find
// matches, occurrences) and the scrolling state.
//
//   TextView view(parent);
//   view.set_scheduler(&tab_scheduler);
//   view.setDocument(&document);          // binds, lays out, listens to edits
//   view.set_word_wrap(true);
//   view.set_search_matches(std::move(matches), 0);
//
// Scrolling model: the vertical scroll bar counts visual rows (its value is
// the first visible row), the horizontal one pixels; a row is line_height()
// pixels high. Every member runs on the GUI thread; the document's change
// listener runs inside the document's edit call. The owner (the editor tab)
// owns the document and the scheduler and outlives neither's binding.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QTextLayout>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QPointer>

#include <map>

#include "app/layout/BackgroundScheduler.h"
#include "app/layout/CellSnapCache.h"
#include "app/layout/ColumnWorker.h"
#include "app/layout/LayoutWorker.h"
#include "app/layout/LineIndexWorker.h"
#include "app/layout/QtGraphemeSegmenter.h"
#include "app/layout/QtWidthMeasurer.h"
#include "app/layout/RowCountWorker.h"
#include "app/layout/ViewportSnapshot.h"
#include "app/view/CaretSet.h"
#include "editor/PluginAPI.h"
#include "editor/document/Document.h"
#include "editor/encoding/LineEndings.h"
#include "editor/find/BracketMatch.h"
#include "editor/find/SearchOptions.h"
#include "editor/layout/FoldRange.h"
#include "editor/layout/FoldSource.h"
#include "editor/layout/FoldView.h"
#include "editor/layout/LayoutManager.h"
#include "editor/layout/ParagraphLayout.h"
#include "editor/text/LineNumber.h"

class QPainter;
class QTimer;

namespace kiv_app {

struct ThemeTokens;
class EditController;

// A run of consecutive visible lines: its first line and its rows (wrapped
// lines count each of their rows).
struct VisibleRun {
  editor::LineNumber first_line = 0;
  int row_count = 0;
  friend bool operator==(const VisibleRun&, const VisibleRun&) = default;
};

class TextView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // A change bar in the gutter.
  struct DiffMarker {
    static constexpr std::uint32_t kAdded = 0;
    static constexpr std::uint32_t kModified = 1;
    static constexpr std::uint32_t kDeleted = 2;  // covers exactly its first line

    std::uint32_t kind = kAdded;
    std::uint32_t first_line = 0;  // 0-based
    std::uint32_t count = 0;       // lines covered from first_line (kinds 0 and 1)

    bool covers(editor::LineNumber line) const {
      if (kind == kDeleted) return line == first_line;
      return line >= first_line && std::uint64_t{line} < std::uint64_t{first_line} + count;
    }
  };

  // A line's cached text layout for painting and the stamps it was built
  // under; it is rebuilt when any stamp differs from the current value.
  struct PaintLayout {
    std::unique_ptr<QTextLayout> layout;  // may be absent
    std::uint64_t layout_generation = 0;  // the layout manager's epoch
    std::uint64_t measurer_generation = 0;
    float wrap_width = 0.f;               // effective wrap width, 1e9 when wrap is off
    std::uint64_t indent_stamp = 0;
    std::uint64_t span_generation = 0;
  };

  // One segment of an input-method composition, in UTF-16 units.
  struct PreeditRun {
    int start = 0;
    int length = 0;
    bool highlighted = false;
  };

  // The text around the primary caret that the input method sees: part of
  // the caret's line without its break, from byte `base` of the document.
  struct SurroundingText {
    QString text;
    std::uint64_t base = 0;
    int cursor = 0;  // UTF-16 index of the caret's position in `text`
    int anchor = 0;  // UTF-16 index of its anchor (0 when before `text`)
  };

  // Gutter geometry, from the left: kGutterLeftMargin px, the breakpoint
  // column, the fold column, the line numbers ending kGutterNumberGap px
  // before the gutter's right edge (the diff bar and separator live there).
  static constexpr int kGutterLeftMargin = 8;
  static constexpr int kGutterNumberGap = 14;
  static constexpr int kMinNumberDigits = 3;
  // Find-match fills while the theme's are not used.
  static constexpr QRgb kCurrentMatchFill = qRgba(255, 200, 30, 220);
  static constexpr QRgb kOtherMatchFill = qRgba(200, 150, 30, 130);
  // Painted marks of fixed colour: word occurrences, breakpoint dots and the
  // squiggles under diagnostics (kErrorSquiggle for severity 0, the warning
  // colour for 1).
  static constexpr QRgb kOccurrenceFill = qRgba(120, 120, 120, 55);
  static constexpr QRgb kBreakpointDot = qRgb(220, 50, 47);
  static constexpr QRgb kErrorSquiggle = qRgb(220, 50, 47);
  static constexpr QRgb kWarningSquiggle = qRgb(181, 137, 0);
  // Alpha of the whitespace and line-break markers (on the gutter colour)
  // and of the line under a collapsed fold's header (on the text colour).
  static constexpr int kMarkerAlpha = 140;
  static constexpr int kFoldLineAlpha = 70;
  // The diff bar spans gutter_width() - kDiffBarLeftInset to
  // gutter_width() - kDiffBarRightInset; the separator is the last column.
  static constexpr int kDiffBarLeftInset = 4;
  static constexpr int kDiffBarRightInset = 2;
  // Squiggles zigzag kSquiggleAmplitude px around a line kSquiggleGap px
  // below the baseline, turning every kSquiggleStep px.
  static constexpr int kSquiggleAmplitude = 2;
  static constexpr int kSquiggleGap = 2;
  static constexpr int kSquiggleStep = 2;
  // Paint layouts are kept for the painted lines and this many either side.
  static constexpr editor::LineNumber kPaintCacheMarginLines = 64;
  // Background work: lines per sweep chunk and chunks queued at once, lines
  // counted either side of the viewport, how far ahead of the scroll
  // direction prefetching starts, and up to where queued work counts as
  // near the viewport.
  static constexpr std::uint32_t kSweepChunkLines = 2000;
  static constexpr int kSweepChunksPerPump = 2;
  static constexpr std::uint32_t kViewportRowCountMargin = 200;
  static constexpr std::uint32_t kPrefetchGapLines = 400;
  static constexpr std::int64_t kNearViewportLines = 400;
  // The fold source is always asked with this tab width.
  static constexpr int kFoldTabWidth = 4;
  // Presses this close (city-block px) within the double-click interval
  // count as one multi-click.
  static constexpr int kMultiClickDistance = 4;
  // Bytes of the caret's line the input method sees either side of it.
  static constexpr std::uint64_t kSurroundingBytes = 1024;
  // From this base on, ImAbsolutePosition counts the base as 0 (the answer
  // must fit an int).
  static constexpr std::uint64_t kAbsolutePositionLimit = (std::uint64_t{1} << 31) - 2048;

  explicit TextView(QWidget* parent = nullptr);
  ~TextView() override;

  // --- Binding, settings and font (TextView.cpp) ---

  // Binds `doc` (not owned; null unbinds): carets, folds, bookmarks and
  // caches start afresh and a new layout manager is built. The decorations
  // are the owner's to reset.
  void setDocument(editor::Document* doc);
  editor::Document* document() const { return document_; }

  // The editor font (or the override), the line height from its line
  // spacing times the line-height factor, and everything derived from them.
  void apply_editor_font();
  void on_editor_settings_changed();
  // Replaces the editor font from now on; an equal font is ignored.
  void set_font_override(const QFont& font);
  // Values below 1 become 4.
  void set_tab_width(int tab_width);
  void set_word_wrap(bool on);
  void set_wrap_indent_mode(editor::layout::WrapIndentMode mode);

  // --- Gutter (TextViewGutter.cpp) ---

  // Recomputes gutter_width() and number_digits(); true when the width changed.
  bool recompute_gutter_metrics();
  // char_width() while the document has a breakpoint column, else 0.
  int breakpoint_col_width() const;
  // char_width() while folding is active and fold markers are shown, else 0.
  int fold_marker_width() const;
  // A document is bound and its size mode allows folding.
  bool folding_active() const;
  // Where the line-number area (and the diff-marker click zone) begins.
  int diff_gutter_x0() const;
  int text_area_width() const;
  // The width handed to the layout manager: with wrap on, from the largest
  // viewport the scroll area can have minus a vertical scroll bar, so
  // showing or hiding the scroll bar never re-wraps; else text_area_width().
  int wrap_layout_width() const;
  // The viewport rectangle of the line's first visual row, across the whole
  // viewport width.
  QRect diff_row_rect(int line) const;
  // Emits gutterDiffClicked and returns true when `pos` lies in the
  // line-number area on a row whose line a diff marker covers.
  bool try_emit_gutter_click(QPoint pos);

  // --- Scrolling (TextViewScroll.cpp) ---

  // Scrolls so the caret's row and x are in view (the row never on the last
  // whole row of the viewport unless it has only one).
  void ensure_visible(const Caret& caret);
  // ensure_visible of the primary caret; while the line index is still
  // estimated, the view then keeps following the caret's byte offset as
  // blocks arrive and when the index completes.
  void bring_primary_into_view();
  // Scroll ranges and steps from the row count, the viewport and the widest
  // row painted.
  void recompute_scrollbars();
  // Its horizontal half: up to the widest row, in the bar's units.
  void recompute_horizontal_range();
  // The vertical value that brings row `row` into a viewport of `rows` whole
  // rows starting at `top`, or nothing when it is in view already.
  static std::optional<int> vertical_scroll_for_row(std::int64_t row, int top, int rows);
  // The horizontal value that shows x (and, with a selection, the anchor's
  // x too) in a text area of `width` px scrolled to `left`, or nothing.
  static std::optional<std::int64_t> horizontal_scroll_for_x(std::int64_t x, std::optional<std::int64_t> anchor_x,
                                                              std::int64_t left, int width, int char_width);
  // The horizontal scroll position in pixels. A long line can be wider than
  // a scroll bar counts, so the bar then steps in units of several pixels
  // while this stays exact.
  std::int64_t h_scroll() const { return h_offset_; }
  // Clamped into the horizontal range.
  void set_h_scroll(std::int64_t value);
  // The document bytes the viewport shows: from the first painted row's
  // first visible byte to the last one's last (a long row counts only what
  // lies in the viewport's columns).
  std::pair<std::uint64_t, std::uint64_t> visible_byte_range() const;

  // --- Carets (TextViewCarets.cpp) ---

  // The byte under a viewport point: the row's nearest boundary, the
  // document end below the last row.
  std::uint64_t position_at(QPoint point) const;
  // The primary caret `delta` visual rows up or down at its preferred x.
  void move_caret_visual(int delta, bool extend);
  // The primary caret to the start or end of its visual row.
  void move_caret_visual_home_end(bool to_end, bool extend);
  // Semantic selection: grow or shrink along the chains, asking for them
  // (selectionChainsRequested) when there are none; steps asked for before
  // they arrive are applied when they do.
  void expand_selection_semantic();
  void shrink_selection_semantic();
  // Expands (steps > 0) or shrinks along the installed chains, keeping them;
  // true (after after_user_action) when a caret changed.
  bool apply_semantic_steps(int steps);
  void request_selection_chains();
  // The answer to request `serial`: one chain of (start, end) ranges per
  // caret, for the caret positions `points`. Dropped when stale.
  void apply_selection_chains(std::uint64_t serial, std::vector<std::vector<CaretSet::ByteRange>> chains,
                              const std::vector<std::uint64_t>& points);
  // Selects the primary caret's line, or grows a whole-line selection.
  void select_line();
  // The word around `offset`, or nothing off a word.
  std::optional<CaretSet::ByteRange> word_range_at(std::uint64_t offset) const;
  // What every caret change ends with: chains dropped (unless the view moved
  // along them), blink restarted, the primary caret scrolled into view when
  // `scroll`, the input method told, caretMoved, repaint.
  void after_user_action(bool scroll);

  // --- Decorations (TextViewDecorations.cpp); each replaces its list and repaints ---

  // Cut at line starts into one list per line, offsets relative to the line.
  void set_syntax_spans(std::vector<EditorTokenSpan> spans);
  void set_breakpoint_lines(std::vector<unsigned> lines);
  void set_diff_markers(std::vector<DiffMarker> markers);
  void set_diagnostics(std::vector<EditorDiagnostic> diagnostics);
  // `current` counts only when it indexes the new list.
  void set_search_matches(std::vector<editor::SearchMatch> matches, std::optional<std::size_t> current);
  void set_word_occurrences(std::vector<editor::SearchMatch> occurrences);
  // -1 clears.
  void set_marked_line(int line);
  void set_theme_match_fills(bool on);
  // The fill of a find match: the theme's match tokens when theme fills are
  // on, else kCurrentMatchFill / kOtherMatchFill.
  QColor match_fill(bool current) const;
  // The spans of lines line_starts[0], line_starts[1], ... (sorted by
  // offset), cut at the line starts and at `bucket_end`, relative to their line.
  static std::vector<std::vector<EditorTokenSpan>> bucket_spans_by_line(const std::vector<EditorTokenSpan>& spans,
                                                                        const std::vector<std::uint64_t>& line_starts,
                                                                        std::uint64_t bucket_end);

  // --- Background layout: workers and the viewport pump (TextViewPump.cpp) ---

  // The tab's scheduler (not owned; may be null, then nothing is queued):
  // the workers' tasks run on it and its tick drives on_viewport_tick.
  void set_scheduler(BackgroundScheduler* scheduler);
  ViewportSnapshot current_viewport_snapshot() const;
  // With soft wrap on: layouts of the visible lines and two screens either
  // side, at band 0.
  void enqueue_layout_around_viewport();
  // Lines [first, end) to the layout worker, keyed (band, 0) with `anchor`.
  void enqueue_layout_for_range(editor::LineNumber first, editor::LineNumber end, std::int32_t band,
                                std::int64_t anchor);
  // Soft wrap on, a document and a layout manager, and not HugeSlice.
  bool rowcount_sweep_applicable() const;
  // Starts a new sweep generation (results in flight are dropped) from the
  // top when `restart`, else from sweep_cursor(), and queues its chunks.
  void kick_rowcount_sweep(bool restart);
  // Counts the lines around the viewport while the sweep has not reached it.
  void pump_rowcount_viewport(const ViewportSnapshot& snapshot);
  // Asks the column worker for the original buffer's marks when the layout
  // manager met a long line without them.
  void count_columns_when_wanted();
  // Queues up to kSweepChunksPerPump sweep chunks of kSweepChunkLines
  // lines, while fewer than one per scheduler thread are in flight.
  void pump_rowcount_sweep();
  // Counts and lays out the lines ahead of the scroll direction since the
  // last snapshot.
  void pump_prefetch(const ViewportSnapshot& snapshot);
  void enqueue_rowcount_range(editor::LineNumber first, editor::LineNumber end, std::int32_t band, bool viewport,
                              std::int64_t anchor);
  // While the document is indexed progressively: a new index job that scans
  // `hint_block` first.
  void start_line_index_job(std::uint64_t hint_block);
  // What the view does when its job completes the document's index, for an
  // index completed elsewhere (installed from the sidecar cache): the job
  // ends, the exact line starts replace the estimates, a mapping below
  // editor::kReleaseMappingLimit is copied into memory, and index_finalized.
  void adopt_completed_index();
  // Hands current_fold_view() to the layout manager; ticks when it differs.
  void push_fold_view_to_layout();
  // A jump to `line`: while the sweep applies and has not reached the line,
  // the sweep runs near the viewport and the primary caret is brought into
  // view once the line's rows are counted.
  void reveal_when_counted(editor::LineNumber line);
  // The key of a queued task at a viewport tick: layout and row-count work
  // by its anchor's distance from the visible lines ((0, 0) inside them,
  // band Near within kNearViewportLines, else Far); row-count work by its
  // distance from `reveal_target` while a reveal waits; other work keeps
  // its key.
  static PriorityKey viewport_task_key(const BackgroundScheduler::TaskSpec& spec, const ViewportSnapshot& snapshot,
                                       std::optional<std::int64_t> reveal_target);

  // --- Folding (TextViewFolding.cpp) ---

  // The collapsed folds as the layout manager hides them, revalidated
  // against the fold source first when the text changed.
  editor::FoldView current_fold_view();
  // Expands the collapsed fold of `header`, or collapses the fold source's
  // range there (carets inside it move to the header's start); then the
  // primary caret is scrolled into view unless `keep_scroll`.
  void toggle_fold_for_header(editor::LineNumber header, bool keep_scroll);
  // Toggles the fold at the primary caret's line: its own, the collapsed one
  // hiding it, or the innermost enclosing one.
  void toggle_fold_at_caret();
  // Expands every collapsed fold hiding the primary caret's line; true when
  // one was.
  bool auto_expand_caret();
  // The syntax plug-in's ranges for the text of `generation` (the
  // text_generation() read when the analysis was asked for). The first
  // structural ranges after indentation folds expand everything.
  void set_structural_folds(std::vector<editor::FoldRange> folds, std::uint64_t generation);
  // Back to indentation folds, everything expanded.
  void clear_structural_folds();
  // Moves the collapsed folds with the lines an insertion or erasure added
  // or removed; a reset expands everything. Folds pushed out of the
  // document are dropped.
  void remap_collapsed_for_change(const editor::Document::Change& change);

  // --- Painting (TextViewPaint.cpp, TextViewPaintLayout.cpp) ---

  // Where a caret is drawn: its visual row and viewport x. Not valid
  // without a layout manager or when a fold hides the caret's line.
  struct CaretSpot {
    std::int64_t row = 0;
    int x = 0;
    bool valid = false;
  };
  // A caret at the very start of a continuation row with row-end affinity
  // is drawn at the end of the row above.
  CaretSpot caret_spot(const Caret& caret, const editor::FoldView& folds) const;
  // The same place before scrolling: the row and the x from the text area's
  // left edge at horizontal scroll 0, which a long line can put billions of
  // pixels out.
  struct ContentSpot {
    std::int64_t row = 0;
    std::int64_t x = 0;
  };
  std::optional<ContentSpot> caret_content_spot(const Caret& caret, const editor::FoldView& folds) const;
  // The line's cached paint layout, rebuilt when a stamp moved; null for
  // lines longer than kMaxShapedParagraphBytes (drawn row by row from the
  // document instead) and without a layout manager.
  QTextLayout* ensure_paint_layout(editor::LineNumber line);
  // A laid-out QTextLayout of `text` (UTF-8, no line break) with the syntax
  // formats of `spans` (line-relative, may be null), tab stops, the cell
  // grid's formats and the continuation indent: row 0 is `width` px wide,
  // later rows `width` minus the indent, all at x 0 so tab stops count from
  // each row's text start like the layout manager's.
  std::unique_ptr<QTextLayout> build_paint_layout(const std::string& text, const std::vector<EditorTokenSpan>* spans,
                                                  float width) const;
  // A grapheme cluster as UTF-16 indices [first, second).
  using UnitRange = std::pair<int, int>;
  // The clusters of `text` whose advance changes when `formats` apply,
  // checked only when a bold range covers a non-ASCII unit (a bold fallback
  // font can be wider than the regular one the layout manager measured).
  static std::vector<UnitRange> drifted_bold_clusters(const QString& text, const QFont& font,
                                                      const QList<QTextLayout::FormatRange>& formats);
  // `formats` with the bold weight taken off inside `clusters`.
  static QList<QTextLayout::FormatRange> drop_bold_on(const QList<QTextLayout::FormatRange>& formats,
                                                      std::vector<UnitRange> clusters);
  // The break marker drawn after the line's text: the line's own CRLF, else
  // LF in a document kept with the file's own line breaks, else the
  // document's kind; nothing for a line without a break.
  std::optional<editor::EolKind> eol_marker_kind(editor::LineNumber line) const;
  // The input method's composition, its cursor (-1 hides it and the primary
  // caret) and the runs to underline.
  void set_preedit(QString text, int cursor, std::vector<PreeditRun> runs);
  // Pixels of the first n UTF-16 units of the composition (all of it past
  // its end), rounded.
  int preedit_width(int n) const;

  // --- Navigation: brackets, bookmarks, jumps, copying (TextViewNavigation.cpp) ---

  // The inert ranges (strings and comments) and the bracket window from the
  // syntax buckets; empty, and no window, without them.
  void rebuild_bracket_inert();
  // The bracket pair (open, close) at or just before the primary caret,
  // within the bracket window when there is one and never further apart
  // than editor::kBracketScanWindow bytes.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> bracket_match_at_caret() const;
  // One caret at the partner of the bracket at the caret: the opener when
  // the caret is on or just after the closer, else the closer.
  void goto_matching_bracket();
  void toggle_bookmark_on_primary_line();
  // One caret at the start of the next bookmarked line below the caret's
  // (direction >= 1) or above it, wrapping around.
  void jump_to_bookmark(int direction);
  // Asks "Go To Line" and jumps to the answer.
  void prompt_jump_to_line();
  // One caret at the start of line n (1-based, clamped into the document);
  // brought into view once its rows are counted, and a progressive line
  // index scans the target's block next.
  void jump_to_line_number(int n);
  // Called after the carets moved to the document's end: while rows are
  // still being counted the view keeps following the end.
  void arm_end_reveal();
  // Every selection in caret order, one "\n" between them, to the clipboard.
  void copy_selection_to_clipboard() const;
  // Tabs to spaces up to the next multiple of max(1, tab) UTF-16 units.
  static QString expand_tabs(const QString& text, int tab);
  static QString expand_line(const std::string& utf8, int tab);
  // The advance of the first `col` UTF-16 units in the view's font.
  int pixel_x_at_col(const QString& text, int col) const;
  // The UTF-16 column nearest x in the view's font.
  int col_at_pixel_x(const QString& text, int x) const;

  // --- Input (TextViewKeys.cpp, TextViewMouse.cpp, TextViewInputMethod.cpp, TextViewDrop.cpp) ---

  // The controller that edits through this view's carets (not owned; may
  // be null, then keys that change text are ignored). Told whenever the
  // view moves carets on its own.
  void set_controller(EditController* controller) { controller_ = controller; }
  EditController* controller() const { return controller_; }
  // Empty without a document.
  SurroundingText surrounding_text() const;
  // The arrow over the gutter (unless drag-selecting), else the I-beam.
  void update_cursor_shape(QPoint point);
  // `line` when a marker covers it, else -1.
  static int gutter_diff_hit(int line, const std::vector<DiffMarker>& markers);
  // Public like QWidget's: the input method asks.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  // --- State read by the editor tab, painting and tests ---

  // Null without a document.
  editor::layout::LayoutManager* layout_manager() { return layout_.get(); }
  const editor::layout::LayoutManager* layout_manager() const { return layout_.get(); }
  CaretSet& carets() { return carets_; }
  const CaretSet& carets() const { return carets_; }
  int line_height() const { return line_height_; }
  int char_width() const { return char_width_; }
  int ascent() const { return ascent_; }
  int tab_width() const { return tab_width_; }
  std::int64_t widest_row() const { return widest_row_; }
  int gutter_width() const { return gutter_width_; }
  int number_digits() const { return number_digits_; }
  bool word_wrap() const { return word_wrap_; }
  bool ligatures() const { return ligatures_; }
  bool cell_grid() const { return cell_grid_; }
  editor::layout::WrapIndentMode wrap_indent_mode() const { return wrap_indent_mode_; }
  std::uint64_t span_generation() const { return span_generation_; }
  int pending_steps() const { return pending_steps_; }
  const std::vector<std::vector<EditorTokenSpan>>& span_buckets() const { return span_buckets_; }
  editor::LineNumber bucket_first_line() const { return bucket_first_line_; }
  const std::vector<editor::InertRange>& inert_ranges() const { return inert_ranges_; }
  std::uint64_t bracket_window_start() const { return bracket_window_start_; }
  std::uint64_t bracket_window_end() const { return bracket_window_end_; }
  const std::vector<unsigned>& breakpoint_lines() const { return breakpoint_lines_; }
  const std::vector<DiffMarker>& diff_markers() const { return diff_markers_; }
  int hovered_diff_line() const { return hovered_diff_line_; }
  const std::vector<EditorDiagnostic>& diagnostics() const { return diagnostics_; }
  std::uint64_t text_generation() const { return text_generation_; }
  const std::vector<editor::SearchMatch>& search_matches() const { return search_matches_; }
  std::optional<std::size_t> current_match() const { return current_match_; }
  const std::vector<editor::SearchMatch>& word_occurrences() const { return word_occurrences_; }
  int marked_line() const { return marked_line_; }
  bool theme_match_fills() const { return theme_match_fills_; }
  // Absent when the platform's cursor flash time is not positive.
  const QTimer* blink_timer() const { return blink_timer_; }
  bool caret_visible() const { return caret_visible_; }
  std::size_t paint_layout_count() const { return paint_layouts_.size(); }
  BackgroundScheduler* scheduler() const { return scheduler_; }
  const LayoutWorker& layout_worker() const { return layout_worker_; }
  const RowCountWorker& rowcount_worker() const { return rowcount_worker_; }
  const LineIndexWorker& line_index_worker() const { return line_index_worker_; }
  const ColumnWorker& column_worker() const { return column_worker_; }
  std::uint32_t sweep_cursor() const { return sweep_cursor_; }
  std::uint64_t sweep_generation() const { return sweep_generation_; }
  bool reveal_pending() const { return reveal_pending_; }
  editor::LineNumber reveal_line() const { return reveal_line_; }
  bool end_reveal() const { return end_reveal_; }
  bool follow_caret_while_indexing() const { return follow_caret_while_indexing_; }
  const ViewportSnapshot& last_snapshot() const { return last_snapshot_; }
  const std::vector<unsigned>& bookmarks() const { return bookmarks_; }
  const std::vector<editor::FoldRange>& collapsed_folds() const { return collapsed_folds_; }
  const editor::FoldSource& fold_source() const { return fold_source_; }
  bool structural_stale() const { return structural_stale_; }
  const QString& preedit() const { return preedit_; }
  int preedit_cursor() const { return preedit_cursor_; }
  const std::vector<PreeditRun>& preedit_segments() const { return preedit_segments_; }
  bool drag_selecting() const { return drag_selecting_; }
  int click_count() const { return click_count_; }

 public slots:
  void after_edit_refresh();
  void scroll_to_primary();
  // The line's first row `rows_above` rows below the top of the viewport.
  void scroll_line_to_top_offset(editor::LineNumber line, int rows_above);
  editor::LineNumber first_visible_line() const;
  // Whole rows in the viewport.
  int visible_line_count() const;
  // The longest run of consecutive lines in the viewport (a fold gap ends a run).
  VisibleRun visible_anchor() const;
  void on_blink_tick();
  // The workers' results, delivered queued from the pool threads.
  void on_layout_ready(kiv_app::LayoutWorker::Result result);
  void on_index_block(kiv_app::LineIndexWorker::Result result);
  void on_rowcount_ready(kiv_app::RowCountWorker::Result result);
  // The original buffer's column marks: long lines move from the estimate
  // to their real cells, the caret keeps its place on the screen and its
  // column is reported again.
  void on_columns_counted(kiv_app::ColumnWorker::Key key, editor::layout::ColumnMarks marks);
  // The pump, on every scheduler tick: re-keys the queued work around the
  // viewport, lays out around it, counts rows at it and prefetches ahead.
  void on_viewport_tick();

 signals:
  void fileDropped(const QString& path);
  void viewportScrolled();
  void caretMoved();
  void selectionChainsRequested(std::uint64_t serial, std::vector<std::uint64_t> points, std::size_t max_depth);
  void breakpointToggleRequested(editor::LineNumber line);
  void gutterDiffHovered(int line, QRect rowRect);
  void gutterDiffHoverLeft();
  void gutterDiffClicked(int line, QRect rowRect);
  void index_finalized();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  // Tab and Backtab reach the view as keys.
  bool focusNextPrevChild(bool next) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // The caret moves of the navigation and selection keys.
  enum class Move {
    PreviousChar, NextChar, PreviousLine, NextLine, PreviousWord, NextWord,
    StartOfLine, EndOfLine, StartOfDocument, EndOfDocument, PreviousPage, NextPage,
  };
  struct Navigation {
    Move move = Move::PreviousChar;
    bool extend = false;  // keep the anchors
  };
  // The move a key asks for through the platform's standard key bindings.
  static std::optional<Navigation> navigation_for_key(const QKeyEvent* event);
  void navigate(Navigation navigation);
  // F2 with `modifiers`: Control toggles the caret line's bookmark, Shift
  // jumps to the previous one, no modifier to the next. False for other
  // chords, which are left to the text rule.
  bool bookmark_key(Qt::KeyboardModifiers modifiers);
  // Every caret's position to target(position), anchors too unless
  // extending; then normalised.
  void move_every_caret(bool extend, const std::function<std::uint64_t(std::uint64_t)>& target);
  // The line of the row under a viewport point, if there is one.
  std::optional<editor::LineNumber> gutter_line_at(QPoint point) const;
  bool in_gutter(QPoint point) const;
  void press_in_gutter(QPoint point);
  // The primary caret selects the line of `position` with its break.
  void select_whole_line(std::uint64_t position);
  void on_document_changed(const editor::Document::Change& change);
  // The primary caret to a visual position as a fresh caret (keeping its
  // anchor when extending); other carets there go.
  void place_primary(const editor::layout::VisualPos& target, bool extend);
  // Forgets the selection chains; an answer still in flight is then dropped.
  void discard_selection_chains();
  void request_tick();
  void repaint_viewport();
  // Copies of the lines [first, end) without their terminators; long lines
  // (laid out in cells by the layout manager) come empty.
  std::vector<std::string> copy_lines(editor::LineNumber first, editor::LineNumber end) const;
  LayoutStamps current_layout_stamps() const;
  ShapingSettings current_shaping_settings() const;
  // Drops collapsed folds the fold source no longer reports.
  void revalidate_collapsed_folds();
  // Reads the display settings the view keeps copies of.
  void read_display_settings();
  // Painting's pieces (TextViewPaint.cpp, TextViewPaintLayout.cpp).
  struct PaintFrame;
  void paint_row(QPainter& painter, PaintFrame& frame, std::int64_t row);
  void paint_carets(QPainter& painter, const PaintFrame& frame);
  void paint_squiggles(QPainter& painter, const PaintFrame& frame);
  void paint_fold_lines(QPainter& painter, const PaintFrame& frame);
  void paint_gutter(QPainter& painter, const PaintFrame& frame);
  // The line's spans, or null when it lies outside the buckets.
  const std::vector<EditorTokenSpan>* spans_of_line(editor::LineNumber line) const;
  void draw_row_text(QPainter& painter, const editor::layout::RowRef& row, const std::vector<EditorTokenSpan>* spans,
                     int y, int x_origin, std::int64_t h_scroll);
  // A long line's row: only the characters in the viewport's columns, each
  // at its cells' x (runs of characters exactly a cell wide drawn at once).
  void draw_row_text_fallback(QPainter& painter, const editor::layout::RowRef& row,
                              const std::vector<EditorTokenSpan>* spans, int y, int x_origin, std::int64_t h_scroll);
  void draw_preedit(QPainter& painter, int x, int y, const ThemeTokens& tokens);
  // All carets replaced by one at `offset` with nothing remembered; the
  // controller's next edit starts an undo step of its own.
  void place_single_caret(std::uint64_t offset);

  // Members in this order: the layout manager keeps references to the
  // measurer and segmenter, so they are declared (and outlive it) first.
  editor::Document* document_ = nullptr;
  editor::Document::Subscription subscription_;
  int line_height_ = 1;         // at least 1
  int char_width_ = 0;          // integer advance of a space
  int ascent_ = 0;              // baseline below a row's top
  int tab_width_ = editor::layout::kDefaultTabWidth;
  std::int64_t widest_row_ = 0; // widest row painted so far, px; drives the horizontal range
  std::int64_t h_offset_ = 0;   // horizontal scroll, px
  std::int64_t h_unit_ = 1;     // px per horizontal scroll bar step
  bool setting_h_ = false;      // the view itself moves the horizontal bar
  int gutter_width_ = 0;        // 0 without a document
  int number_digits_ = 0;       // at least kMinNumberDigits with a document
  bool word_wrap_ = false;
  bool ligatures_ = true;
  bool cell_grid_ = true;
  mutable CellSnapCache cell_snap_;        // painting's cell-grid formats
  // Copies of the line-number and fold-marker settings, refreshed on every
  // editor-settings change: the gutter is recomputed on every keystroke and
  // a read from the settings store checks its file.
  bool line_numbers_visible_ = true;
  bool fold_markers_visible_ = true;
  bool current_line_visible_ = true;
  bool eol_markers_visible_ = false;
  int whitespace_mode_ = 0;                // EditorSettings::kWhitespace*
  int caret_width_ = 1;                    // px, within EditorSettings' clamp
  editor::layout::WrapIndentMode wrap_indent_mode_ = editor::layout::WrapIndentMode::None;
  std::unique_ptr<QtWidthMeasurer> measurer_;         // made at the first binding
  QtGraphemeSegmenter segmenter_;
  std::unique_ptr<editor::layout::LayoutManager> layout_;  // one per binding
  std::unordered_map<editor::LineNumber, PaintLayout> paint_layouts_;
  std::uint64_t span_generation_ = 0;
  CaretSet carets_;
  int pending_steps_ = 0;                  // expand steps asked for before chains arrived
  std::uint64_t chain_request_serial_ = 0;
  std::uint64_t chain_applied_serial_ = 0; // a request is in flight while the two differ
  bool applying_chain_step_ = false;       // the view itself moves carets along the chains
  bool carets_changed_during_request_ = false;
  EditController* controller_ = nullptr;   // not owned
  std::vector<std::vector<EditorTokenSpan>> span_buckets_;  // per line, offsets from the line start
  editor::LineNumber bucket_first_line_ = 0;
  std::vector<editor::InertRange> inert_ranges_;  // strings and comments, absolute, in line order
  std::uint64_t bracket_window_start_ = 0;  // bytes the buckets cover; start == end without them
  std::uint64_t bracket_window_end_ = 0;
  std::vector<unsigned> breakpoint_lines_;
  std::vector<DiffMarker> diff_markers_;
  int hovered_diff_line_ = -1;             // diff-marked gutter line under the pointer
  std::vector<EditorDiagnostic> diagnostics_;
  std::vector<unsigned> bookmarks_;        // ascending, no duplicates
  std::vector<editor::FoldRange> collapsed_folds_;  // in collapse order
  bool fold_view_dirty_ = true;
  editor::FoldSource fold_source_;
  bool structural_stale_ = false;
  std::uint64_t text_generation_ = 0;      // document changes seen
  std::vector<editor::SearchMatch> search_matches_;
  int marked_line_ = -1;
  bool theme_match_fills_ = false;
  std::optional<QFont> font_override_;
  std::optional<std::size_t> current_match_;
  std::vector<editor::SearchMatch> word_occurrences_;
  QTimer* blink_timer_ = nullptr;          // child; null when the flash time is not positive
  bool caret_visible_ = true;
  LayoutWorker layout_worker_;
  QPointer<BackgroundScheduler> scheduler_;  // the tab's; null when none or gone
  bool relayout_on_tick_ = false;          // font or viewport size changed since the last tick
  LineIndexWorker line_index_worker_;
  bool index_connected_ = false;           // block_ready is connected (once, queued)
  RowCountWorker rowcount_worker_;
  bool rowcount_connected_ = false;        // ready is connected (once, queued)
  ColumnWorker column_worker_;
  // The sweep: lines [0, sweep_cursor_) have their row counts. Chunks from
  // sweep_cursor_ to sweep_next_ are queued or running (sweep_in_flight_ of
  // them) or delivered ahead of the cursor (sweep_delivered_, first line to
  // end line), all of generation sweep_generation_.
  std::uint32_t sweep_cursor_ = 0;
  std::uint64_t sweep_generation_ = 0;
  std::uint32_t sweep_next_ = 0;
  int sweep_in_flight_ = 0;
  std::map<std::uint32_t, std::uint32_t> sweep_delivered_;
  std::uint64_t sweep_index_generation_ = 0;  // the layout manager's index generation at the last restart
  bool reveal_pending_ = false;            // a jump target waits for its rows
  editor::LineNumber reveal_line_ = 0;
  bool end_reveal_ = false;                // the document end waits for its rows
  bool follow_caret_while_indexing_ = false;  // see bring_primary_into_view
  ViewportSnapshot last_snapshot_;         // of the last prefetch decision
  QString preedit_;
  int preedit_cursor_ = -1;                // in the composition; -1 hidden
  std::vector<PreeditRun> preedit_segments_;
  bool drag_selecting_ = false;            // a text press is held
  int click_count_ = 0;                    // 0 to 3
  QPoint last_click_point_;                // viewport coordinates
  std::int64_t last_click_ms_ = 0;         // since the epoch
};

}  // namespace kiv_app
