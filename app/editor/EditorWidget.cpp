/*
 * Builds an editing tab and tears it down, applies the shared settings to it, and passes editing
 * commands on to the controller or the view. The controller's edited signal first refreshes the
 * view and then reaches report_edit, which announces the new content and, when the unsaved state
 * flips, that flip. View and controller hold the document by raw pointer, so construction binds
 * them in dependency order and destruction unbinds them before the document goes. Text for the
 * language server leaves from a delayed timer, which checks again that the document qualifies.
 */
#include "app/editor/EditorWidget.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QInputMethod>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/editor/EditController.h"
#include "app/find/FindBar.h"
#include "app/io/FsPath.h"
#include "app/settings/EditorSettings.h"
#include "app/view/TextView.h"
#include "app/widgets/BigFileBanner.h"
#include "app/widgets/ExternalChangeBanner.h"
#include "app/widgets/RecoveryBanner.h"

namespace kiv_app {

// The order matters: the controller is built on the document and the view's carets, and the
// settings are applied through the controller, so the view comes first, then the controller, then
// the settings.
EditorWidget::EditorWidget(editor::PluginManager& plugins, WebPreviewHost* web_host, QWidget* parent)
    : DocumentTab(parent),
      plugins_(plugins),
      document_(std::make_unique<editor::Document>()),
      web_host_(web_host),
      scheduler_(nullptr) {
  lsp_timer_ = new QTimer(this);
  // Starting a running single-shot timer begins its interval anew, so restarting it on each edit
  // makes a burst end in one timeout.
  lsp_timer_->setSingleShot(true);
  lsp_timer_->setInterval(kLspSyncDelayMs);
  connect(lsp_timer_, &QTimer::timeout, this, &EditorWidget::on_lsp_timer);

  view_ = new TextView(this);
  setFocusProxy(view_);
  view_->set_scheduler(&scheduler_);

  pages_ = new QStackedWidget(this);
  pages_->addWidget(view_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Banners sit flush on the text; a shown one must not open a gap.
  layout->setSpacing(0);
  layout->addWidget(pages_);
  find_bar_ = new FindBar(this);
  find_bar_->hide();
  layout->addWidget(find_bar_);

  // Each banner goes in at index 0 and so lands above the earlier ones. From top to bottom the
  // column ends up as recovery, external change, large file, pages, find bar.
  big_file_banner_ = new BigFileBanner(this);
  layout->insertWidget(0, big_file_banner_);
  external_banner_ = new ExternalChangeBanner(this);
  layout->insertWidget(0, external_banner_);
  connect_external_banners();

  recovery_banner_ = new RecoveryBanner(this);
  layout->insertWidget(0, recovery_banner_);
  wire_recovery_banner();

  view_->setDocument(document_.get());
  controller_ = new EditController(document_.get(), &view_->carets(), this);
  view_->set_controller(controller_);
  // Slots run in the order they were connected, so the view has caught up with the edit before
  // report_edit tells the rest of the program.
  connect(controller_, &EditController::edited, view_, &TextView::after_edit_refresh);
  connect(controller_, &EditController::edited, this, &EditorWidget::report_edit);
  // Queued, so the scroll runs from the event loop after the current call has unwound, when the
  // view has already been refreshed for the edit.
  connect(controller_, &EditController::view_jumped, view_, &TextView::scroll_to_primary, Qt::QueuedConnection);
  connect(controller_, &EditController::indentChanged, this,
          [this] { view_->set_tab_width(controller_->indent().width); });
  bind_facets();

  connect(&EditorSettings::instance(), &EditorSettings::changed, this, &EditorWidget::apply_editor_settings);
  apply_editor_settings();
  // An unchanged configuration resolves nothing, so no indentChanged says it.
  view_->set_tab_width(controller_->indent().width);

  connect(view_, &TextView::fileDropped, this, &EditorWidget::fileDropped);
  connect(view_, &TextView::caretMoved, this, [this] {
    const LineColumn at = cursor_line_col();
    emit cursorPositionChanged(static_cast<int>(at.line), static_cast<int>(at.column));
  });
  connect(view_, &TextView::viewportScrolled, &scheduler_, &BackgroundScheduler::request_tick);
  // The tab's own handler is connected before the relayed signal, so listeners of indexFinalized
  // run after it.
  connect(view_, &TextView::index_finalized, this, &EditorWidget::on_index_finalized);
  connect(view_, &TextView::index_finalized, this, &EditorWidget::indexFinalized);
  connect(view_->verticalScrollBar(), &QScrollBar::sliderMoved, this, &EditorWidget::scrolledByUser);
  // Setting the scroll bar's value from code emits neither sliderMoved nor actionTriggered, so
  // scrolling done by the program is not reported as the user's.
  connect(view_->verticalScrollBar(), &QScrollBar::actionTriggered, this, &EditorWidget::scrolledByUser);
  connect_find();
  connect_preview();
}

EditorWidget::~EditorWidget() {
  // The web page goes first, while everything its provider may call back
  // into still exists.
  delete markdown_page_;
  markdown_page_ = nullptr;
  // Nothing running may reach the document, the view or this tab any more.
  if (vcs_watcher_ != nullptr) vcs_watcher_->waitForFinished();
  scheduler_.drain_all();
  syntax_worker_.cancel_and_drain();
  // The filter is not asked here: a close is sent for every document with a path, even one whose
  // text lsp_follows would have held back.
  if (!document_->path().empty()) emit lspSync(kLspClosed, to_qstring(document_->path()), QString());
  // The view outlives the members (it is a child widget): it lets go of the
  // controller and the document before they go.
  view_->set_controller(nullptr);
  // Deleting a child takes it off its parent's list, so the base destructor does not delete the
  // controller a second time.
  delete controller_;
  view_->setDocument(nullptr);
}

void EditorWidget::apply_editor_settings() {
  apply_editor_indent_settings();
  const EditorSettings& settings = EditorSettings::instance();
  view_->set_word_wrap(wraps(document_.get()));
  view_->set_wrap_indent_mode(settings.wrapIndentMode());
}

void EditorWidget::apply_editor_indent_settings() {
  const EditorSettings& settings = EditorSettings::instance();
  controller_->apply_indent_config(settings.indentAutoDetect(), settings.indentType(), settings.indentWidth());
}

// The size mode can overrule the user: with word wrap switched on but a soft_wrap limit of 0, the
// answer is still false.
bool EditorWidget::wraps(const editor::Document* document) const {
  if (document == nullptr || fragment_look_) return false;
  return EditorSettings::instance().wordWrapEnabled() && document->limits().soft_wrap != 0;
}

// The filter is asked last, so it sees only non-empty paths of Normal documents.
bool EditorWidget::lsp_follows(const editor::Document& document) const {
  if (document.path().empty() || document.mode() != editor::DocumentMode::Normal) return false;
  return !lsp_filter_ || lsp_filter_(to_qstring(document.path()));
}

// Copies the text twice, once as bytes and once as UTF-16, so the cost grows with the document.
// The explicit length keeps embedded NUL characters; bytes that are not valid UTF-8 come out as
// replacement characters.
QString EditorWidget::whole_text() const {
  const editor::PieceTable& table = document_->table();
  const std::string text = table.substr(0, table.size());
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Path, mode and filter may have changed while the timer ran, so they are checked now. The text is
// also read now, so one message covers all edits made since the last.
void EditorWidget::on_lsp_timer() {
  if (lsp_follows(*document_)) emit lspSync(kLspChanged, to_qstring(document_->path()), whole_text());
}

// A waiting recovery counts as unsaved even when the document itself equals its saved state.
bool EditorWidget::is_dirty() const { return pending_recovery_.has_value() || document_->dirty(); }

bool EditorWidget::is_read_only() const { return controller_->read_only(); }

void EditorWidget::set_read_only(bool read_only) {
  controller_->set_read_only(read_only);
  // An input method asks whether it may compose here.
  if (view_->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

bool EditorWidget::path_empty() const { return document_->path().empty(); }

std::filesystem::path EditorWidget::current_path() const { return document_->path(); }

bool EditorWidget::last_save_cancelled() const { return save_cancelled_; }

void EditorWidget::undo() { controller_->undo(); }

void EditorWidget::redo() { controller_->redo(); }

void EditorWidget::cut() { controller_->cut(); }

void EditorWidget::copy() { controller_->copy(); }

void EditorWidget::paste() { controller_->paste(); }

void EditorWidget::select_all() {
  controller_->select_all();
  // Selecting everything moves no text into or out of view.
  view_->after_user_action(false);
}

void EditorWidget::toggle_fold_at_caret() { view_->toggle_fold_at_caret(); }

void EditorWidget::expand_selection_semantic() { view_->expand_selection_semantic(); }

void EditorWidget::shrink_selection_semantic() { view_->shrink_selection_semantic(); }

void EditorWidget::select_line() { view_->select_line(); }

void EditorWidget::goto_matching_bracket() { view_->goto_matching_bracket(); }

void EditorWidget::prompt_goto_line() { view_->prompt_jump_to_line(); }

void EditorWidget::set_marked_line(int line) { view_->set_marked_line(line); }

int EditorWidget::marked_line() const { return view_->marked_line(); }

void EditorWidget::set_highlighted_matches(std::vector<editor::SearchMatch> matches,
                                           std::optional<std::size_t> current) {
  view_->set_search_matches(std::move(matches), current);
}

editor::encoding::TextEncoding EditorWidget::current_encoding() const { return document_->encoding(); }

editor::EolKind EditorWidget::current_eol() const { return document_->eol(); }

void EditorWidget::set_eol(editor::EolKind eol) {
  const editor::EolKind before = document_->eol();
  document_->set_eol(eol);
  // Comparing what the document holds afterwards, not the argument, keeps a call that changed
  // nothing silent.
  if (document_->eol() != before) report_edit();
}

void EditorWidget::set_encoding(editor::encoding::TextEncoding encoding) {
  const editor::encoding::TextEncoding before = document_->encoding();
  document_->set_encoding(encoding);
  if (document_->encoding() != before) emit contentChanged();
  // Unlike report_edit, this repeats the state even without a flip.
  report_dirty(is_dirty());
}

void EditorWidget::report_dirty(bool dirty) {
  // Stored before the signal goes out, so a slot that leads back into report_edit compares with
  // the new state and does not announce the same flip again.
  reported_dirty_ = dirty;
  emit dirtyChanged(dirty);
}

// For example, the first edit of a saved document finds true against a reported false and sends
// dirtyChanged(true); the second finds both true and sends only contentChanged; undoing back to
// the saved state sends dirtyChanged(false). The state is read after the contentChanged slots have
// run, so it includes anything they did.
void EditorWidget::report_edit() {
  emit contentChanged();
  // Most edits leave the unsaved-changes state as it was; what follows the
  // flag (tab text, window title, session record) hears only of a flip.
  if (is_dirty() != reported_dirty_) report_dirty(!reported_dirty_);
}

bool EditorWidget::can_convert_encoding() const {
  return document_->limits().encoding_conversion != 0 && !document_->raw_bytes();
}

}  // namespace kiv_app
