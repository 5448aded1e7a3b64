// Filling both blocks, the set list and the commands that create, copy,
// rename and delete sets.
#include <QAction>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/settingspage/SearchRulesBlocks.h"
#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

// Headers never get this role, so their id reads as an empty string, and show_set treats such a
// row as no set.
constexpr int kIdRole = Qt::UserRole + 1;

QListWidgetItem* add_header(QListWidget* list, const QString& text) {
  auto* item = new QListWidgetItem(text, list);
  item->setFlags(Qt::NoItemFlags);
  return item;
}

QListWidgetItem* add_item(QListWidget* list, const QString& text, const QString& id) {
  auto* item = new QListWidgetItem(text, list);
  item->setData(kIdRole, id);
  return item;
}

// The "edited" badge at the right of an overridden shipped set.
QWidget* edited_badge() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QColor faint = tokens.warn;
  // Alpha 40 of 255 leaves about a sixth of the colour for the badge's background.
  faint.setAlpha(40);
  auto* holder = new QWidget;
  // The holder covers the list row, so clicks have to fall through it for the row to be selected.
  holder->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 6, 0);
  layout->addStretch(1);
  auto* badge = new QLabel(SearchRulesBlocks::tr("edited"), holder);
  badge->setObjectName(QStringLiteral("fileSetEdited"));
  badge->setStyleSheet(
      QStringLiteral("color:%1; background:%2; border-radius:3px; padding:0 5px; font-size:10px;")
          .arg(tokens.warn.name(), faint.name(QColor::HexArgb)));
  layout->addWidget(badge);
  return holder;
}

// Asks for a set name; the answer trimmed, or empty when cancelled.
QString ask_name(QWidget* parent, const QString& title, const QString& initial) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(title);
  dialog.setLabelText(SearchRulesBlocks::tr("Set name"));
  dialog.setTextValue(initial);
  // Cancelling and typing only spaces both come back as an empty string, and callers stop on it
  // without a message.
  if (modal::exec(dialog) != QDialog::Accepted) return {};
  return dialog.textValue().trimmed();
}

}  // namespace

void SearchRulesBlocks::fill_excludes() {
  excludes_edit->setPlainText(SearchRuleFiles::instance()->excludes().join(QLatin1Char('\n')));
  excludes_edit->document()->setModified(false);
  conflict_bars[index(RuleFile::Excludes)]->hide();
}

// Rebuilds the list from the current sets, selects the row whose id is `select` and loads it
// through show_set. If no row matches, for example after the set was deleted, the current row
// stays -1 and the pattern box is emptied.
void SearchRulesBlocks::fill_sets(const QString& select) {
  {
    // Clearing and selecting would otherwise announce row changes midway. Callers also pass
    // shown_set itself as `select`, by reference, so it must keep its value until the search below
    // is done; show_set then runs once, with the final row.
    const QSignalBlocker blocker(set_list);
    set_list->clear();
    const QList<file_sets::BuiltIn> built_ins = file_sets::built_ins();
    for (qsizetype i = 0; i < built_ins.size(); ++i) {
      const file_sets::BuiltIn& set = built_ins[i];
      // A header is added wherever the group differs from the previous entry, so the built-ins
      // have to come sorted by group or a header would appear twice.
      if (i == 0 || set.group != built_ins[i - 1].group)
        add_header(set_list, set.group == file_sets::Group::Language ? tr("Languages") : tr("Purpose"));
      QListWidgetItem* item = add_item(set_list, file_sets::display_name(set), set.id);
      if (is_overridden(set.id)) set_list->setItemWidget(item, edited_badge());
    }
    const QList<file_sets::UserSet> user_sets = file_sets::user_sets();
    if (!user_sets.isEmpty()) {
      add_header(set_list, tr("Yours"));
      // A user's set has no separate id: its name serves as both text and id.
      for (const file_sets::UserSet& set : user_sets) add_item(set_list, set.name, set.name);
    }
    for (int row = 0; row < set_list->count(); ++row) {
      QListWidgetItem* item = set_list->item(row);
      // Without the check for an empty `select`, the first header, whose id is also empty, would
      // match and become current.
      if (!select.isEmpty() && item->data(kIdRole).toString() == select) {
        set_list->setCurrentRow(row);
        break;
      }
    }
    // Makes the list tall enough for all rows, taking the first row's height for each: 10 rows of
    // 20 px with a 1 px frame give 202 px.
    set_list->setFixedHeight(set_list->sizeHintForRow(0) * set_list->count() + 2 * set_list->frameWidth());
  }
  conflict_bars[index(RuleFile::Sets)]->hide();
  show_set(set_list->currentRow());
}

// Sets shown_set, which saving, renaming and deleting work on, and loads its patterns. Row -1 or a
// header leaves it empty. The text is replaced without saving, so an edit worth keeping has to be
// stored before this runs.
void SearchRulesBlocks::show_set(int row) {
  QListWidgetItem* item = row < 0 ? nullptr : set_list->item(row);
  shown_set = item ? item->data(kIdRole).toString() : QString();
  patterns_edit->setPlainText(patterns_of(shown_set).join(QLatin1Char('\n')));
  patterns_edit->document()->setModified(false);
  name_error->hide();
  update_set_actions();
}

// Derives every enabled state from the shown set and the file's error state, so it has to run
// after either changes. A file error locks editing and all commands; restoring is for overridden
// shipped sets, renaming and deleting for the user's own.
void SearchRulesBlocks::update_set_actions() {
  const bool failed = SearchRuleFiles::instance()->error(RuleFile::Sets).has_value();
  const bool builtin = file_sets::is_builtin_id(shown_set);
  const bool shown = !shown_set.isEmpty();
  patterns_edit->setReadOnly(!shown || failed);
  create_button->setEnabled(!failed);
  restore_action->setEnabled(!failed && builtin && is_overridden(shown_set));
  copy_action->setEnabled(!failed && shown);
  rename_action->setEnabled(!failed && shown && !builtin);
  delete_action->setEnabled(rename_action->isEnabled());
  copy_button->setEnabled(copy_action->isEnabled());
  rename_button->setEnabled(rename_action->isEnabled());
  delete_button->setEnabled(delete_action->isEnabled());
}

// `exception` is the set being renamed. Skipping it lets "Docs" become "docs", which the
// comparison without case would otherwise report as taken by itself.
bool SearchRulesBlocks::is_taken(const QString& name, const QString& exception) const {
  if (file_sets::is_builtin_id(name)) return true;
  for (const file_sets::UserSet& set : file_sets::user_sets())
    if (set.name != exception && set.name.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Counts up from 2 until a name is unused: with "New set" and "New set 2" present the result is
// "New set 3".
QString SearchRulesBlocks::free_name(const QString& base) const {
  if (!is_taken(base, QString())) return base;
  for (int n = 2;; ++n) {
    const QString name = QStringLiteral("%1 %2").arg(base).arg(n);
    if (!is_taken(name, QString())) return name;
  }
}

void SearchRulesBlocks::reject_name() {
  name_error->setText(tr("A set with this name exists"));
  name_error->show();
}

bool SearchRulesBlocks::is_overridden(const QString& id) {
  for (const file_sets::UserSet& set : file_sets::overrides())
    if (set.name == id) return true;
  return false;
}

// One routine for adding, replacing, renaming and deleting: an empty `old_name` adds, no `set`
// deletes. Entries matching either the old or the new name are removed first, so renaming "A" to
// "B" leaves one "B", placed at the end of the list.
bool SearchRulesBlocks::put_set(const QString& old_name, const std::optional<file_sets::UserSet>& set) {
  SearchRuleFiles* files = SearchRuleFiles::instance();
  // A broken file holds sets the cache never saw: writing would lose them.
  if (files->error(RuleFile::Sets)) return false;
  QList<file_sets::UserSet> sets = files->stored_sets();
  sets.removeIf([&](const file_sets::UserSet& stored) {
    return (!old_name.isEmpty() && stored.name.compare(old_name, Qt::CaseInsensitive) == 0) ||
           (set && stored.name.compare(set->name, Qt::CaseInsensitive) == 0);
  });
  if (set) sets.append(*set);
  return files->write_sets(sets);
}

void SearchRulesBlocks::add_set(const QString& name, const QStringList& patterns) {
  // The check must come before put_set, which would silently replace a stored set of the same
  // name.
  if (is_taken(name, QString())) {
    reject_name();
    return;
  }
  if (written(RuleFile::Sets, put_set(QString(), file_sets::UserSet{name, patterns}))) fill_sets(name);
}

void SearchRulesBlocks::create_set() {
  const QString name = ask_name(this, tr("New set"), free_name(tr("New set")));
  if (!name.isEmpty()) add_set(name, {});
}

void SearchRulesBlocks::copy_set() {
  QListWidgetItem* item = set_list->currentItem();
  if (!item) return;
  // The patterns come from the box, not from the file, so the copy includes edits that are not
  // saved yet. The name is built from the row's visible text and made unique by free_name.
  add_set(free_name(tr("%1 (copy)").arg(item->text())), lines_of());
}

void SearchRulesBlocks::rename_set() {
  if (shown_set.isEmpty() || file_sets::is_builtin_id(shown_set)) return;
  const QString name = ask_name(this, tr("Set name"), shown_set);
  if (name.isEmpty()) return;
  if (is_taken(name, shown_set)) {
    reject_name();
    return;
  }
  if (written(RuleFile::Sets, put_set(shown_set, file_sets::UserSet{name, patterns_of(shown_set)}))) fill_sets(name);
}

// For a shipped set this removes only the override, so the set stays in the list, selected, with
// its shipped patterns. A user's set disappears, and fill_sets then finds no row to select.
void SearchRulesBlocks::remove_shown_set() {
  if (shown_set.isEmpty()) return;
  if (written(RuleFile::Sets, put_set(shown_set, std::nullopt))) fill_sets(shown_set);
}

}  // namespace kiv_app
