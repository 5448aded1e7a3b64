// The document tab in which books and other rich documents are edited as
// formatted text: EPUB, FB2 and RTF files read through their plug-ins'
// codecs, and the plain text taken from a PDF. The main window makes one per
// opened rich document and talks to it through the DocumentTab interface,
// load_file, word_count, document, set_extracted_text and restore_recovery.
//
//   auto* tab = new RichEditorWidget(rich_plugin_codec_for(plugins, "epub"), plugins, window);
//   if (!tab->load_file(path)) delete tab;
//
// A book with chapters fills the page progressively: two chapters before
// load_file returns, then four per turn of the event loop, the page
// read-only and a progress bar under it until the last one is in. The book's
// metadata (the description) can be edited as raw text in a pane that takes
// the page's place. Saving goes through the common save path and takes the
// bytes written as the new base, against which a plug-in with a recovery
// channel turns unsaved changes into recovery patches.
//
// One header, one source per concern: construction, the DocumentTab answers
// and links (RichEditorWidget.cpp), loading and the word count
// (RichEditorLoad.cpp), the description pane and the active document
// (RichEditorDescription.cpp), saving (RichEditorSave.cpp), recovery
// (RichEditorRecovery.cpp), find and replace (RichEditorFind.cpp), the
// formatting toolbar (RichEditorToolbar.cpp), its actions and the caret's
// formatting state (RichEditorFormat.cpp), zoom (RichEditorZoom.cpp).
//
// GUI thread only.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextCursor>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/plugins/PluginRichCodec.h"
#include "app/tabs/DocumentTab.h"
#include "app/viewers/DocIcon.h"
#include "app/viewers/ZoomModel.h"
#include "editor/recovery/RecoveryRecord.h"

class QComboBox;
class QFrame;
class QHBoxLayout;
class QTextBlock;
class QTextCharFormat;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class QTextDocument;
class QToolButton;

namespace editor {
class PluginManager;
}

namespace richtext {
class IRichFormatCodec;
}

namespace kiv_app {

class FindBar;
class LinkPopover;
class PaperTextEdit;
class RecoveryBanner;
class RichDocumentBuilder;
class ZoomControl;

class RichEditorWidget : public DocumentTab {
  Q_OBJECT

 public:
  // Recovered changes waiting for the user's answer on the recovery banner.
  struct PendingRecovery {
    QByteArray patch;  // the plug-in's, from the base to the edited document
    QString name;      // the file name the banner shows
  };

  // One find match: character positions in the active document, end
  // exclusive.
  struct Match {
    int start = 0;
    int end = 0;

    friend bool operator==(const Match&, const Match&) = default;
  };

  // The range find keeps to while its in-selection option is on.
  struct SelectionScope {
    bool active = false;
    int start = 0;
    int end = 0;
  };

  // The paragraph styles of the style box, as its items' Qt::UserRole.
  enum class ParaStyle : int { Body = 0, Heading1 = 1, Heading2 = 2, Heading3 = 3, Quote = 4, Code = 5 };

  // Chapters a progressive load inserts before load_file returns, and per
  // turn of the event loop after that.
  static constexpr int kFirstBatchChapters = 2;
  static constexpr int kBatchChapters = 4;
  // The description toggle and its icon, and the separator before it, px.
  static constexpr int kToggleSize = 26;
  static constexpr int kToggleIconSize = 18;
  static constexpr int kSeparatorWidth = 1;
  static constexpr int kSeparatorHeight = 18;
  // The toggle's icons, tinted in the theme's text colour.
  static constexpr char kShowDescriptionIcon[] = ":/wysiwyg/code.svg";
  static constexpr char kHideDescriptionIcon[] = ":/wysiwyg/code-hide.svg";
  // The button property that names a tool button's SVG icon.
  static constexpr char kSvgIconProperty[] = "svgIcon";

  // A tab over `codec` (not owned, may be null: the tab then loads nothing
  // and offers no recovery) that saves through `plugins`.
  RichEditorWidget(richtext::IRichFormatCodec* codec, editor::PluginManager& plugins, QWidget* parent = nullptr);
  // Stops a progressive load for good; emits nothing.
  ~RichEditorWidget() override;

  // --- Loading (RichEditorLoad.cpp) ---

  // Reads the file at `path` into the page through the codec, leaving the
  // description pane first. False, with the path and the base as they were,
  // when the file cannot be read, there is no codec or the codec refuses
  // the bytes. A book with more chapters than the first batch goes on
  // loading after the return (is_loading).
  bool load_file(const std::filesystem::path& path);
  // A progressive load is filling the page.
  bool is_loading() const { return loading_; }
  // Stops a running progressive load; what was inserted stays.
  void cancel_progressive_load();
  // The words of the page: runs of text between runs of white space. Each
  // paragraph's count is kept until the paragraph changes, so a keystroke
  // recounts one paragraph, not the book.
  int word_count() const;
  // The page's document (the one Export to PDF writes).
  QTextDocument* document() const;
  // `text` (a PDF's text layer) as a new, modified document without a path,
  // which only save_as can write.
  void set_extracted_text(const QString& text);

  // --- The DocumentTab answers (RichEditorWidget.cpp, RichEditorSave.cpp,
  // RichEditorRecovery.cpp, RichEditorFind.cpp) ---

  // A recovery codec and a path.
  bool can_recover() const override;
  RecoveryCapture capture_recovery() const override;
  bool recovery_decision_pending() const override;

  // Recovered changes wait on the banner, or the document is modified.
  bool is_dirty() const override;
  bool path_empty() const override;
  std::filesystem::path current_path() const override;
  // write_to the path; false without one.
  bool save() override;
  // write_to `target`, which then becomes the path.
  bool save_as(const std::filesystem::path& target) override;
  // The last save was refused because recovered changes wait on the banner.
  bool last_save_cancelled() const override;
  // Each acts on the description editor while the description pane is
  // shown, else on the page.
  void undo() override;
  void redo() override;
  void cut() override;
  void copy() override;
  void paste() override;
  void select_all() override;
  // The find bar without and with its replace row.
  void show_find() override;
  void show_replace() override;

  // --- Saving (RichEditorSave.cpp) ---

  // Writes the document to `path` through the writer of its extension (the
  // description pane's text first). Refused while recovered changes wait on
  // the banner (statusMessage, last_save_cancelled). On success the file's
  // bytes become the base and the document is unmodified; on failure it
  // stays modified.
  bool write_to(const std::filesystem::path& path);

  // --- The description pane and the active document
  // (RichEditorDescription.cpp) ---

  // Shows the book's metadata as text in place of the page, or writes it
  // back and shows the page again.
  void toggle_description();
  bool description_shown() const { return description_shown_; }
  // The description editor's text into the document's metadata; the
  // document is modified only when the bytes differ.
  void flush_description();
  // The document and cursor find and replace work on: the description
  // editor's while the pane is shown, else the page's.
  QTextDocument* active_doc() const;
  QTextCursor active_cursor() const;
  void set_active_cursor(const QTextCursor& cursor);

  // --- Links (RichEditorWidget.cpp) ---

  // "#name" scrolls to that anchor; a web, mail or FTP address (exactly the
  // schemes http, https, mailto and ftp) opens on the desktop; any other
  // link (a local file, a script, a reference inside the book) does
  // nothing.
  void open_link(const QString& href);

  // --- Link and picture editing (RichEditorLinks.cpp, RichEditorImages.cpp) ---
  // Each does nothing while the description pane shows or the page is
  // read-only (a load running, recovered changes waiting).

  // The run of characters around `cursor` that link to one target, as a
  // selection (a caret just after a link finds it); the cursor without
  // selection outside any link.
  QTextCursor find_anchor_run(const QTextCursor& cursor) const;
  // The link button and Ctrl+K: the card of the link at the caret (closed
  // when it shows, not reopened by the click that just closed it), else
  // the link dialog.
  void link_action();
  void open_link_popover();
  // The link dialog: a new link over the selection, or the link at the
  // caret edited.
  void edit_link();
  // The link at the caret to `href`; an empty one changes nothing.
  void retarget_link(const QString& href);
  // Ctrl+Shift+K: no link left in the selection, or in the link at the
  // caret.
  void remove_link();
  // The picture dialog, and what it inserts.
  void insert_image_dialog();
  // The picture `bytes` hold at the caret, registered under a name the
  // book's format keeps, its bytes kept for the writer, with `caption` as a
  // centred italic paragraph after it when not empty. An undecodable
  // picture changes nothing.
  void insert_image(const QByteArray& bytes, const QString& mime, const QString& caption);
  // One more than the largest number of an inserted picture's name.
  int next_image_index() const;
  // name -> bytes and name -> MIME type into the document properties
  // `data_key` and `mime_key`.
  void stash_image(const char* data_key, const char* mime_key, const QString& name, const QByteArray& bytes,
                   const QString& mime);
  LinkPopover* link_popover() const { return link_popover_; }

  // --- Recovery (RichEditorRecovery.cpp) ---

  // Applies a recovery record at start-up: EditorWidget's restore outcome
  // codes (kRecoveryApplied, kRecoveryFileChanged, kRecoveryNotFitting,
  // kRecoveryBaseDeleted, kRecoveryFailed; never kRecoveryFileMissing).
  // Anything but applied leaves the changes on the banner, the page
  // read-only, until the user answers.
  int restore_recovery(const editor::recovery::Record& record);
  // The patch applied to the base into the page, which is then modified.
  // Failed without a recovery codec; Conflict with `not_fitting` set when
  // some changes no longer fit.
  RecoveryApply apply_into_view(const QByteArray& base, const QByteArray& patch, std::size_t* not_fitting);

  // --- Find and replace (RichEditorFind.cpp) ---

  // Shows the find bar, with the replace row when asked; a selection within
  // one paragraph becomes the needle.
  void open_find_bar(bool with_replace);
  // Takes the in-selection scope from the active selection, when the bar's
  // option is on.
  void rich_update_insel();
  // Finds every match of the bar's needle in the active document and
  // highlights them.
  void rich_refresh_matches();
  // "%1 of %2", "No results", or nothing for an empty needle.
  void rich_update_status();
  // Selects the next match (the previous one for a negative direction).
  void rich_navigate(int direction);
  // Selects the current match, or replaces it when it is selected already.
  void rich_replace_one();
  // Replaces every match in one undo step.
  void rich_replace_all();
  void hide_find_bar();
  const std::vector<Match>& matches() const { return matches_; }
  int current_match() const { return current_match_; }

  // --- Children ---

  PaperTextEdit* paper_view() const { return paper_; }
  QPlainTextEdit* description_editor() const { return description_; }
  FindBar* find_bar() const { return find_bar_; }
  RecoveryBanner* recovery_banner() const { return recovery_banner_; }
  QProgressBar* load_indicator() const { return load_indicator_; }
  QWidget* toolbar() const { return toolbar_; }
  QToolButton* description_toggle() const { return description_toggle_; }

  QComboBox* style_combo() const { return style_combo_; }
  ZoomControl* zoom_control() const { return zoom_control_; }
  ZoomModel* zoom_model() const { return zoom_model_; }

  // --- The toolbar (RichEditorToolbar.cpp) ---

  // The icon of `button` from the theme: a formatting button's glyph (its
  // "docGlyph" property) in the accent colour while checked, else in the
  // dim text colour; any other button the SVG its kSvgIconProperty names,
  // drawn in the theme's text colour (an empty name leaves the icon as it
  // is).
  static void retint(QToolButton* button);
  // retint of every button that follows the theme.
  void apply_icon_theme();
  // The toolbar's style sheet from the theme.
  void apply_toolbar_theme();

  // --- Formatting (RichEditorFormat.cpp) ---

  // `format` merged into the selection (or the caret's word) and into the
  // format typing continues with; nothing while the page is read-only.
  void merge_caret_format(const QTextCharFormat& format);
  // The buttons' checked states from the formatting at the caret, set
  // without running their actions; every icon re-tinted when one changed.
  void sync_format_state();
  // `style` on the caret's paragraph, as one undo step.
  void apply_paragraph_style(ParaStyle style);
  static ParaStyle style_of_block(const QTextBlock& block);
  // The font the style box shows `style` in.
  QFont style_font(ParaStyle style) const;
  // The caret's paragraphs into a bullet or numbered list, or out of a list
  // of that kind, as one undo step.
  void toggle_list(bool numbered);
  // The style box shows the caret paragraph's style (Body for one it does
  // not offer).
  void sync_paragraph_combo();

 signals:
  // The page's content changed outside a progressive load, and once when a
  // progressive load ends.
  void wordCountChanged(int words);
  // A save was refused; the window shows the text.
  void statusMessage(const QString& text);
  // The user discarded the recovered changes on the banner.
  void recoveryDiscarded();

 private:
  friend class RichEditorWidgetTest;
  friend class RichEditorRecoveryTest;

  // Fills the toolbar container (construction, RichEditorToolbar.cpp).
  void build_toolbar(QWidget* bar);
  void build_style_combo(QWidget* bar, QHBoxLayout* row);
  static void add_tool_sep(QWidget* bar, QHBoxLayout* row);
  void build_text_toggles(QWidget* bar, QHBoxLayout* row, bool with_underline);
  void build_list_toggles(QWidget* bar, QHBoxLayout* row);
  void build_alignment_group(QWidget* bar, QHBoxLayout* row);
  void build_link_image(QWidget* bar, QHBoxLayout* row);
  // One formatting button: `glyph` as its icon, `name` and `role` as its
  // object name and "role" property; in the disable and re-tint lists.
  QToolButton* add_tool_btn(QWidget* parent, QHBoxLayout* row, DocGlyph glyph, const QString& tooltip,
                            bool checkable, const QString& name, const QString& role,
                            std::function<void()> action);
  // The click actions of the character and paragraph buttons
  // (RichEditorFormat.cpp).
  void toggle_bold();
  void toggle_italic();
  void toggle_underline();
  void toggle_strike();
  void align(Qt::Alignment alignment);
  // Whether formatting may change the page: not while it is read-only (a
  // load running, recovered changes waiting).
  bool page_editable() const;
  // page_editable, and the page rather than the description pane shown.
  bool page_in_use() const;

  // The zoom model bound to the control and the page, and the zoom
  // shortcuts (construction, RichEditorZoom.cpp).
  void setup_zoom();
  void on_zoom_changed(int percent, FitMode fit);
  // The model's fit percentage measured on the page for `mode`.
  void recompute_fit(FitMode mode);
  // The page's and the description editor's signals (construction).
  void connect_documents();
  // The find bar's signals (construction).
  void connect_find();
  // The banner's buttons (construction).
  void wire_recovery_banner();
  // Inserts up to `count` more chapters; the inserts leave the modified
  // flag as it was. True while chapters remain.
  bool insert_batch(int count);
  // The next batch, on the next turn of the event loop, for the load of
  // the current generation.
  void schedule_next_batch();
  void load_next_batch(int generation);
  // Lays the page out again after inserted content; the first time the
  // caret goes to the start.
  void refresh_after_batch(bool first);
  void finalize_progressive_load();
  // The page's read-only state as a load found it, unless recovered
  // changes keep it read-only; they then restore it when they end.
  void restore_read_only_after_load();
  void show_load_indicator(int total);
  void update_load_indicator(int done);
  void hide_load_indicator();
  // A change of the page from `position` on, `added` characters long now:
  // the word counts of the paragraphs it touches are counted again.
  void forget_word_counts(int position, int removed, int added);
  // The base and its fingerprint from `bytes`, the file at `path` as last
  // read or written; none without a recovery codec or for no bytes.
  void take_base(const std::filesystem::path& path, const QByteArray& bytes);
  // The description toggle and its separator show exactly while the
  // document has metadata.
  void sync_description_toggle();
  // Back to the page without writing the pane's text (a new load).
  void leave_description();
  // The pane shown or not: the page, the toggle's look, the disabled widgets.
  void show_description_page(bool shown);

  // Recovered changes held back behind the banner: the page read-only, the
  // toolbar disabled.
  void begin_recovery(PendingRecovery pending);
  // Releases held changes; with `discarded`, recoveryDiscarded.
  void end_recovery(bool discarded);
  // The failure text, changes held (the tab stays read-only until Discard);
  // kRecoveryFailed.
  int fail_recovery();
  // A patch that did not apply, held with its banner text; the outcome.
  int hold_unapplied(RecoveryApply result, std::size_t not_fitting, PendingRecovery pending);
  void on_apply_requested();

  // The editor find and replace work in.
  QWidget* active_editor() const;
  // Selects the current match in the active editor.
  void select_current_match();
  // The match's text given the preserve-case option.
  QString replacement_for(const QString& matched) const;
  // Clears the match highlights of both editors.
  void clear_highlights();

  // --- Members ---

  richtext::IRichFormatCodec* codec_;  // not owned; the codec cache keeps it for the run
  editor::PluginManager& plugins_;
  QStackedWidget* pages_;  // the page at index 0, the description editor at 1
  PaperTextEdit* paper_;
  QPlainTextEdit* description_;
  FindBar* find_bar_;
  std::vector<Match> matches_;  // in document order
  int current_match_ = -1;      // into matches_, -1 for none
  // Set while a replacement edits the document, so that the change
  // notifications do not rebuild the match list halfway.
  bool replacing_ = false;
  SelectionScope scope_;
  // The formatting toolbar's controls; null while the toolbar holds none.
  QComboBox* style_combo_ = nullptr;
  ZoomControl* zoom_control_ = nullptr;
  ZoomModel* zoom_model_ = nullptr;
  QToolButton* bold_button_ = nullptr;
  QToolButton* italic_button_ = nullptr;
  QToolButton* underline_button_ = nullptr;
  QToolButton* strike_button_ = nullptr;
  QToolButton* bullet_list_button_ = nullptr;
  QToolButton* numbered_list_button_ = nullptr;
  QToolButton* align_left_button_ = nullptr;
  QToolButton* align_center_button_ = nullptr;
  QToolButton* align_right_button_ = nullptr;
  QToolButton* justify_button_ = nullptr;
  QToolButton* link_button_ = nullptr;
  QToolButton* image_button_ = nullptr;
  LinkPopover* link_popover_ = nullptr;  // made on first use
  QElapsedTimer popover_dismissed_;      // invalid until the popover was dismissed once
  QWidget* toolbar_;
  QToolButton* description_toggle_;
  QFrame* description_separator_;
  QList<QWidget*> disabled_with_description_;  // disabled while the description pane shows
  QList<QToolButton*> tinted_buttons_;         // re-tinted on state and theme changes
  bool description_shown_ = false;
  // The progressive load: the builder (null when none runs), its progress
  // bar, whether it runs, the page's read-only state it found, and the
  // generation its batches carry (raised by every cancellation).
  std::unique_ptr<RichDocumentBuilder> builder_;
  QProgressBar* load_indicator_;
  bool loading_ = false;
  bool read_only_before_load_ = false;
  int load_generation_ = 0;
  std::filesystem::path path_;  // empty for a document never saved
  PluginRichCodec* recovery_codec_ = nullptr;  // the codec, when it has a recovery channel
  // The file's bytes as last read or written, with their fingerprint when
  // the file's time could be read; empty without a recovery codec.
  QByteArray base_;
  std::optional<editor::recovery::Fingerprint> base_fingerprint_;
  std::optional<PendingRecovery> pending_;
  RecoveryBanner* recovery_banner_;
  bool read_only_before_recovery_ = false;
  bool last_save_cancelled_ = false;
};

}  // namespace kiv_app
