// Find and replace in the rich-text tab: the editor's find bar over the
// active document (the description editor's while its pane shows, else the
// page's), matches kept as character ranges and shown as highlights, and
// replacements made through text cursors so that the formatting around
// each match stays.
#include <QBrush>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <optional>
#include <string>

#include "app/find/CasePattern.h"
#include "app/find/FindBar.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"

namespace kiv_app {

// Wires the bar to the search; the bar, the page and the description editor must exist by now.
void RichEditorWidget::connect_find() {
  connect(find_bar_, &FindBar::needleChanged, this, &RichEditorWidget::rich_refresh_matches);
  // The scope is taken again first, because the refresh reads it to limit the search.
  connect(find_bar_, &FindBar::optionsChanged, this, [this] {
    rich_update_insel();
    rich_refresh_matches();
  });
  connect(find_bar_, &FindBar::findRequested, this, &RichEditorWidget::rich_navigate);
  connect(find_bar_, &FindBar::replaceRequested, this, &RichEditorWidget::rich_replace_one);
  connect(find_bar_, &FindBar::replaceAllRequested, this, &RichEditorWidget::rich_replace_all);
  connect(find_bar_, &FindBar::closeRequested, this, &RichEditorWidget::hide_find_bar);
  // Both documents are watched, as either can be the active one. A hidden bar costs no search
  // while typing.
  for (QTextDocument* document : {paper_->document(), description_->document()})
    connect(document, &QTextDocument::contentsChanged, this, [this] {
      if (!find_bar_->isHidden()) rich_refresh_matches();
    });
}

void RichEditorWidget::show_find() { open_find_bar(false); }

void RichEditorWidget::show_replace() { open_find_bar(true); }

QWidget* RichEditorWidget::active_editor() const {
  // The cast gives the two branches a common pointer type.
  return description_shown_ ? static_cast<QWidget*>(description_) : paper_;
}

void RichEditorWidget::open_find_bar(bool with_replace) {
  if (find_bar_ == nullptr) return;
  find_bar_->set_replace_visible(with_replace);
  const QTextCursor cursor = active_cursor();
  // Only a selection inside one paragraph can be a needle.
  if (cursor.hasSelection() && !cursor.selectedText().contains(QChar::ParagraphSeparator))
    find_bar_->setNeedle(cursor.selectedText());
  // The bar must be visible before the refresh, which returns early while it is hidden, and the
  // scope must be set before the matches are sought.
  find_bar_->show();
  rich_update_insel();
  rich_refresh_matches();
  find_bar_->focusNeedle();
}

// Records the selection as plain positions when the bar is limited to it. Without that option or
// without a selection the scope stays inactive and the whole document is searched. Selecting a
// match later does not move the scope, so stepping through matches keeps its bounds.
void RichEditorWidget::rich_update_insel() {
  scope_ = {};
  const QTextCursor cursor = active_cursor();
  if (find_bar_ == nullptr || !find_bar_->find_in_selection() || !cursor.hasSelection()) return;
  scope_.start = cursor.selectionStart();
  scope_.end = cursor.selectionEnd();
  scope_.active = scope_.start < scope_.end;
}

// Clears both editors, since the pane may have been switched after the highlights were set.
void RichEditorWidget::clear_highlights() {
  paper_->setExtraSelections({});
  description_->setExtraSelections({});
}

// Rebuilds the matches from nothing, then the highlights, the current match and the status. It
// does nothing during a replacement, whose edits would otherwise restart it halfway. An index of
// -1 means that there is no current match.
void RichEditorWidget::rich_refresh_matches() {
  if (find_bar_ == nullptr || find_bar_->isHidden() || replacing_) return;
  matches_.clear();
  current_match_ = -1;
  const QString needle = find_bar_->needle();
  if (needle.isEmpty()) {
    clear_highlights();
    find_bar_->setStatus(QString());
    return;
  }
  const bool case_sensitive = find_bar_->case_sensitive();
  std::optional<QRegularExpression> pattern;
  if (find_bar_->use_regex()) {
    pattern.emplace(needle, case_sensitive ? QRegularExpression::NoPatternOption
                                           : QRegularExpression::CaseInsensitiveOption);
    // The match list is already empty here, so a broken pattern leaves nothing to step to or
    // replace.
    if (!pattern->isValid()) {
      find_bar_->setErrorStatus(pattern->errorString());
      clear_highlights();
      return;
    }
  }

  QTextDocument* document = active_doc();
  const int count = document->characterCount();
  // The scope's end is capped because the document may have become shorter since the scope was
  // taken.
  const int limit = scope_.active ? std::min(scope_.end, count) : count;
  QTextDocument::FindFlags flags;
  // Regular expressions need this flag too: QTextDocument::find decides on case by the flags and
  // overrides the pattern's own option.
  if (case_sensitive) flags |= QTextDocument::FindCaseSensitively;
  if (find_bar_->whole_word()) flags |= QTextDocument::FindWholeWords;
  for (int position = scope_.active ? scope_.start : 0; position < limit;) {
    const QTextCursor found = pattern ? document->find(*pattern, position, flags) : document->find(needle, position, flags);
    // Matches come in ascending order, so the first one past the limit ends the search. With a
    // scope of 10 to 20, a match from 18 to 21 is left out.
    if (found.isNull() || found.selectionStart() >= limit || found.selectionEnd() > limit) break;
    matches_.push_back({found.selectionStart(), found.selectionEnd()});
    // An empty match is passed by one character, or it would be found again.
    position = found.selectionEnd() > found.selectionStart() ? found.selectionEnd() : found.selectionEnd() + 1;
  }

  QList<QTextEdit::ExtraSelection> highlights;
  // Turning highlights off empties this list only; the matches are still counted and can be
  // stepped through.
  if (find_bar_->highlight_matches()) {
    const QBrush fill(ThemeManager::instance().tokens().accentDim);
    for (const Match& match : matches_) {
      QTextEdit::ExtraSelection highlight;
      highlight.cursor = QTextCursor(document);
      highlight.cursor.setPosition(match.start);
      highlight.cursor.setPosition(match.end, QTextCursor::KeepAnchor);
      highlight.format.setBackground(fill);
      highlights.append(highlight);
    }
  }
  if (description_shown_)
    description_->setExtraSelections(highlights);
  else
    paper_->setExtraSelections(highlights);

  if (!matches_.empty()) {
    // The current match is the first at or after the cursor, or the first of all when none
    // follows. With matches at 5, 20 and 40, a cursor at 12 gives index 1 and one at 50 gives
    // index 0.
    const int from = active_cursor().selectionStart();
    const auto next = std::find_if(matches_.begin(), matches_.end(), [from](const Match& m) { return m.start >= from; });
    current_match_ = next == matches_.end() ? 0 : static_cast<int>(next - matches_.begin());
  }
  rich_update_status();
}

// The index counts from 0 and the display from 1, so index 1 among three matches reads "2 of 3".
void RichEditorWidget::rich_update_status() {
  if (find_bar_ == nullptr) return;
  if (find_bar_->needle().isEmpty())
    find_bar_->setStatus(QString());
  else if (matches_.empty())
    find_bar_->setStatus(tr("No results"));
  else
    find_bar_->setStatus(tr("%1 of %2").arg(current_match_ + 1).arg(matches_.size()));
}

// Needs a valid current index, which the callers ensure. The anchor goes to the start and the
// caret to the end of the match.
void RichEditorWidget::select_current_match() {
  const Match& match = matches_[static_cast<std::size_t>(current_match_)];
  QTextCursor cursor(active_doc());
  cursor.setPosition(match.start);
  cursor.setPosition(match.end, QTextCursor::KeepAnchor);
  set_active_cursor(cursor);
}

// Only the sign of the direction counts, and zero steps forward. From index 2 of three matches, a
// step forward gives 3, which wraps to 0, or leaves the match as it is when wrapping is off.
void RichEditorWidget::rich_navigate(int direction) {
  if (matches_.empty()) {
    rich_update_status();
    return;
  }
  const int count = static_cast<int>(matches_.size());
  if (current_match_ < 0) {
    current_match_ = direction < 0 ? count - 1 : 0;
  } else {
    int next = current_match_ + (direction < 0 ? -1 : 1);
    if (next < 0 || next >= count) {
      if (!find_bar_->wrap_around()) {
        rich_update_status();
        return;
      }
      next = next < 0 ? count - 1 : 0;
    }
    current_match_ = next;
  }
  select_current_match();
  rich_update_status();
}

QString RichEditorWidget::replacement_for(const QString& matched) const {
  // Taken as it is: no group of a regular expression is expanded.
  const QString replacement = find_bar_->replacement();
  if (!find_bar_->preserve_case()) return replacement;
  // The UTF-8 bytes are held in named variables because the views passed below point into them.
  const QByteArray from = matched.toUtf8();
  const QByteArray to = replacement.toUtf8();
  return QString::fromStdString(
      apply_case_pattern(std::string_view(from.constData(), static_cast<std::size_t>(from.size())),
                         std::string_view(to.constData(), static_cast<std::size_t>(to.size()))));
}

void RichEditorWidget::rich_replace_one() {
  // A read-only page is loading or holds recovered changes: an edit now
  // would be marked saved, or replaced, when that ends.
  if (pending_ || paper_->isReadOnly() || find_bar_ == nullptr || current_match_ < 0 ||
      current_match_ >= static_cast<int>(matches_.size()))
    return;
  const Match match = matches_[static_cast<std::size_t>(current_match_)];
  QTextCursor cursor = active_cursor();
  if (cursor.selectionStart() != match.start || cursor.selectionEnd() != match.end) {
    // The first press shows what the second one replaces.
    select_current_match();
    return;
  }
  // Inserting text emits contentsChanged, which would rebuild the matches before the cursor is
  // set; the flag holds that back until the refresh below.
  replacing_ = true;
  cursor.insertText(replacement_for(cursor.selectedText()));
  // The caret now stands after the new text, so the refresh goes on from there. Replacing "cat" at
  // 10 to 13 with "category" puts it at 18, and the "cat" inside the new word is not the next
  // match unless the search starts over.
  set_active_cursor(cursor);
  replacing_ = false;
  rich_refresh_matches();
  if (current_match_ >= 0) select_current_match();
}

void RichEditorWidget::rich_replace_all() {
  if (pending_ || paper_->isReadOnly() || find_bar_ == nullptr || matches_.empty()) return;
  // Works from a copy, so the loop does not depend on the member list staying unchanged.
  const std::vector<Match> targets = matches_;
  replacing_ = true;
  QTextCursor cursor(active_doc());
  // One undo step; from the last match back, so earlier positions hold.
  cursor.beginEditBlock();
  for (auto match = targets.rbegin(); match != targets.rend(); ++match) {
    cursor.setPosition(match->start);
    cursor.setPosition(match->end, QTextCursor::KeepAnchor);
    cursor.insertText(replacement_for(cursor.selectedText()));
  }
  cursor.endEditBlock();
  // Lowered only after the edit block has ended, because the document reports the whole block's
  // change at that point.
  replacing_ = false;
  rich_refresh_matches();
}

// Hiding comes first, so later document changes start no search. Focus goes to whichever editor is
// showing.
void RichEditorWidget::hide_find_bar() {
  find_bar_->hide();
  matches_.clear();
  current_match_ = -1;
  scope_ = {};
  clear_highlights();
  active_editor()->setFocus();
}

}  // namespace kiv_app
