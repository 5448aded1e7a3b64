// Loading a file into the rich-text tab, the progressive batches of a book
// with chapters and their progress bar, the base snapshot, the word count
// and the text of a PDF.
#include <QCoreApplication>
#include <QFile>
#include <QProgressBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QFrame>

#include <system_error>

#include "app/io/FsPath.h"
#include "app/plugins/RichDocumentBuilder.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "editor/util/Fnv1a.h"
#include "editor/util/UnixTime.h"
#include "plugins/richtext/RichText.h"

namespace kiv_app {

namespace {

// A paragraph whose words are not counted yet.
constexpr int kUncounted = -1;

// The words of one paragraph's text: runs of characters between white
// space, white space being what the pattern \s matches in the document's
// plain text (tab, line feed, vertical tab, form feed, carriage return and
// space; the plain text turns a no-break space into a space and a line
// break into a line feed). One pass; a regular expression split of a
// whole book takes seconds.
int words_in(const QString& text) {
  const auto is_space = [](char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == QChar::Nbsp || c == QChar::LineSeparator;
  };
  int words = 0;
  bool in_word = false;
  for (const QChar c : text) {
    const bool space = is_space(c.unicode());
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

}  // namespace

bool RichEditorWidget::load_file(const std::filesystem::path& path) {
  QFile file(to_qstring(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  file.close();

  leave_description();
  if (codec_ == nullptr) return false;
  cancel_progressive_load();

  QTextDocument* page = paper_->document();
  builder_ = codec_->begin_read(bytes, *page);
  if (builder_) {
    builder_->begin();
    bool remaining = false;
    if (builder_->chapter_count() > 0) {
      page->setUndoRedoEnabled(false);
      remaining = insert_batch(kFirstBatchChapters);
    }
    refresh_after_batch(true);
    if (remaining) {
      loading_ = true;
      read_only_before_load_ = paper_->isReadOnly();
      paper_->setReadOnly(true);
      show_load_indicator(static_cast<int>(builder_->chapter_count()));
      update_load_indicator(static_cast<int>(builder_->chapters_inserted()));
      schedule_next_batch();
    } else {
      builder_->finish();
      builder_.reset();
      page->setUndoRedoEnabled(true);
      page->clearUndoRedoStacks();
      page->setModified(false);
    }
  } else {
    if (!codec_->read(bytes, *page)) return false;
    page->setModified(false);
    page->clearUndoRedoStacks();
    refresh_after_batch(true);
  }

  sync_description_toggle();
  path_ = path;
  take_base(path, bytes);
  emit pathChanged();
  emit dirtyChanged(false);
  return true;
}

bool RichEditorWidget::insert_batch(int count) {
  // Chapters coming in are no edit; an edit made meanwhile (the
  // description pane stays usable) keeps the flag it set.
  QTextDocument* page = paper_->document();
  const bool modified = page->isModified();
  const bool remaining = builder_->assemble_batch(count);
  page->setModified(modified);
  return remaining;
}

void RichEditorWidget::schedule_next_batch() {
  QTimer::singleShot(0, this, [this, generation = load_generation_] { load_next_batch(generation); });
}

void RichEditorWidget::load_next_batch(int generation) {
  if (generation != load_generation_ || !builder_) return;
  const bool remaining = insert_batch(kBatchChapters);
  update_load_indicator(static_cast<int>(builder_->chapters_inserted()));
  if (remaining)
    schedule_next_batch();
  else
    finalize_progressive_load();
}

void RichEditorWidget::refresh_after_batch(bool first) {
  paper_->relayout_paper();
  paper_->constrain_images();
  if (!first) return;
  QTextCursor start(paper_->document());
  paper_->setTextCursor(start);
  paper_->ensureCursorVisible();
}

void RichEditorWidget::finalize_progressive_load() {
  paper_->constrain_images();
  // The batches kept the modified flag as they found it: set only by an
  // edit of the description made while the book loaded.
  QTextDocument* page = paper_->document();
  const bool edited = page->isModified();
  builder_->finish();
  builder_.reset();
  loading_ = false;
  restore_read_only_after_load();
  page->setUndoRedoEnabled(true);
  page->clearUndoRedoStacks();
  page->setModified(edited);
  hide_load_indicator();
  emit wordCountChanged(word_count());
  emit dirtyChanged(is_dirty());
}

void RichEditorWidget::cancel_progressive_load() {
  ++load_generation_;
  builder_.reset();
  if (!loading_) return;
  loading_ = false;
  restore_read_only_after_load();
  QTextDocument* page = paper_->document();
  page->setUndoRedoEnabled(true);
  page->clearUndoRedoStacks();
  hide_load_indicator();
}

void RichEditorWidget::restore_read_only_after_load() {
  if (pending_)
    read_only_before_recovery_ = read_only_before_load_;
  else
    paper_->setReadOnly(read_only_before_load_);
}

void RichEditorWidget::show_load_indicator(int total) {
  if (load_indicator_ == nullptr) return;
  load_indicator_->setRange(0, total);
  load_indicator_->setValue(0);
  load_indicator_->setFormat(tr("Loading book… %v / %m"));
  load_indicator_->show();
}

void RichEditorWidget::update_load_indicator(int done) {
  if (load_indicator_ != nullptr) load_indicator_->setValue(done);
}

void RichEditorWidget::hide_load_indicator() {
  if (load_indicator_ != nullptr) load_indicator_->hide();
}

void RichEditorWidget::take_base(const std::filesystem::path& path, const QByteArray& bytes) {
  base_.clear();
  base_fingerprint_.reset();
  if (recovery_codec_ == nullptr || bytes.isEmpty()) return;
  base_ = bytes;
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return;
  // As editor::recovery::fingerprint_of counts them, so that the two compare.
  base_fingerprint_ = editor::recovery::Fingerprint{
      static_cast<std::uint64_t>(bytes.size()), static_cast<std::uint64_t>(editor::to_unix_ns(time) / 1'000'000),
      editor::fnv1a64(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))};
}

int RichEditorWidget::word_count() const {
  // A paragraph keeps its count in its user state until it changes;
  // words never run across paragraphs.
  int words = 0;
  for (QTextBlock block = paper_->document()->begin(); block.isValid(); block = block.next()) {
    if (block.userState() == kUncounted) block.setUserState(words_in(block.text()));
    words += block.userState();
  }
  return words;
}

void RichEditorWidget::forget_word_counts(int position, int, int added) {
  QTextDocument* page = paper_->document();
  for (QTextBlock block = page->findBlock(position); block.isValid() && block.position() <= position + added;
       block = block.next())
    block.setUserState(kUncounted);
}

QTextDocument* RichEditorWidget::document() const { return paper_->document(); }

void RichEditorWidget::set_extracted_text(const QString& text) {
  QTextDocument* page = paper_->document();
  page->setPlainText(text);
  paper_->relayout_paper();
  page->setModified(true);
  paper_->setTextCursor(QTextCursor(page));
  description_toggle_->hide();
  description_separator_->hide();
  emit dirtyChanged(true);
}

void RichEditorWidget::sync_description_toggle() {
  const bool has_metadata = paper_->document()->property(richtext::kPropMetadata).isValid();
  description_toggle_->setVisible(has_metadata);
  description_separator_->setVisible(has_metadata);
}

}  // namespace kiv_app
