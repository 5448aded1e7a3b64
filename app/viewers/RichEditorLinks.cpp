// Links on the rich-text page: the run of one target around the caret, the
// card shown for it, the dialog that makes or edits one, and breaking them.
#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <vector>

#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/LinkDialog.h"
#include "app/viewers/LinkPopover.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"

namespace kiv_app {

namespace {

// The click that closes the card by landing on the link button comes this
// soon after the card was dismissed, and must not open it again.
constexpr qint64 kReopenGuardMs = 200;

// The target of the character at `position`; empty outside a link.
QString target_at(const QTextDocument* document, int position) {
  // The count includes the closing paragraph mark. For "abc" it is 4, so positions 0 to 2 have a
  // character and 3 gives an empty target.
  if (position < 0 || position >= document->characterCount() - 1) return {};
  QTextCursor probe(const_cast<QTextDocument*>(document));
  probe.setPosition(position);
  // charFormat() reads the character before the cursor, so the cursor has to stand one past the
  // one asked about.
  probe.setPosition(position + 1, QTextCursor::KeepAnchor);
  const QTextCharFormat format = probe.charFormat();
  return format.isAnchor() ? format.anchorHref() : QString();
}

// `format` without anything that makes text a link.
QTextCharFormat without_link(QTextCharFormat format) {
  // Bold, size and face stay. The underline and the colour go, also where the text had them apart
  // from the link.
  format.setAnchor(false);
  format.clearProperty(QTextFormat::AnchorHref);
  format.clearProperty(QTextFormat::AnchorName);
  format.setUnderlineStyle(QTextCharFormat::NoUnderline);
  format.clearForeground();
  return format;
}

}  // namespace

// Returns the whole link around the caret as a selection, or a cursor without one when there is no
// link; callers test hasSelection(). Links are compared by target and not by look, so a half-bold
// link is one run.
QTextCursor RichEditorWidget::find_anchor_run(const QTextCursor& cursor) const {
  const QTextDocument* page = cursor.document();
  int position = cursor.position();
  QString target = target_at(page, position);
  // A caret right behind a link still counts as in it. With a link on characters 5 to 8 and the
  // caret at 9, character 9 is plain, 8 has the target, and the run is 5 to 9. Between two links
  // the later one wins.
  if (target.isEmpty() && position > 0) target = target_at(page, --position);
  if (target.isEmpty()) {
    QTextCursor plain = cursor;
    plain.clearSelection();
    return plain;
  }
  int start = position;
  while (start > 0 && target_at(page, start - 1) == target) --start;
  // This ends at the page's end too, where target_at() gives an empty string and the target is not
  // empty.
  int end = position;
  while (target_at(page, end) == target) ++end;
  QTextCursor run(const_cast<QTextDocument*>(page));
  run.setPosition(start);
  run.setPosition(end, QTextCursor::KeepAnchor);
  return run;
}

void RichEditorWidget::link_action() {
  if (page_in_use()) {
    if (find_anchor_run(paper_->textCursor()).hasSelection()) {
      // An open card closes. A closed one opens unless it was dismissed under 200 ms ago; the
      // timer is not valid before the first dismissal, and then nothing holds the card back.
      if (link_popover_ != nullptr && link_popover_->isVisible())
        link_popover_->close();
      else if (!popover_dismissed_.isValid() || popover_dismissed_.elapsed() >= kReopenGuardMs)
        open_link_popover();
    } else {
      edit_link();
    }
  }
  // Sets the link button back to what the text at the caret says, whatever the click did to it.
  sync_format_state();
}

void RichEditorWidget::open_link_popover() {
  // Made once and then reused, so the signals are connected a single time. The editor is its
  // parent and owns it.
  if (link_popover_ == nullptr) {
    link_popover_ = new LinkPopover(this);
    connect(link_popover_, &LinkPopover::urlEntered, this, &RichEditorWidget::retarget_link);
    connect(link_popover_, &LinkPopover::openRequested, this, &RichEditorWidget::open_link);
    connect(link_popover_, &LinkPopover::copyRequested, this, [](const QString& href) {
      if (!href.isEmpty()) QGuiApplication::clipboard()->setText(href);
    });
    connect(link_popover_, &LinkPopover::breakRequested, this, &RichEditorWidget::remove_link);
    connect(link_popover_, &LinkPopover::dismissed, this, [this] { popover_dismissed_.start(); });
  }
  const QTextCursor run = find_anchor_run(paper_->textCursor());
  link_popover_->set_url(target_at(paper_->document(), run.selectionStart()));
  link_popover_->move(link_button_->mapToGlobal(QPoint(0, link_button_->height() + 4)));
  link_popover_->show();
}

void RichEditorWidget::edit_link() {
  if (!page_in_use()) return;
  const QTextCursor run = find_anchor_run(paper_->textCursor());
  const bool editing = run.hasSelection();
  // An existing link is edited as a whole, even if just part of it is selected. Otherwise the
  // selection becomes the link text, or the link goes in at the bare caret.
  QTextCursor cursor = editing ? run : paper_->textCursor();
  const QString old_text = cursor.selectedText();
  const QString old_target = editing ? target_at(paper_->document(), run.selectionStart()) : QString();
  LinkDialog dialog(old_text, old_target, editing, this);
  if (modal::exec(dialog) != QDialog::Accepted) return;
  const QString target = dialog.href();
  if (target.isEmpty()) return;
  // With no text given, the link shows its own target.
  const QString text = dialog.text().isEmpty() ? target : dialog.text();

  QTextCharFormat link;
  link.setAnchor(true);
  link.setAnchorHref(target);
  link.setForeground(QBrush(ThemeManager::instance().tokens().accent));
  link.setUnderlineStyle(QTextCharFormat::SingleUnderline);
  cursor.beginEditBlock();
  if (editing && text == old_text) {
    // Only the target and the link's look change: the text keeps its
    // other formatting (a bold link stays bold).
    cursor.mergeCharFormat(link);
  } else {
    // Replaces what is selected. A new link comes this way even when the selected text was left
    // unchanged.
    cursor.insertText(text, link);
  }
  cursor.endEditBlock();
  paper_->setTextCursor(cursor);
  // Skipped after a merge: the link is still selected then, and setting the current format would
  // apply to the selection and strip the link just changed.
  if (!(editing && text == old_text)) {
    // Typing after a new link is plain text again.
    paper_->setCurrentCharFormat(without_link(cursor.charFormat()));
  }
  sync_format_state();
}

void RichEditorWidget::retarget_link(const QString& href) {
  if (!page_in_use() || href.isEmpty()) return;
  QTextCursor run = find_anchor_run(paper_->textCursor());
  if (!run.hasSelection()) return;
  QTextCharFormat target;
  // The run is already a link, so merging the target alone keeps its text and look.
  target.setAnchorHref(href);
  run.mergeCharFormat(target);
  sync_format_state();
}

void RichEditorWidget::remove_link() {
  if (!page_in_use()) return;
  QTextCursor range = paper_->textCursor();
  // A selection is taken as it stands and may touch several links; a bare caret stands for the
  // whole link around it.
  if (!range.hasSelection()) range = find_anchor_run(range);
  if (!range.hasSelection()) return;
  const int from = range.selectionStart();
  const int to = range.selectionEnd();
  // The pieces are gathered first and changed afterwards, because changing formats can split or
  // join the fragments being walked. The positions stay right, since no text is added or removed.
  struct Note {
    int start;
    int end;
    QTextCharFormat format;
  };
  std::vector<Note> notes;
  QTextDocument* page = paper_->document();
  for (QTextBlock block = page->findBlock(from); block.isValid() && block.position() < to; block = block.next())
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      // Cuts each piece to the range: with 10 to 20 selected and a link fragment on 15 to 25, just
      // 15 to 20 loses the link.
      const int start = std::max(from, fragment.position());
      const int end = std::min(to, fragment.position() + fragment.length());
      if (start >= end || !fragment.charFormat().isAnchor()) continue;
      notes.push_back({start, end, without_link(fragment.charFormat())});
    }
  if (notes.empty()) return;
  QTextCursor edit(page);
  edit.beginEditBlock();
  for (const Note& note : notes) {
    edit.setPosition(note.start);
    edit.setPosition(note.end, QTextCursor::KeepAnchor);
    // Set and not merged, as a merge cannot take a property such as the target away.
    edit.setCharFormat(note.format);
  }
  edit.endEditBlock();
  sync_format_state();
}

}  // namespace kiv_app
