// The tab that shows and edits one text document: it owns an
// editor::Document, binds it to a TextView on the tab's own background
// scheduler, carries the tab's banners (recovery, external change, large
// file) and its find bar, and implements the document-tab interface. The
// main window makes one per text file, for File > New and for restored
// tabs; the find-in-files panel embeds one as its preview.
//
//   EditorWidget tab(plugins, nullptr, parent);
//   if (tab.load_file(path, std::nullopt) == EditorWidget::kUndecodable) tab.load_file(path);
//   tab.jump_to_line(41);
//   if (!tab.save() && !tab.last_save_cancelled()) report_failure();
//
// One header, one source per concern: construction, settings and the state
// queries (EditorWidget.cpp), loading (EditorWidgetLoad.cpp), the line-index
// sidecar (EditorWidgetSidecar.cpp), saving (EditorWidgetSave.cpp), caret
// placement (EditorWidgetCarets.cpp), external changes and the large-file
// banner (EditorWidgetExternal.cpp), find and its match list
// (EditorWidgetFind.cpp), moving between matches, replacing and the word
// occurrences (EditorWidgetFindMove.cpp), syntax spans and semantic selection
// (EditorWidgetSyntax.cpp), the language server and breakpoints
// (EditorWidgetLsp.cpp), the source-control gutter, change navigation and
// the change peek (EditorWidgetVcs.cpp), recovery capture and restore
// (EditorWidgetRecovery.cpp), the Markdown and HTML preview
// (EditorWidgetPreview.cpp).
//
// GUI thread only. Background work (layout, row counts, the line index, the
// sidecar's reading and writing) gets copies or shared immutable data and
// comes back queued, stamped with the load epoch it was asked for; stale
// answers are dropped.
#pragma once

#include <QFuture>
#include <QRect>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/LineColumn.h"
#include "app/find/SlicedSearch.h"
#include "app/layout/BackgroundScheduler.h"
#include "app/plugins/SyntaxHighlighter.h"
#include "app/plugins/SyntaxWorker.h"
#include "app/tabs/DocumentTab.h"
#include "app/vcs/VcsHostCalls.h"
#include "editor/document/Document.h"
#include "editor/encoding/Encoder.h"
#include "editor/encoding/LineEndings.h"
#include "editor/encoding/TextEncoding.h"
#include "editor/find/BreakpointSet.h"
#include "editor/find/SearchEngine.h"
#include "editor/find/SearchOptions.h"
#include "editor/recovery/LineIndexSidecar.h"
#include "editor/recovery/RecoveryRecord.h"
#include "editor/recovery/TextPatch.h"
#include "editor/text/BufferLineIndex.h"
#include "editor/text/LineNumber.h"
#include "editor/text/PieceTable.h"
#include "editor/util/UnixTime.h"
#include "plugins/webapi/PreviewEditEvent.h"

class IMarkdownPreviewProvider;
class IPageglanceProvider;
class QFileSystemWatcher;
class QFont;
class QHideEvent;
class QStackedWidget;
class QTimer;
template <typename T>
class QFutureWatcher;

namespace editor {
class PluginManager;
}

namespace kiv_app {

class BigFileBanner;
class EditController;
class DiffPeekPopover;
class ExternalChangeBanner;
class FindBar;
class MarkdownPreview;
class RecoveryBanner;
class TextView;
class WebPreviewHost;

class EditorWidget : public DocumentTab {
  Q_OBJECT

 public:
  // A recovery waiting for the user's answer on the recovery banner.
  struct PendingRecovery {
    std::vector<editor::patch::Hunk> hunks;
    std::optional<editor::EolKind> eol;
    std::optional<editor::encoding::TextEncoding> encoding;
    QString name;  // the file name the banner shows

    PendingRecovery() = default;
    PendingRecovery(PendingRecovery&&) = default;
    PendingRecovery& operator=(PendingRecovery&&) = default;
    PendingRecovery(const PendingRecovery&) = delete;
    PendingRecovery& operator=(const PendingRecovery&) = delete;
  };

  // The file as last loaded or saved: size, modification time as fine as
  // the file system keeps it, and the file's identity, so that a rewrite in
  // the same millisecond and a file renamed over it both differ.
  struct DiskStamp {
    std::int64_t size = 0;      // bytes
    std::int64_t mtime_ns = 0;  // modification time, Unix-epoch nanoseconds
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    // The file at `path` now; none for an empty path or a file that cannot be stat'ed.
    static std::optional<DiskStamp> of(const std::filesystem::path& path);
    // The modification time in whole Unix-epoch milliseconds.
    std::int64_t mtime_ms() const { return editor::unix_ns_to_ms(mtime_ns); }
    // Modified so shortly before `now_ns` that a later rewrite of the same
    // size may still carry the same time: file systems keep times at a
    // coarser step than nanoseconds (a kernel tick, or whole seconds).
    bool fresh_at(std::int64_t now_ns) const { return now_ns - mtime_ns < kCoarseTimeStepNs; }

    friend bool operator==(const DiskStamp&, const DiskStamp&) = default;
  };
  // The coarsest modification-time step of the file systems in common use.
  static constexpr std::int64_t kCoarseTimeStepNs = 2'000'000'000;

  // load_file's answers.
  static constexpr int kLoaded = 0;
  static constexpr int kLoadFailed = 1;
  static constexpr int kUndecodable = 2;  // not in the requested (or remembered) encoding
  // ask_unmappable's answers.
  static constexpr int kSaveAsUtf8 = 0;
  static constexpr int kGoToCharacter = 1;
  static constexpr int kCancelSave = 2;
  // From this file size on a load shows the wait cursor and "Opening %1…".
  static constexpr std::uint64_t kBusyLoadBytes = 4'194'304;
  // A clean document is reloaded silently on a change on disk only while it
  // holds no mapping and is smaller than this; else the banner asks.
  static constexpr std::uint64_t kSilentReloadLimit = 67'108'864;
  // The semantic-selection and line-selection keys, shared by the window's
  // Edit menu and the tab.
  static constexpr char kExpandSelectionShortcut[] = "Shift+Alt+Right";
  static constexpr char kShrinkSelectionShortcut[] = "Shift+Alt+Left";
  static constexpr char kSelectLineShortcut[] = "Ctrl+L";
  // An edit reaches the language server this long after the last one.
  static constexpr int kLspSyncDelayMs = 250;
  // lspSync kinds.
  static constexpr int kLspOpened = 0;
  static constexpr int kLspChanged = 1;
  static constexpr int kLspClosed = 2;

  // An empty untitled document in a new tab. `web_host` may be null.
  EditorWidget(editor::PluginManager& plugins, WebPreviewHost* web_host, QWidget* parent = nullptr);
  // Drains the background work before anything it could reach goes, and
  // tells the language server the document closed.
  ~EditorWidget() override;

  // --- Loading (EditorWidgetLoad.cpp) ---

  // Replaces the document by the file at `path`, read by a format-reader
  // plug-in for its extension or else by the core, in `encoding` (on a
  // reload of the same path without one, in the encoding it was opened
  // with). kLoaded, kUndecodable or kLoadFailed; on failure the tab stays
  // exactly as it was. Never throws; never shows a message box.
  int load_file(const std::filesystem::path& path, std::optional<editor::encoding::TextEncoding> encoding);
  // load_file(path, nothing) == kLoaded.
  bool load_file(const std::filesystem::path& path);
  // An empty text in `encoding`, recorded as saved; the path stays. No signal.
  void start_new_document(editor::encoding::TextEncoding encoding);

  // --- State (EditorWidget.cpp) ---

  // A recovery waits for its answer, or the document differs from its saved
  // state (text, line ending or encoding).
  bool is_dirty() const override;
  bool is_read_only() const override;
  bool path_empty() const override;
  std::filesystem::path current_path() const override;

  // --- Saving (EditorWidgetSave.cpp) ---

  // A save writes the text as it was when the save began, on a worker
  // thread (unless a plug-in writes the format), and the tab stays editable
  // meanwhile: edits made during a save leave the tab dirty after it. A save
  // asked for while one runs waits for it first.

  // save_as(current path); false without a path (the caller asks for one),
  // leaving last_save_cancelled as it was.
  bool save() override;
  // Writes the document to `target` in its encoding and line ending; the
  // target becomes its path. False when the user cancelled or was turned
  // away (last_save_cancelled) or when writing failed. Returns once the file
  // is written: the window keeps painting meanwhile, but user input waits.
  bool save_as(const std::filesystem::path& target) override;
  // begin_save_as(current path); false without a path, as save.
  bool begin_save();
  // Starts saving to `target` and returns at once: true when the save runs
  // (saveFinished tells how it ended), false when the user cancelled or was
  // turned away (last_save_cancelled) or it could not start.
  bool begin_save_as(const std::filesystem::path& target);
  // A save began and has not finished.
  bool save_running() const { return save_run_ != nullptr; }
  // Waits until no save runs, as save_as does; whether the last one saved.
  bool wait_for_save();
  bool last_save_cancelled() const override;
  // The "Cannot Save" question about a character the encoding cannot
  // write: kSaveAsUtf8, kGoToCharacter or kCancelSave.
  int ask_unmappable(const editor::encoding::Unmappable& unmappable);
  // A save running this long shows its progress in the status bar, every
  // kSaveProgressEveryMs.
  static constexpr int kSaveProgressAfterMs = 1000;
  static constexpr int kSaveProgressEveryMs = 250;

  // --- Editing commands ---

  void undo() override;
  void redo() override;
  void cut() override;
  void copy() override;
  void paste() override;
  void select_all() override;
  void toggle_fold_at_caret();
  void expand_selection_semantic();
  void shrink_selection_semantic();
  void select_line();
  // One caret at the partner of the bracket at the caret.
  void goto_matching_bracket();
  // Asks "Go To Line" and jumps to the answer.
  void prompt_goto_line();
  // -1 clears.
  void set_marked_line(int line);
  // -1 without one.
  int marked_line() const;
  // Matches painted as find results (the find-in-files preview).
  void set_highlighted_matches(std::vector<editor::SearchMatch> matches, std::optional<std::size_t> current);

  // --- Encoding and line ending ---

  // Utf8 without a document.
  editor::encoding::TextEncoding current_encoding() const;
  // Lf without a document.
  editor::EolKind current_eol() const;
  // An undoable step, reported as an edit.
  void set_eol(editor::EolKind eol);
  // An undoable step: contentChanged when the encoding changed, then
  // dirtyChanged(is_dirty()) in any case.
  void set_encoding(editor::encoding::TextEncoding encoding);
  // Refuses or allows edits (the editing controller's flag). A load sets it
  // for a document the core holds read-only (a mapped file's raw bytes in a
  // code page).
  void set_read_only(bool read_only);
  // The size mode allows re-encoding and the text is held decoded, not as a
  // mapped file's raw bytes.
  bool can_convert_encoding() const;

  // --- Carets (EditorWidgetCarets.cpp) ---

  // The primary caret at the start of `line` (0-based).
  void jump_to_line(unsigned line);
  // The primary caret at byte `offset`.
  void reveal_offset(std::uint64_t offset);
  // The primary caret at UTF-16 `column` of `line` (clamped to the line's
  // text without its break), the line `rows_above` rows below the top.
  void reveal_position(unsigned line, int column, int rows_above);
  // The primary caret's line and column, both 1-based, the column in code
  // points; (1, 1) in an empty document.
  LineColumn cursor_line_col() const;
  // The primary caret's anchor differs from its position.
  bool has_selection() const;
  // 0 without a document.
  unsigned line_count() const;
  // The look of a search-result fragment: `font`, no soft wrap, the theme's
  // match fills.
  void set_fragment_look(const QFont& font);

  // --- External changes and the large-file banner (EditorWidgetExternal.cpp) ---

  // Records the stamp of the file at the current path; none without a path
  // or a readable file.
  void capture_disk_stamp();
  // Test seam; the program sets none: runs inside every load_file right
  // after the file has been read, before the tab takes up the new document.
  static void set_after_read_seam(std::function<void(const std::filesystem::path&)> seam);
  // Watches the current path, and only it, while watching is enabled.
  void arm_file_watcher();
  // A change notification; `path` is not used, the tab looks at its own.
  void on_file_changed(const QString& path);
  bool external_change_pending() const;
  // Shows or clears the large-file banner for the document's size mode.
  void refresh_big_file_banner();

  // --- Syntax spans and semantic selection (EditorWidgetSyntax.cpp) ---

  // How recompute_syntax_spans treats a request whose key did not change.
  enum class SyntaxRefresh { IfChanged = 0, Forced = 1 };
  // The bytes of one windowed request extend this many lines above and
  // below the view, and the window stays while the view keeps this many
  // lines inside it.
  static constexpr std::uint32_t kSyntaxWindowMarginLines = 400;
  static constexpr std::uint32_t kSyntaxWindowSlackLines = 100;

  // A syntax window: first and last line, inclusive.
  using SyntaxWindow = std::pair<std::uint32_t, std::uint32_t>;
  // What a syntax request covered; an equal key makes a refresh of kind
  // IfChanged a no-op.
  struct SyntaxRequestKey {
    const editor::Document* document = nullptr;
    const SyntaxHighlighter* highlighter = nullptr;
    std::uint64_t text_generation = 0;  // the view's
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool folding = false;
    friend bool operator==(const SyntaxRequestKey&, const SyntaxRequestKey&) = default;
  };

  // Drops the highlighter, its results in flight and the spans shown, and
  // binds the first enabled syntax plug-in for `document`'s language.
  void rebind_syntax_highlighter(editor::Document* document);
  // Sends one tokenize request: the whole document up to the size mode's
  // byte limit, else a window of lines around the view cut at the limit.
  void recompute_syntax_spans(SyntaxRefresh refresh);
  SyntaxHighlighter* highlighter() const { return highlighter_.get(); }
  SyntaxWorker& syntax_worker() { return syntax_worker_; }
  std::uint64_t syntax_generation() const { return syntax_generation_; }
  const std::optional<SyntaxWindow>& syntax_window() const { return syntax_window_; }
  const std::optional<SyntaxRequestKey>& last_syntax_request() const { return last_syntax_request_; }

  // --- Language server and breakpoints (EditorWidgetLsp.cpp) ---

  // Decides, by path, which documents the language server hears of (the
  // main window installs one that accepts paths a running server serves).
  using LspFilter = std::function<bool(const QString& path)>;
  // Kinds kLspOpened and kLspChanged are built and sent only for paths the
  // filter accepts; without a filter, for every document that has a path.
  void set_lsp_filter(LspFilter filter);
  // kLspOpened with the whole text.
  void resync_lsp();
  // kLspChanged kLspSyncDelayMs after the last call.
  void schedule_lsp_sync();
  // Replaces the diagnostics shown; an empty list clears them.
  void set_diagnostics(std::vector<EditorDiagnostic> diagnostics);
  const std::vector<EditorDiagnostic>& diagnostics() const { return diagnostics_; }
  // Clears the breakpoints and follows `document`'s edits.
  void rebind_breakpoint_listener(editor::Document* document);
  void on_breakpoint_toggle(editor::LineNumber line);
  const editor::BreakpointSet& breakpoints() const { return breakpoints_; }

  // --- Source control, change navigation and the change peek (EditorWidgetVcs.cpp) ---

  // A diff runs this long after the last edit; a hovered marker opens the
  // peek after kPeekHoverDelayMs. The peek opens kPeekOffsetX px right of
  // the row's left and kPeekGap px below (or above) it, kPeekGap px inside
  // the screen.
  static constexpr int kVcsDelayMs = 300;
  static constexpr int kPeekHoverDelayMs = 400;
  static constexpr int kPeekOffsetX = 60;
  static constexpr int kPeekGap = 4;

  // Clears markers, branch and peek and follows `document`'s edits.
  void rebind_vcs(editor::Document* document);
  // Restarts the kVcsDelayMs timer.
  void schedule_vcs_recompute();
  // Starts the diff job, or marks a rerun while one runs; clears markers and
  // branch when no provider, no path or another size mode than Normal applies.
  void recompute_vcs();
  // The buffer as a save writes it (line ending and encoding applied).
  std::string vcs_text() const;
  void close_peek();
  // Asks the provider for the block at `line` and shows it under `row_rect`
  // (viewport coordinates); `active` as if clicked.
  void show_peek(int line, const QRect& row_rect, bool active);
  // One undo step that puts the committed text of the shown block back.
  void revert_open_hunk();
  // Stages the shown block when the buffer is saved.
  void stage_open_hunk();
  void goto_next_change(ChangeNavResult& result);
  void goto_prev_change(ChangeNavResult& result);
  // The peek's top-left for a peek of `size` under the global row rectangle
  // `row`: kPeekOffsetX right, kPeekGap below, above the row when it would
  // pass the bottom of `screen`, moved inside its right and left edges.
  static QPoint peek_position(const QRect& row, const QSize& size, const QRect& screen);
  const QString& branch() const { return branch_; }
  DiffPeekPopover* peek() const { return peek_; }
  bool peek_open() const { return peek_open_; }
  int hovered_hunk() const { return hovered_hunk_; }
  // A diff job was started and its result not yet taken.
  bool vcs_job_running() const;

  // --- Read by the main window, the panels and tests ---

  editor::Document* document() const { return document_.get(); }
  TextView* view() const { return view_; }
  FindBar* find_bar() const { return find_bar_; }
  RecoveryBanner* recovery_banner() const { return recovery_banner_; }
  ExternalChangeBanner* external_banner() const { return external_banner_; }
  BigFileBanner* big_file_banner() const { return big_file_banner_; }
  BackgroundScheduler& scheduler() { return scheduler_; }
  const std::optional<editor::encoding::TextEncoding>& forced_encoding() const { return forced_encoding_; }
  const editor::SidecarKey& sidecar_key() const { return sidecar_key_; }
  const std::optional<DiskStamp>& disk_stamp() const { return disk_stamp_; }
  bool disk_stamp_fresh() const { return disk_stamp_fresh_; }
  // Null until watching was first armed.
  const QFileSystemWatcher* file_watcher() const { return file_watcher_; }

  // --- Find, replace and occurrence highlighting (EditorWidgetFind.cpp) ---

  // Lines searched above and below the visible ones by a view-scoped search
  // and by the word occurrences.
  static constexpr editor::LineNumber kScanMarginLines = 200;
  // ... and at most this many bytes either side of the bytes the view shows,
  // so a view on one part of a very long line searches near that part.
  static constexpr std::uint64_t kScanMarginBytes = 1'048'576;
  // find_near's windows: the first, the largest (each empty one doubles the
  // next) and the bytes after which no new window starts.
  static constexpr std::uint64_t kNearFirstWindowBytes = 65'536;
  static constexpr std::uint64_t kNearMaxWindowBytes = 1'048'576;
  static constexpr std::uint64_t kNearBudgetBytes = 8'388'608;
  // Smallest chunk of the next and previous word-occurrence steps.
  static constexpr std::uint64_t kMinOccurrenceChunkBytes = 4'096;
  // Bytes one turn of the event loop gives a literal word-occurrence step
  // or Replace All, and a regular-expression search or Replace All of a
  // large document (lines starting in them, each read whole). The first
  // slice runs in the call itself, so a search that fits in it ends before
  // the call returns.
  static constexpr std::uint64_t kOccurrenceSliceBytes = 4'194'304;
  static constexpr std::uint64_t kRegexSliceBytes = 1'048'576;
  // Quiet time before a search refresh and a word-occurrence recompute.
  static constexpr int kSearchRefreshMs = 160;
  static constexpr int kWordHighlightMs = 200;

  void show_find() override;
  void show_replace() override;
  // Opens the bar without its replace row, takes a one-line selection as
  // the needle while none is typed, follows the document's edits and
  // searches.
  void show_find_bar();
  // show_find_bar with the replace row.
  void show_replace_bar();
  // Closes the bar, forgets the matches and the in-selection range and
  // gives the view the focus.
  void hide_find_bar();
  // The next or previous match; with the bar hidden they only open it.
  void find_next();
  void find_prev();
  // `text` (UTF-8) as the needle, then show_find_bar.
  void find_and_highlight(const std::string& text);
  // Selects the next (direction >= 0) or previous match: from the match
  // list in the Normal mode and for a regular expression, by find_near
  // (navigate_big_literal) in larger documents. Asked while a sliced
  // regular-expression search runs, it waits for that search's matches.
  void handle_find_requested(int direction);
  // A first call selects the current match, a second one (the current match
  // selected) replaces it. The needle and the flags come from the bar.
  void handle_replace_requested(const QString& needle, const QString& replacement, bool case_sensitive,
                                bool whole_word);
  // Every match of the whole document (or of the in-selection range) is
  // replaced, in one undo step, whatever the match list holds. A LargeText
  // or HugeSlice document is searched a slice a turn first (the bar reads
  // "Replacing…"); an edit, another document or closing the bar drops it.
  void handle_replace_all(const QString& needle, const QString& replacement, bool case_sensitive,
                          bool whole_word);
  // True while Replace All is still finding the matches to replace.
  bool replace_all_pending() const { return replace_all_search_.running(); }
  // Searches now: the in-selection range, the whole document (forced by
  // `whole_document`, a regular expression or the Normal mode; at most the
  // mode's hit limit) or the lines around the view. Nothing while the bar
  // is hidden. A regular expression in a LargeText or HugeSlice document is
  // searched kRegexSliceBytes a turn (search_regex_in_slices).
  void perform_search(bool whole_document);
  // True while a sliced regular-expression search runs; the bar then reads
  // "Searching…" and the previous match list stays until the new one is
  // complete.
  bool search_pending() const { return regex_search_.running(); }
  // True while a word-occurrence step is still looking; the status bar then
  // reads "Searching for the next occurrence…".
  bool occurrence_step_pending() const { return occurrence_search_.running(); }
  void refresh_search_matches() { perform_search(false); }
  // perform_search(false) kSearchRefreshMs after the last call.
  void schedule_search_refresh();
  void update_find_status();
  void push_search_highlight();
  // The first match containing `offset` or starting after it, else the
  // last; nothing without matches.
  std::optional<std::size_t> find_match_at_or_after(std::uint64_t offset) const;
  // The find listener follows `document` (may be null) while the bar is
  // open; the in-selection range and the whole-document flag are dropped.
  void rebind_find_listener(editor::Document* document);
  // Captures the primary selection as the in-selection range when the
  // bar's toggle is on, or drops it when off; then a search refresh.
  void update_insel_range();
  // Keeps the in-selection range on its text across `change`.
  void shift_insel_for_change(const editor::Document::Change& change);
  // The bytes of the visible lines and kScanMarginLines lines on either
  // side, within kScanMarginBytes of the visible bytes: (start, end).
  std::pair<std::uint64_t, std::uint64_t> viewport_scan_range() const;
  // Bytes of the visible lines, at least kMinOccurrenceChunkBytes.
  std::uint64_t viewport_byte_span() const;
  // The nearest literal match after (`forward`) or before `start`, in
  // windows growing from kNearFirstWindowBytes to kNearMaxWindowBytes;
  // nothing once kNearBudgetBytes were scanned without one.
  std::optional<editor::SearchMatch> find_near(std::string_view needle, editor::SearchOptions options,
                                               std::uint64_t start, bool forward) const;
  // Find Next or Previous in a LargeText or HugeSlice document by find_near,
  // wrapping once when the bar allows; "No nearby match" when none is near.
  void navigate_big_literal(int direction, const std::string& needle, editor::SearchOptions options);
  // recompute_word_occurrences kWordHighlightMs after the last call.
  void schedule_word_highlight_recompute();
  // The occurrences (whole word, case sensitive) of the word at the caret
  // near the view and near the caret; none with a selection.
  void recompute_word_occurrences();
  // The caret to the next or previous occurrence of its word, wrapping
  // around the document.
  void next_word_occurrence();
  void prev_word_occurrence();
  // The primary caret, collapsed, at the start of `range`.
  void jump_to_occurrence(editor::SearchMatch range);

  const std::vector<editor::SearchMatch>& matches() const { return matches_; }
  std::optional<std::size_t> current_match() const { return current_match_; }
  bool matches_capped() const { return matches_capped_; }
  bool matches_whole_document() const { return matches_whole_document_; }
  bool insel_active() const { return insel_active_; }
  std::pair<std::uint64_t, std::uint64_t> insel_range() const { return {insel_start_, insel_end_}; }
  // Null until first used.
  const QTimer* search_timer() const { return search_timer_; }
  const QTimer* word_timer() const { return word_timer_; }

 private:
  // External changes (EditorWidgetExternal.cpp): once a load has re-armed
  // the watch, a change that landed while the file was read (the watch then
  // pointed elsewhere and saw nothing) is looked at again on the next turn.
  void recheck_changes_since_read();

  // Find (EditorWidgetFind.cpp): the bar's and the view's connections (made
  // once, by the constructor), the find listener's handler, the primary
  // caret selecting `match` (`moved`: told to the controller too), and the
  // options the bar shows.
  void connect_find();
  void on_find_document_change(const editor::Document::Change& change);
  void select_match(editor::SearchMatch match, bool moved);
  editor::SearchOptions find_options() const;
  // Restarts the single-shot `timer` of `interval_ms` that calls `slot`,
  // made as a child on first use.
  void restart_quiet_timer(QTimer*& timer, int interval_ms, void (EditorWidget::*slot)());
  // next_word_occurrence (`forward`) and prev_word_occurrence, searched
  // kOccurrenceSliceBytes a turn; dropped when the text, the document or the
  // caret changes before it ends.
  void step_word_occurrence(bool forward);
  // A search of [next, end) a slice at a time: the matches that start
  // there, in document order.
  struct MatchWalk {
    std::vector<editor::SearchMatch> found;
    std::uint64_t next = 0;  // where the next slice starts
    std::uint64_t end = 0;
  };
  // One slice of `walk`, or all that is left of it when `whole`: a literal
  // search of kOccurrenceSliceBytes, a regular expression over the lines
  // starting in kRegexSliceBytes (`cancel` asked before each line, as
  // find_all asks it). True when `cancel` stopped it; the walk is complete
  // when stopped or once `next` reaches `end`.
  bool walk_matches(MatchWalk& walk, const std::string& needle, editor::SearchOptions options, bool whole,
                    const editor::SearchEngine::CancelPredicate& cancel = {}) const;
  // perform_search's whole-document regular-expression search, a slice a
  // turn; the matches are taken when it is complete, then a Find Next or
  // Previous asked meanwhile is done.
  void search_regex_in_slices(const std::string& needle, editor::SearchOptions options);
  // A new match list's current match, highlights and status.
  void settle_matches();
  // Replace All's edit: `targets` (ascending, not overlapping) become the
  // replacement, each in the case of its match when the bar preserves case;
  // an in-selection range is widened to keep the replaced text.
  void replace_every_match(const std::vector<editor::SearchMatch>& targets, const QString& replacement,
                           std::optional<std::pair<std::uint64_t, std::uint64_t>> selection);

  // The matches in document order: of the whole document (at most the
  // mode's hit limit; `matches_capped_` when more were found) or of the
  // in-selection range when `matches_whole_document_`, else of the lines
  // around the view. Replaced whole by every search.
  std::vector<editor::SearchMatch> matches_;
  std::optional<std::size_t> current_match_;  // an index into matches_
  bool matches_capped_ = false;
  bool matches_whole_document_ = false;
  editor::Document::Subscription find_listener_;  // registered while the bar is open
  QTimer* search_timer_ = nullptr;                // child, made on first use
  QTimer* word_timer_ = nullptr;                  // child, made on first use
  SlicedSearch regex_search_;                     // cancelled by every new search and edit
  SlicedSearch occurrence_search_;                // cancelled by a caret move
  SlicedSearch replace_all_search_;               // Replace All's matches; dropped by an edit
  std::optional<int> pending_find_direction_;     // asked while regex_search_ runs
  // The selection captured by find-in-selection, [insel_start_, insel_end_),
  // kept on its text across edits; never empty while active.
  bool insel_active_ = false;
  std::uint64_t insel_start_ = 0;
  std::uint64_t insel_end_ = 0;

  // --- Markdown and HTML preview (EditorWidgetPreview.cpp) ---
 public:
  // The preview's font size when the editor font has no point size (one set
  // in pixels) or one below 1.
  static constexpr int kFallbackPreviewPointSize = 11;
  // The point size of `font`, or kFallbackPreviewPointSize.
  static int preview_point_size(const QFont& font);

  // The document's language is "markdown" or "md"; is "htm", "html" or
  // "xhtml".
  bool is_markdown() const;
  bool is_html() const;
  // A preview page is the shown page instead of the text view.
  bool preview_active() const { return preview_active_; }
  // The shown web page has its block editor open.
  bool preview_editing() const { return preview_editing_; }
  // Shows the rendered preview of a Markdown or HTML document, or goes back
  // to the text view (which then has the focus). Other documents: nothing.
  void toggle_preview();
  // Back to the text view, forgetting an open block edit (said in the
  // status bar); nothing while the text view is shown.
  void reset_preview_to_source();
  // Renders the whole text (through the web Markdown provider, or else the
  // plain preview in the editor font) and returns the page that shows it.
  QWidget* markdown_preview_page();
  // Renders the document through the HTML provider and returns its page;
  // null (said in the status bar) without that provider.
  QWidget* pageglance_page();
  // The current text into the shown preview; nothing while it is hidden.
  void render_preview_now();
  // The document's bytes into the HTML page; false without one.
  bool render_html_now();
  // What the web Markdown page reports: its block editor opened or closed,
  // or a block was edited.
  void on_preview_edit_event(const PreviewEditEvent& event);
  // Lines [first_line, end_line) of the document become `text`, as one
  // undo step at the primary caret, the page left as it is. A refused edit
  // is said in the status bar and the page rendered again.
  void apply_preview_edit(int first_line, int end_line, const QString& text);
  // Writes the rendered Markdown as a PDF to `path`, renders the page again
  // and then calls `done` with the outcome (later, through the event loop).
  // False, with no call, without the web page or its PDF support.
  bool export_preview_pdf(const QString& path, std::function<void(bool)> done);

  QStackedWidget* pages() const { return pages_; }
  MarkdownPreview* markdown_preview() const { return markdown_preview_; }
  // Null until first shown.
  QWidget* markdown_page() const { return markdown_page_; }
  QWidget* html_page() const { return html_page_; }

 private:
  // The plain preview as page 1 and the re-render on theme and font
  // changes (construction).
  void connect_preview();
  // The theme or the fonts changed.
  void on_preview_look_changed();
  int preview_font_size() const;
  IMarkdownPreviewProvider* markdown_provider() const;
  IPageglanceProvider* html_provider() const;

  MarkdownPreview* markdown_preview_ = nullptr;  // child, page 1
  QWidget* markdown_page_ = nullptr;             // child, made on first use; deleted first
  QWidget* html_page_ = nullptr;                 // child, made on first use
  bool preview_active_ = false;
  bool preview_applying_edit_ = false;  // the page's own edit is reaching the document
  bool preview_editing_ = false;
  bool preview_render_deferred_ = false;  // a render waits for the block editor to close
  bool preview_render_queued_ = false;    // a re-render is posted and has not run yet
  editor::Document::Subscription preview_listener_;  // registered while the preview is shown

 signals:
  void previewModeChanged(bool active);
  // The document's line index became complete.
  void indexFinalized();
  void scrolledByUser();
  void fileDropped(const QString& path);
  void cursorPositionChanged(int line, int col);
  void branchChanged(const QString& branch);
  void sourceControlChanged(const QString& absPath);
  // Load, reload, save and recovery messages for the status bar.
  void statusMessage(const QString& text);
  void externalChangeDetected();
  void externalFileDeleted();
  // kLspOpened or kLspChanged with the whole text, kLspClosed with none.
  void lspSync(int kind, const QString& path, const QString& text);
  void openBesideRequested(QString text, QString title);
  void recoveryDiscarded();
  // A save that began ended: written and renamed into place, or not (the
  // user's own cancel included, see last_save_cancelled).
  void saveFinished(bool saved);

 protected:
  // Closes the change peek.
  void hideEvent(QHideEvent* event) override;

 private:
  // The settings that follow EditorSettings::changed: indentation, soft
  // wrap and its indent mode.
  void apply_editor_settings();
  // The indentation settings handed to the controller.
  void apply_editor_indent_settings();
  // Soft wrap for `document`: off for a fragment or a null document, else
  // the setting where the size mode allows it.
  bool wraps(const editor::Document* document) const;
  // The language server hears of `document`'s text: it has a path, is in
  // the Normal size mode (a larger text is never copied whole for it) and
  // the filter, when set, accepts the path.
  bool lsp_follows(const editor::Document& document) const;
  // The facets' state for the first document and their connections
  // (syntax, breakpoints, source control, the peek).
  void bind_facets();
  void on_lsp_timer();
  // The banners' answers and the tab's own change signals (construction).
  void connect_external_banners();
  void on_index_finalized();
  class BusyCursor;
  int load_file_unguarded(const std::filesystem::path& path, std::optional<editor::encoding::TextEncoding> encoding,
                          BusyCursor& busy);
  // The document's bytes as UTF-8 text.
  QString whole_text() const;
  // Puts the primary caret at `offset` as the only caret there, then
  // scrolls to it.
  void place_primary_caret(std::uint64_t offset);
  // dirtyChanged with `dirty`, remembered as the state last reported.
  void report_dirty(bool dirty);
  // An edit of the text, its line ending or its encoding is complete:
  // contentChanged, then dirtyChanged when the unsaved-changes state is no
  // longer the one last reported.
  void report_edit();

  // Line-index sidecar (EditorWidgetSidecar.cpp): the key of a document
  // just loaded by the core (all zero when no sidecar applies), the
  // background read of a matching sidecar and its answer for load `epoch`,
  // and the background store once the index is complete.
  static editor::SidecarKey sidecar_key_for(const QString& path, const editor::Document& loaded);

  // Saving (EditorWidgetSave.cpp): one save at a time, its job on a worker
  // over a frozen copy of the text, finished on this thread.
  struct SaveRun;
  bool start_save_job(const std::filesystem::path& target);
  // The save's outcome taken in (once; later calls do nothing): the saved
  // state, path and stamps, or the question about a character the encoding
  // cannot write.
  void finish_save(const std::shared_ptr<SaveRun>& run);
  void show_save_progress();
  std::shared_ptr<SaveRun> save_run_;  // null while no save runs
  bool last_save_succeeded_ = false;
  QTimer* save_progress_timer_ = nullptr;  // child, made on first use
  void request_sidecar_index(const QString& path);
  void on_sidecar_index(std::uint64_t epoch, std::optional<editor::BufferLineIndex> index);
  void store_sidecar_if_clean();

  bool save_cancelled_ = false;
  bool reported_dirty_ = false;  // the argument of the last dirtyChanged
  editor::PluginManager& plugins_;
  std::unique_ptr<editor::Document> document_;  // never null
  std::optional<editor::encoding::TextEncoding> forced_encoding_;
  editor::SidecarKey sidecar_key_;  // all zero: no sidecar applies
  std::uint64_t load_epoch_ = 0;    // counts successful loads; stamps the sidecar read
  bool sidecar_restored_ = false;   // the index came from the cache, which holds it already
  // Set by the recovery restore while its banner waits for an answer.
  std::optional<PendingRecovery> pending_recovery_;
  RecoveryBanner* recovery_banner_ = nullptr;
  // External changes.
  QFileSystemWatcher* file_watcher_ = nullptr;  // child, made on first use
  std::optional<DiskStamp> disk_stamp_;
  // The load's stamp was fresh (DiskStamp::fresh_at): a notification that
  // finds the same stamp may still bring other bytes.
  bool disk_stamp_fresh_ = false;
  // The mapped file shrank on disk, so part of the text reads as zeros:
  // read-only and never saved until the next load.
  bool mapping_lost_ = false;
  BigFileBanner* big_file_banner_ = nullptr;
  ExternalChangeBanner* external_banner_ = nullptr;
  TextView* view_ = nullptr;  // child; the tab's focus proxy
  bool fragment_look_ = false;
  QStackedWidget* pages_ = nullptr;     // page 0 the view
  WebPreviewHost* web_host_ = nullptr;  // not owned; may be null; the preview pages' host
  BackgroundScheduler scheduler_;  // the view's workers run on it
  QTimer* lsp_timer_ = nullptr;
  FindBar* find_bar_ = nullptr;  // hidden at start
  EditController* controller_ = nullptr;  // child, deleted explicitly first

  // Syntax spans and semantic selection (EditorWidgetSyntax.cpp).
  void on_syntax_ready(const SyntaxWorker::Result& result);
  void on_selection_chains_requested(std::uint64_t serial, std::vector<std::uint64_t> offsets, std::size_t max_depth);
  void on_chains_ready(const SyntaxWorker::ChainResult& result);
  // Empty spans, indentation folds, no request counted as sent.
  void clear_syntax_results();
  // The byte range of a windowed request, moving syntax_window_ as needed.
  std::pair<std::uint64_t, std::uint64_t> syntax_window_range(std::uint64_t limit);
  std::unique_ptr<SyntaxHighlighter> highlighter_;  // null when no plug-in handles the language
  std::uint64_t syntax_generation_ = 0;             // of the newest request; older results are dropped
  SyntaxWorker syntax_worker_;
  editor::Document::Subscription syntax_listener_;
  std::optional<SyntaxWindow> syntax_window_;
  std::optional<SyntaxRequestKey> last_syntax_request_;
  // The forced retry of a timed-out result was made under the current key.
  bool syntax_followup_requested_ = false;

  // Language server and breakpoints (EditorWidgetLsp.cpp).
  void push_breakpoints();
  // Moves the breakpoints with what changed between the snapshot seen after
  // the last change and now (an undo or redo), one hunk at a time.
  void remap_breakpoints_through_history();
  LspFilter lsp_filter_;  // empty: every document with a path
  std::vector<EditorDiagnostic> diagnostics_;
  editor::BreakpointSet breakpoints_;
  editor::Document::Subscription breakpoint_listener_;
  // The text as the breakpoints last saw it, and the table version it had:
  // a reset with the same version is an undo or redo.
  editor::PieceTable::Snapshot breakpoint_snapshot_;
  std::uint64_t breakpoint_version_ = 0;

  // Source control and the change peek (EditorWidgetVcs.cpp).
  void on_vcs_finished();
  void on_gutter_diff_hovered(int line, const QRect& row_rect);
  void on_gutter_diff_hover_left();
  void show_hovered_peek();  // the hover timer ran out
  void on_gutter_diff_clicked(int line, const QRect& row_rect);
  void goto_change(bool forward, ChangeNavResult& result);
  // The provider, when there is one and the document has a path and is in
  // the Normal size mode.
  const EditorPluginInfo* vcs_provider_for_document() const;
  // The document's path with "/" separators, as the file system names it
  // (UTF-8 here).
  std::string vcs_path() const;
  editor::Document::Subscription vcs_listener_;
  QTimer* vcs_timer_ = nullptr;                  // child, made on first use
  QFutureWatcher<VcsResult>* vcs_watcher_ = nullptr;  // child, made on first use; the destructor waits for it
  // From the start of a diff job until its finish step ran (the future
  // reads finished a little before the watcher tells).
  bool vcs_job_running_ = false;
  bool vcs_rerun_ = false;
  QString branch_;
  DiffPeekPopover* peek_ = nullptr;              // child, made on first use
  QTimer* peek_hover_timer_ = nullptr;           // child, made on first use
  std::pair<std::int32_t, std::int32_t> peek_hunk_lines_;  // first line, line count
  std::string peek_old_text_;                    // as the buffer holds text
  std::int32_t peek_hunk_kind_ = 1;
  bool peek_open_ = false;
  int hovered_hunk_ = -1;                        // the marker line waiting for the hover timer
  QRect hovered_rect_;

  // --- Recovery capture and restore (EditorWidgetRecovery.cpp) ---
 public:
  // restore_recovery's outcomes. Callers look at is_dirty and
  // recovery_decision_pending afterwards rather than at these.
  static constexpr int kRecoveryApplied = 0;
  static constexpr int kRecoveryFileChanged = 1;  // the banner asks; the file changed since the capture
  static constexpr int kRecoveryNotFitting = 2;   // the banner reports changes that no longer fit
  static constexpr int kRecoveryBaseDeleted = 3;  // the banner asks; the file was deleted
  static constexpr int kRecoveryFileMissing = 4;  // the banner asks; the file was never on disk
  static constexpr int kRecoveryFailed = 5;       // the failed banner; only Discard
  // Hunks carry this much context on each side, bytes.
  static constexpr std::uint64_t kRecoveryContextBytes = 64;
  // A capture with more changed bytes (removed plus inserted) records nothing.
  static constexpr std::uint64_t kRecoveryMaxChangeBytes = 67'108'864;
  // How long restore_recovery waits for the fingerprint of the file on disk, ms.
  static constexpr int kRestoreBaseWaitMs = 2000;
  // wait_for_recovery_base looks at the fingerprint job this often, ms.
  static constexpr int kBasePollMs = 2;

  bool can_recover() const override;
  RecoveryCapture capture_recovery() const override;
  void wait_for_recovery_base(int timeout_ms) override;
  RecoveryCapture capture_recovery_without_base() const override;
  bool recovery_decision_pending() const override;
  // The fingerprint of the file on disk is still being computed.
  bool recovery_base_pending() const { return base_pending_; }
  // Puts a recovery record's changes into the tab: silently when the file on
  // disk is still the one they were made against, else through the recovery
  // banner, which then keeps the tab read-only and dirty until answered.
  // `encoding` forces the file's encoding when it is loaded.
  int restore_recovery(const editor::recovery::Record& record,
                       std::optional<editor::encoding::TextEncoding> encoding);
  // The fingerprint of the file on disk as last loaded or saved; none while
  // it is computed or when the file changed while it was read.
  const std::optional<editor::recovery::Fingerprint>& base_fingerprint() const { return base_fingerprint_; }

 private:
  // Starts the background fingerprint of the file on disk (after every
  // successful load and save); an older job's answer is then dropped.
  void capture_base_fingerprint();
  // A fingerprint job's answer, kept only when the file is still the size
  // and time it was when the job started.
  void take_base(std::optional<editor::recovery::Fingerprint> answer);
  RecoveryCapture capture(bool with_base) const;
  void begin_recovery(PendingRecovery pending);
  void end_recovery(bool discarded);
  int fail_recovery();
  std::optional<std::vector<std::uint64_t>> locate_pending();
  void apply_hunks(const std::vector<editor::patch::Hunk>& hunks, const std::vector<std::uint64_t>& positions,
                   std::optional<editor::EolKind> eol, std::optional<editor::encoding::TextEncoding> encoding);
  void wire_recovery_banner();

  std::optional<editor::recovery::Fingerprint> base_fingerprint_;
  std::uint64_t base_expected_size_ = 0;
  std::uint64_t base_expected_mtime_ = 0;  // Unix-epoch milliseconds, the fingerprint's unit
  QFuture<std::optional<editor::recovery::Fingerprint>> base_future_;
  bool base_pending_ = false;           // a job runs whose answer is still wanted
  std::uint64_t base_generation_ = 0;   // counts jobs; only the newest one's answer is taken
  bool read_only_before_recovery_ = false;
};

}  // namespace kiv_app
