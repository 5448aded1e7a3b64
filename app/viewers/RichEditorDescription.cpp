// The description pane of the rich-text tab (the book's metadata as raw
// text in place of the page) and the document that find and replace work
// on while it shows or not.
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextDocument>
#include <QToolButton>

#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "plugins/richtext/RichText.h"

namespace kiv_app {

void RichEditorWidget::toggle_description() {
  if (description_shown_) {
    flush_description();
    show_description_page(false);
    paper_->setFocus();
    return;
  }
  const QByteArray metadata = paper_->document()->property(richtext::kPropMetadata).toByteArray();
  {
    // Filling the editor is no edit of the book.
    const QSignalBlocker blocker(description_);
    description_->setPlainText(QString::fromUtf8(metadata));
  }
  show_description_page(true);
  description_->setFocus();
}

void RichEditorWidget::leave_description() {
  if (description_shown_) show_description_page(false);
}

void RichEditorWidget::show_description_page(bool shown) {
  description_shown_ = shown;
  pages_->setCurrentWidget(shown ? static_cast<QWidget*>(description_) : paper_);
  description_toggle_->setChecked(shown);
  description_toggle_->setProperty(kSvgIconProperty,
                                   QString::fromLatin1(shown ? kHideDescriptionIcon : kShowDescriptionIcon));
  description_toggle_->setToolTip(shown ? tr("Back to document") : tr("Edit metadata (description)"));
  retint(description_toggle_);
  for (QWidget* widget : disabled_with_description_) widget->setEnabled(!shown);
}

void RichEditorWidget::flush_description() {
  QTextDocument* page = paper_->document();
  const QByteArray text = description_->toPlainText().toUtf8();
  if (text == page->property(richtext::kPropMetadata).toByteArray()) return;
  page->setProperty(richtext::kPropMetadata, text);
  page->setModified(true);
}

QTextDocument* RichEditorWidget::active_doc() const {
  return description_shown_ ? description_->document() : paper_->document();
}

QTextCursor RichEditorWidget::active_cursor() const {
  return description_shown_ ? description_->textCursor() : paper_->textCursor();
}

void RichEditorWidget::set_active_cursor(const QTextCursor& cursor) {
  if (description_shown_)
    description_->setTextCursor(cursor);
  else
    paper_->setTextCursor(cursor);
}

}  // namespace kiv_app
