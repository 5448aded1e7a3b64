/*
 * Swaps the tab's source view for a rendered page of the same document and keeps that page up to
 * date. toggle_preview picks the page by the document's language, shows it and starts listening to
 * the document; a change of text then queues one render, which ends in render_preview_now. Edits
 * made in the page travel the other way, through on_preview_edit_event into apply_preview_edit,
 * which writes them to the document. The preview_* flags tie these paths together, and
 * reset_preview_to_source clears them when the source view comes back.
 */
#include <QFont>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

#include "app/editor/BlockEdit.h"
#include "app/editor/EditController.h"
#include "app/editor/EditorWidget.h"
#include "app/find/FindBar.h"
#include "app/io/FsPath.h"
#include "app/plugins/MarkdownPreview.h"
#include "app/plugins/WebPreviewHost.h"
#include "app/settings/FontManager.h"
#include "app/theme/ThemeManager.h"
#include "app/view/TextView.h"
#include "plugins/webapi/IMarkdownPreviewProvider.h"
#include "plugins/webapi/IPageglanceProvider.h"

namespace kiv_app {

// The built-in Markdown page is made here, so it is there as a fallback from the start; the
// provider's pages are made on first use. pages_ must exist before this runs.
void EditorWidget::connect_preview() {
  markdown_preview_ = new MarkdownPreview(this);
  pages_->addWidget(markdown_preview_);
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &EditorWidget::on_preview_look_changed);
  connect(&FontManager::instance(), &FontManager::fontsChanged, this, &EditorWidget::on_preview_look_changed);
}

// QFont::pointSize gives -1 for a font sized in pixels, so a size below 1 takes the fallback,
// while 12 stays 12.
int EditorWidget::preview_point_size(const QFont& font) {
  const int size = font.pointSize();
  return size < 1 ? kFallbackPreviewPointSize : size;
}

int EditorWidget::preview_font_size() const { return preview_point_size(FontManager::instance().editorFont()); }

// Null without a web host; Markdown then goes to the built-in page.
IMarkdownPreviewProvider* EditorWidget::markdown_provider() const {
  return web_host_ == nullptr ? nullptr : web_host_->markdown_provider();
}

IPageglanceProvider* EditorWidget::html_provider() const {
  return web_host_ == nullptr ? nullptr : web_host_->html_provider();
}

bool EditorWidget::is_markdown() const {
  const std::string& language = document_->language();
  return language == "markdown" || language == "md";
}

bool EditorWidget::is_html() const {
  const std::string& language = document_->language();
  return language == "htm" || language == "html" || language == "xhtml";
}

// The page is created and rendered before any state changes, so a null page leaves the tab in the
// source view with preview_active_ still false.
void EditorWidget::toggle_preview() {
  if (preview_active_) {
    reset_preview_to_source();
    view_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (!is_markdown() && !is_html()) return;
  QWidget* page = is_html() ? pageglance_page() : markdown_preview_page();
  if (page == nullptr) return;
  if (!find_bar_->isHidden()) hide_find_bar();
  pages_->setCurrentWidget(page);
  preview_active_ = true;
  // A burst of edits renders once, on the next turn of the event loop.
  preview_listener_ = document_->add_listener([this](const editor::Document::Change& change) {
    // A change of encoding alone does not change the text shown.
    if (change.kind == editor::Document::Change::Kind::EncodingChanged) return;
    // The page already shows an edit it made itself. A queued render reads the text when it runs,
    // so three changes in one turn need only one.
    if (preview_applying_edit_ || preview_render_queued_) return;
    preview_render_queued_ = true;
    QTimer::singleShot(0, this, [this] {
      // Cleared before the render, so that the next change can queue another. If the preview was
      // closed meanwhile, render_preview_now returns at once.
      preview_render_queued_ = false;
      render_preview_now();
    });
  });
  emit previewModeChanged(true);
}

// Does nothing when the source is already shown, so it can be called at any time. The listener
// goes first, and the message must be sent before preview_editing_ is cleared.
void EditorWidget::reset_preview_to_source() {
  if (!preview_active_) return;
  preview_listener_.reset();
  if (preview_editing_) emit statusMessage(tr("Preview edit discarded: left preview with a block editor open."));
  preview_editing_ = false;
  preview_render_deferred_ = false;
  preview_render_queued_ = false;
  pages_->setCurrentWidget(view_);
  preview_active_ = false;
  emit previewModeChanged(false);
}

// Returns a page that already shows the current text. The provider's page is created once and
// kept; if there is no provider, or it creates no page, the built-in one is rendered instead, and
// the next call tries the provider again.
QWidget* EditorWidget::markdown_preview_page() {
  const QString text = whole_text();
  if (IMarkdownPreviewProvider* provider = markdown_provider()) {
    if (markdown_page_ == nullptr) {
      markdown_page_ = provider->create_preview(this);
      if (markdown_page_ != nullptr) {
        pages_->addWidget(markdown_page_);
        // The provider keeps the handler, so it holds the tab weakly: an event that comes after
        // the tab is destroyed is dropped.
        QPointer<EditorWidget> tab(this);
        provider->set_edit_handler(markdown_page_, [tab](const PreviewEditEvent& event) {
          if (tab) tab->on_preview_edit_event(event);
        });
      }
    }
    if (markdown_page_ != nullptr) {
      provider->render_markdown(markdown_page_, text, preview_font_size());
      return markdown_page_;
    }
  }
  markdown_preview_->setFont(FontManager::instance().editorFont());
  markdown_preview_->render_markdown(text);
  return markdown_preview_;
}

// HTML has no built-in page to fall back on: without a provider, a page or a successful render the
// user gets a message and the caller gets null.
QWidget* EditorWidget::pageglance_page() {
  if (IPageglanceProvider* provider = html_provider(); provider != nullptr && html_page_ == nullptr) {
    html_page_ = provider->create_preview(this);
    if (html_page_ != nullptr) pages_->addWidget(html_page_);
  }
  if (html_page_ != nullptr && render_html_now()) return html_page_;
  emit statusMessage(tr("HTML preview needs the system web engine, which is not available."));
  return nullptr;
}

// Hands over the document's own bytes, unsaved edits included, with its path. QByteArray copies
// them, so the local string may go away afterwards.
bool EditorWidget::render_html_now() {
  IPageglanceProvider* provider = html_provider();
  if (provider == nullptr || html_page_ == nullptr) return false;
  const editor::PieceTable& table = document_->table();
  const std::string bytes = table.substr(0, table.size());
  return provider->render_html(html_page_, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                               to_qstring(document_->path()));
}

// A render replaces what the page shows, so an open block editor ends with it and a deferred
// render is settled by it. Both flags are therefore cleared first.
void EditorWidget::render_preview_now() {
  if (!preview_active_) return;
  preview_editing_ = false;
  preview_render_deferred_ = false;
  emit previewModeChanged(true);
  if (is_html()) {
    render_html_now();
    return;
  }
  IMarkdownPreviewProvider* provider = markdown_provider();
  // The page on screen decides: a preview opened on the built-in page goes on being refreshed
  // there, even if a provider could now be had.
  if (markdown_page_ != nullptr && pages_->currentWidget() == markdown_page_ && provider != nullptr) {
    provider->render_markdown(markdown_page_, whole_text(), preview_font_size());
    return;
  }
  markdown_preview_->setFont(FontManager::instance().editorFont());
  markdown_preview_->render_markdown(whole_text());
}

// HTML is skipped because its render takes no font from the settings. With a block editor open the
// render waits for the End event, as it would throw the user's typing away.
void EditorWidget::on_preview_look_changed() {
  if (!preview_active_ || is_html()) return;
  if (preview_editing_)
    preview_render_deferred_ = true;
  else
    render_preview_now();
}

void EditorWidget::on_preview_edit_event(const PreviewEditEvent& event) {
  switch (event.kind) {
    case PreviewEditEvent::Begin:
      preview_editing_ = true;
      emit previewModeChanged(true);
      return;
    case PreviewEditEvent::End:
      preview_editing_ = false;
      if (preview_render_deferred_) {
        // Cleared before the render; a render that was not deferred is not made up for here.
        preview_render_deferred_ = false;
        render_preview_now();
      }
      emit previewModeChanged(true);
      return;
    case PreviewEditEvent::Edit:
      apply_preview_edit(event.line_start, event.line_end, event.text);
      return;
  }
}

// Replaces the lines from first_line to end_line with text from the page. Each refusal after the
// first check tells the user why and renders again, and the document is left untouched.
void EditorWidget::apply_preview_edit(int first_line, int end_line, const QString& text) {
  if (controller_ == nullptr || !preview_active_ || !is_markdown()) return;
  const auto refuse = [this](const QString& message) {
    emit statusMessage(message);
    // The page shows the edit it made; it must show the document again.
    render_preview_now();
  };
  if (first_line < 0 || end_line < 0) return refuse(tr("Preview edit ignored: bad line range."));
  if (is_read_only()) return refuse(tr("Preview edit ignored: the document is read-only."));
  const editor::PieceTable& table = document_->table();
  // Until indexing ends, the page's line numbers cannot be matched to the table with certainty.
  if (table.progressive()) return refuse(tr("Preview edit ignored: still indexing this file. Try again shortly."));
  // The page's text is given the document's own line breaks first. No result means that the range
  // no longer fits the document.
  const std::optional<BlockEdit> edit = block_edit(table, first_line, end_line,
                                                   controller_->with_document_breaks(text.toStdString()),
                                                   controller_->document_line_break());
  if (!edit) return refuse(tr("Preview edit ignored: stale block range."));
  // Raised for this one call, so that the change listener does not render over the page that made
  // the edit.
  preview_applying_edit_ = true;
  controller_->replace_primary(edit->start, edit->end, QString::fromStdString(edit->replacement));
  preview_applying_edit_ = false;
}

// False means that no export was started and `done` will not be called; after true, the provider
// reports the end through the callback.
bool EditorWidget::export_preview_pdf(const QString& path, std::function<void(bool)> done) {
  IMarkdownPreviewProvider* provider = markdown_provider();
  if (provider == nullptr || markdown_page_ == nullptr) return false;
  preview_editing_ = false;
  preview_render_deferred_ = false;
  if (!provider->supports_pdf_export()) return false;
  const QString text = whole_text();
  const int size = preview_font_size();
  // The tab may close before the export ends: then nothing is rendered.
  QPointer<QWidget> page(markdown_page_);
  provider->export_pdf(markdown_page_, text, path, size,
                       [provider, page, text, size, done = std::move(done)](bool ok) {
                         // The page is rendered again with the text and size handed to the export.
                         // `done` is called even when the page is gone.
                         if (page) provider->render_markdown(page, text, size);
                         done(ok);
                       });
  return true;
}

}  // namespace kiv_app
