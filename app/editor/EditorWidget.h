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
// occurrences (EditorWidgetFindMove.cpp).
//
// GUI thread only. Background work (layout, row counts, the line index, the
// sidecar's reading and writing) gets copies or shared immutable data and
// comes back queued, stamped with the load epoch it was asked for; stale
// answers are dropped.
#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/LineColumn.h"
#include "app/layout/BackgroundScheduler.h"
#include "app/tabs/DocumentTab.h"
#include "editor/document/Document.h"
#include "editor/encoding/Encoder.h"
#include "editor/encoding/LineEndings.h"
#include "editor/encoding/TextEncoding.h"
#include "editor/find/SearchOptions.h"
#include "editor/recovery/LineIndexSidecar.h"
#include "editor/recovery/TextPatch.h"
#include "editor/text/BufferLineIndex.h"
#include "editor/text/LineNumber.h"

class QFileSystemWatcher;
class QFont;
class QHideEvent;
class QStackedWidget;
class QTimer;

namespace editor {
class PluginManager;
}

namespace kiv_app {

class BigFileBanner;
class EditController;
class ExternalChangeBanner;
class FindBar;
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

  // The file as last loaded or saved.
  struct DiskStamp {
    std::int64_t size = 0;      // bytes
    std::int64_t mtime_ms = 0;  // modification time, Unix-epoch milliseconds

    friend bool operator==(const DiskStamp&, const DiskStamp&) = default;
  };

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

  // save_as(current path); false without a path (the caller asks for one),
  // leaving last_save_cancelled as it was.
  bool save() override;
  // Writes the document to `target` in its encoding and line ending; the
  // target becomes its path. False when the user cancelled or was turned
  // away (last_save_cancelled) or when writing failed.
  bool save_as(const std::filesystem::path& target) override;
  bool last_save_cancelled() const override;
  // The "Cannot Save" question about a character the encoding cannot
  // write: kSaveAsUtf8, kGoToCharacter or kCancelSave.
  int ask_unmappable(const editor::encoding::Unmappable& unmappable);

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
  // An undoable step; nothing else.
  void set_eol(editor::EolKind eol);
  // Then dirtyChanged(is_dirty()).
  void set_encoding(editor::encoding::TextEncoding encoding);
  // Refuses or allows edits. A load sets it for a document the core holds
  // read-only (a mapped file's raw bytes in a code page).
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

  // Records the size and modification time of the file at the current
  // path; none without a path or a readable file.
  void capture_disk_stamp();
  // Watches the current path, and only it, while watching is enabled.
  void arm_file_watcher();
  // A change notification; `path` is not used, the tab looks at its own.
  void on_file_changed(const QString& path);
  bool external_change_pending() const;
  // Shows or clears the large-file banner for the document's size mode.
  void refresh_big_file_banner();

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
  // Null until watching was first armed.
  const QFileSystemWatcher* file_watcher() const { return file_watcher_; }

  // --- Find, replace and occurrence highlighting (EditorWidgetFind.cpp) ---

  // Lines searched above and below the visible ones by a view-scoped search
  // and by the word occurrences.
  static constexpr editor::LineNumber kScanMarginLines = 200;
  // find_near's windows: the first, the largest (each empty one doubles the
  // next) and the bytes after which no new window starts.
  static constexpr std::uint64_t kNearFirstWindowBytes = 65'536;
  static constexpr std::uint64_t kNearMaxWindowBytes = 1'048'576;
  static constexpr std::uint64_t kNearBudgetBytes = 8'388'608;
  // Smallest chunk of the next and previous word-occurrence steps.
  static constexpr std::uint64_t kMinOccurrenceChunkBytes = 4'096;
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
  // (navigate_big_literal) in larger documents.
  void handle_find_requested(int direction);
  // A first call selects the current match, a second one (the current match
  // selected) replaces it. The needle and the flags come from the bar.
  void handle_replace_requested(const QString& needle, const QString& replacement, bool case_sensitive,
                                bool whole_word);
  // Every match of the whole document (or of the in-selection range) is
  // replaced, in one undo step, whatever the match list holds.
  void handle_replace_all(const QString& needle, const QString& replacement, bool case_sensitive,
                          bool whole_word);
  // Searches now: the in-selection range, the whole document (forced by
  // `whole_document`, a regular expression or the Normal mode; at most the
  // mode's hit limit) or the lines around the view. Nothing while the bar
  // is hidden.
  void perform_search(bool whole_document);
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
  // side: (start, end).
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
  // next_word_occurrence (`forward`) and prev_word_occurrence.
  void step_word_occurrence(bool forward);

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
  // The selection captured by find-in-selection, [insel_start_, insel_end_),
  // kept on its text across edits; never empty while active.
  bool insel_active_ = false;
  std::uint64_t insel_start_ = 0;
  std::uint64_t insel_end_ = 0;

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

 private:
  // The settings that follow EditorSettings::changed: indentation, soft
  // wrap and its indent mode.
  void apply_editor_settings();
  // Soft wrap for `document`: off for a fragment or a null document, else
  // the setting where the size mode allows it.
  bool wraps(const editor::Document* document) const;
  // The language server hears of `document`'s text: it has a path and is
  // in the Normal size mode (a larger text is never copied whole for it).
  static bool lsp_follows(const editor::Document& document);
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

  // Line-index sidecar (EditorWidgetSidecar.cpp): the key of a document
  // just loaded by the core (all zero when no sidecar applies), the
  // background read of a matching sidecar and its answer for load `epoch`,
  // and the background store once the index is complete.
  static editor::SidecarKey sidecar_key_for(const QString& path, const editor::Document& loaded);
  void request_sidecar_index(const QString& path);
  void on_sidecar_index(std::uint64_t epoch, std::optional<editor::BufferLineIndex> index);
  void store_sidecar_if_clean();

  bool save_cancelled_ = false;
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
  // The mapped file shrank on disk, so part of the text reads as zeros:
  // read-only and never saved until the next load.
  bool mapping_lost_ = false;
  BigFileBanner* big_file_banner_ = nullptr;
  ExternalChangeBanner* external_banner_ = nullptr;
  TextView* view_ = nullptr;  // child; the tab's focus proxy
  bool fragment_look_ = false;
  QStackedWidget* pages_ = nullptr;     // page 0 the view
  WebPreviewHost* web_host_ = nullptr;  // not owned; may be null; the preview pages' host
  // Edits are refused (the status bar shows "read-only").
  bool read_only_ = false;
  BackgroundScheduler scheduler_;  // the view's workers run on it
  QTimer* lsp_timer_ = nullptr;
  FindBar* find_bar_ = nullptr;  // hidden at start
  EditController* controller_ = nullptr;  // child, deleted explicitly first
};

}  // namespace kiv_app
