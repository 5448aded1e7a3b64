// The text of both boxes, saving it, and following the files on disk.
#include <QFocusEvent>
#include <QPlainTextEdit>

#include "app/settingspage/SearchRulesBlocks.h"

namespace kiv_app {

// Splits the box into one entry per line and keeps blank ones, so "a", an empty line and "b" give
// three entries. An empty box is answered separately because split would return one empty string
// for it, which would not compare equal to an empty list.
QStringList SearchRulesBlocks::excludes_of() const {
  const QString text = excludes_edit->toPlainText();
  // Blank and comment lines are the user's: they are written as typed.
  if (text.isEmpty()) return {};
  return text.split(QLatin1Char('\n'));
}

// Unlike excludes_of, this drops blank lines and outer spaces, so a change in spacing alone
// compares equal to the stored patterns and causes no write.
QStringList SearchRulesBlocks::lines_of() const {
  QStringList lines;
  for (const QString& line : patterns_edit->toPlainText().split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) lines.append(trimmed);
  }
  return lines;
}

QStringList SearchRulesBlocks::patterns_of(const QString& id) {
  if (id.isEmpty()) return {};
  return file_sets::resolve(id, {}).value_or(QStringList());
}

// True means the box and the file agree, either because nothing had changed or because the write
// succeeded. on_focus_out clears the modified mark on that answer, so a failed write leaves the
// edit pending.
bool SearchRulesBlocks::save_excludes() {
  const QStringList lines = excludes_of();
  if (lines == SearchRuleFiles::instance()->excludes()) return true;
  return written(RuleFile::Excludes, SearchRuleFiles::instance()->write_excludes(lines));
}

bool SearchRulesBlocks::save_set_patterns() {
  // update_set_actions makes the box read-only when no set is shown or the sets file has an error;
  // neither case has anything to save.
  if (patterns_edit->isReadOnly()) return true;
  const QStringList lines = lines_of();
  // For a shipped set the entry is stored under the built-in's id, which is what is_overridden
  // looks for.
  if (lines == patterns_of(shown_set)) return true;
  return written(RuleFile::Sets, put_set(shown_set, file_sets::UserSet{shown_set, lines}));
}

void SearchRulesBlocks::on_focus_out(QPlainTextEdit* edit) {
  const bool excludes = edit == excludes_edit;
  QWidget* bar = conflict_bars[index(excludes ? RuleFile::Excludes : RuleFile::Sets)];
  // While the file on disk and the edit disagree, only the bar's answer
  // decides which one wins.
  if (!bar->isHidden()) return;
  if (excludes ? save_excludes() : save_set_patterns()) edit->document()->setModified(false);
}

bool SearchRulesBlocks::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && (watched == excludes_edit || watched == patterns_edit))
    on_focus_out(static_cast<QPlainTextEdit*>(watched));
  return QObject::eventFilter(watched, event);
}

// The made-up event goes only through eventFilter, not to the widget, so saving follows the same
// path as a real loss of focus, including the stop at an open conflict bar.
void SearchRulesBlocks::apply_pending() {
  for (QPlainTextEdit* edit : {excludes_edit, patterns_edit}) {
    if (!edit->document()->isModified()) continue;
    QFocusEvent focus_out(QEvent::FocusOut, Qt::OtherFocusReason);
    eventFilter(edit, &focus_out);
  }
}

void SearchRulesBlocks::discard_pending() {
  excludes_edit->document()->setModified(false);
  patterns_edit->document()->setModified(false);
}

void SearchRulesBlocks::hideEvent(QHideEvent* event) {
  // A conflict left unanswered ends in favour of the disk: filling reloads the text and clears the
  // modified mark, so apply_pending then skips that box. isHidden reads the bar's own state, which
  // stays right while the whole page is being hidden.
  if (!conflict_bars[index(RuleFile::Excludes)]->isHidden()) fill_excludes();
  if (!conflict_bars[index(RuleFile::Sets)]->isHidden()) fill_sets(shown_set);
  apply_pending();
  QWidget::hideEvent(event);
}

void SearchRulesBlocks::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fill_sets(shown_set);
}

void SearchRulesBlocks::on_file_changed(RuleFile file) {
  show_error(file);
  if (file == RuleFile::Sets) {
    // Only unsaved lines that differ from the new patterns make a conflict. Otherwise the list is
    // rebuilt, as sets may have come, gone or changed.
    if (patterns_edit->document()->isModified() && lines_of() != patterns_of(shown_set)) {
      conflict_bars[index(file)]->show();
      update_set_actions();
    } else {
      fill_sets(shown_set);
    }
    return;
  }
  // The file now holds what the box holds, so an earlier conflict is over and nothing is left to
  // save.
  if (excludes_of() == SearchRuleFiles::instance()->excludes()) {
    conflict_bars[index(file)]->hide();
    excludes_edit->document()->setModified(false);
  } else if (!excludes_edit->document()->isModified()) {
    fill_excludes();
  } else {
    conflict_bars[index(file)]->show();
  }
}

}  // namespace kiv_app
