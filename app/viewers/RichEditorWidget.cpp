/*
 * Builds the tab's widgets, wires their signals and answers the edit commands and link clicks. The
 * constructor stacks the recovery banner, the toolbar, the page or description editor, the
 * progress bar and the find bar, and connects them once they exist. Edits on either editor end up
 * in the page document's modified flag, which together with waiting recovered changes decides
 * whether the tab is dirty. The edit commands choose their editor by description_shown_, and
 * loading_ holds back the change signals while a load fills the page.
 */
#include "app/viewers/RichEditorWidget.h"

#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include "app/find/FindBar.h"
#include "app/help/HelpTarget.h"
#include "app/plugins/RichDocumentBuilder.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/widgets/RecoveryBanner.h"

namespace kiv_app {

namespace {

// The only schemes a link may hand to the desktop: a link of a book could
// otherwise start whatever program is registered for any other scheme.
bool opens_on_desktop(const QUrl& url) {
  const QString scheme = url.scheme();
  for (const char* allowed : {"http", "https", "mailto", "ftp"})
    if (scheme.compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0) return true;
  // A relative link has an empty scheme and ends here, so a reference such as chapter2.html is not
  // opened.
  return false;
}

}  // namespace

RichEditorWidget::RichEditorWidget(richtext::IRichFormatCodec* codec, editor::PluginManager& plugins,
                                   QWidget* parent)
    : DocumentTab(parent), codec_(codec), plugins_(plugins) {
  help::set_context(this, help::kBooksLink);
  // A null codec passes through the cast as null, so recovery_codec_ then keeps its null default.
  if (auto* plugin_codec = dynamic_cast<PluginRichCodec*>(codec_); plugin_codec && plugin_codec->has_recovery())
    recovery_codec_ = plugin_codec;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  recovery_banner_ = new RecoveryBanner(this);
  layout->addWidget(recovery_banner_);
  toolbar_ = new QWidget(this);
  build_toolbar(toolbar_);
  layout->addWidget(toolbar_);

  paper_ = new PaperTextEdit(this);
  // Focus given to the tab goes on to the page, so typing can start there at once.
  setFocusProxy(paper_);
  description_ = new QPlainTextEdit(this);
  description_->setFrameShape(QFrame::NoFrame);
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace, QFont::PreferDefault);
  description_->setFont(mono);
  pages_ = new QStackedWidget(this);
  pages_->addWidget(paper_);
  pages_->addWidget(description_);
  pages_->setCurrentWidget(paper_);
  layout->addWidget(pages_, 1);

  load_indicator_ = new QProgressBar(this);
  load_indicator_->setTextVisible(true);
  load_indicator_->hide();
  layout->addWidget(load_indicator_);
  find_bar_ = new FindBar(this);
  find_bar_->hide();
  layout->addWidget(find_bar_);

  // The wiring comes last because it uses the widgets made above; connect_documents, for one,
  // dereferences both editors.
  connect_documents();
  connect_find();
  wire_recovery_banner();
  setup_zoom();
}

RichEditorWidget::~RichEditorWidget() {
  // The children go after this part of the tab: none of their last signals
  // may reach it.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  pending_.reset();
  base_.clear();
  path_.clear();
  builder_.reset();
  disabled_with_description_.clear();
  tinted_buttons_.clear();
  matches_.clear();
}

void RichEditorWidget::connect_documents() {
  connect(paper_, &PaperTextEdit::linkActivated, this, &RichEditorWidget::open_link);
  connect(paper_, &PaperTextEdit::imageInsertRequested, this,
          [this](const QByteArray& bytes, const QString& mime) { insert_image(bytes, mime, {}); });
  connect(paper_, &PaperTextEdit::cursorPositionChanged, this, [this] {
    sync_paragraph_combo();
    sync_format_state();
  });
  // The pane's text is not part of the page document, so an edit there has to set the flag that
  // is_dirty reads. Text put in while the pane is not shown leaves the flag alone.
  connect(description_, &QPlainTextEdit::textChanged, this, [this] {
    if (description_shown_) paper_->document()->setModified(true);
  });
  // These connections belong to the document the page has now. Giving paper_ another document
  // would leave them on the old one.
  QTextDocument* page = paper_->document();
  // A progressive load reports once, when it ends.
  connect(page, &QTextDocument::contentsChanged, this, [this] {
    if (loading_) return;
    emit wordCountChanged(word_count());
    emit contentChanged();
  });
  connect(page, &QTextDocument::modificationChanged, this, [this] {
    // Sends is_dirty and not the document's own flag, so the tab still reports dirty while
    // recovered changes wait, even if the document is unmodified.
    if (!loading_) emit dirtyChanged(is_dirty());
  });
  // Not held back by loading_, unlike the two above, so the kept word counts also follow the text
  // a load inserts.
  connect(page, &QTextDocument::contentsChange, this, &RichEditorWidget::forget_word_counts);
}

bool RichEditorWidget::is_dirty() const { return pending_.has_value() || paper_->document()->isModified(); }

bool RichEditorWidget::path_empty() const { return path_.empty(); }

std::filesystem::path RichEditorWidget::current_path() const { return path_; }

bool RichEditorWidget::last_save_cancelled() const { return last_save_cancelled_; }

void RichEditorWidget::undo() {
  if (description_shown_)
    description_->undo();
  else
    paper_->undo();
}

void RichEditorWidget::redo() {
  if (description_shown_)
    description_->redo();
  else
    paper_->redo();
}

void RichEditorWidget::cut() {
  if (description_shown_)
    description_->cut();
  else
    paper_->cut();
}

void RichEditorWidget::copy() {
  if (description_shown_)
    description_->copy();
  else
    paper_->copy();
}

void RichEditorWidget::paste() {
  if (description_shown_)
    description_->paste();
  else
    paper_->paste();
}

void RichEditorWidget::select_all() {
  if (description_shown_)
    description_->selectAll();
  else
    paper_->selectAll();
}

void RichEditorWidget::open_link(const QString& href) {
  if (href.isEmpty()) return;
  // Handled before the scheme check, which would refuse a link without a scheme. The name is
  // passed without its mark: #note1 scrolls to note1.
  if (href.startsWith(u'#')) {
    paper_->scrollToAnchor(href.mid(1));
    return;
  }
  const QUrl url(href);
  if (opens_on_desktop(url)) QDesktopServices::openUrl(url);
}

}  // namespace kiv_app
