// The file filter of a search, its chips and its typed-pattern field, and
// the chips and popups of the project rules that restrict the searched
// folders.
#include "app/search/FindInFilesDock.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

#include "app/find/FindIcon.h"
#include "app/search/SearchFilterMenu.h"
#include "app/search/SearchToken.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

namespace {

// Appends to whatever out already holds, so filter_for can put the entries of the sets and the
// typed patterns into one vector, sets first.
void append_utf8(std::vector<std::string>& out, const QStringList& entries) {
  for (const QString& entry : entries) out.push_back(entry.toStdString());
}

// A label of the lock popup in one of its three looks.
QLabel* popup_label(const QString& text, const QString& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(style);
  return label;
}

}  // namespace

// The base sets supply the chip titles as well as the menu groups, so the whole row is refreshed.
// The menu is reached from there through rebuild_filter_tokens.
void FindInFilesDock::set_filter_sets(const FilterSetGroups& groups) {
  base_sets_ = groups;
  refresh_tokens();
}

// Only the menu is refreshed here: filter_label reads base_sets_ and not these, so the chip texts
// don't depend on them.
void FindInFilesDock::set_project_sets(const QHash<QString, QList<FilterSetItem>>& sets) {
  project_sets_ = sets;
  refresh_menu_groups();
}

// The key is a searched root. Lock chips hold copies of the rules, so they have to be built again
// when the rules change.
void FindInFilesDock::set_project_rules(const QHash<QString, QList<ProjectRule>>& rules) {
  project_rules_ = rules;
  refresh_tokens();
}

// Called later with a root and set ids, whenever a search needs to know what the sets stand for in
// that root. Nothing on display depends on it, so no refresh follows.
void FindInFilesDock::set_set_resolver(std::function<QStringList(const QString&, const QStringList&)> resolver) {
  set_resolver_ = std::move(resolver);
}

// Replaces the filter even if it is equal, and passes it on to the menu and the chips. It doesn't
// call start_search itself.
void FindInFilesDock::set_filter(const SearchFilter& filter) {
  filter_ = filter;
  filter_menu_->set_filter(filter_);
  refresh_tokens();
}

// Chip clicks, typed patterns and cycle_set come through here. A change that leaves the filter
// equal to the present one doesn't rebuild the row.
void FindInFilesDock::change_filter(const SearchFilter& filter) {
  if (filter != filter_) set_filter(filter);
}

// The groups are tried in the order listed and the first exact match wins. An id that no group
// knows is returned as it is, so its chip still has a text and can be clicked away.
QString FindInFilesDock::filter_label(const QString& id) const {
  for (const QList<FilterSetItem>* group :
       {&base_sets_.languages, &base_sets_.purposes, &base_sets_.yours, &base_sets_.project}) {
    for (const FilterSetItem& item : *group)
      if (item.id == id) return item.title;
  }
  return id;
}

// Builds the filter for one root, because the same set id may resolve differently from root to
// root. Null means no restriction, and it also comes back when the filter isn't empty but
// everything in it resolves to nothing. With one included set that is empty for this root and no
// patterns, the result is null, which would admit every file. start_search therefore asks
// filter_admits_nothing first and skips such a root.
std::shared_ptr<const editor::QueryFilter> FindInFilesDock::filter_for(const QString& root) const {
  if (filter_.is_empty()) return nullptr;
  // Without a resolver, or without ids, the answer is an empty list and the resolver isn't called.
  const auto sets = [this, &root](const QStringList& ids) {
    return set_resolver_ && !ids.isEmpty() ? set_resolver_(root, ids) : QStringList();
  };
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  append_utf8(include, sets(filter_.include_sets));
  append_utf8(include, filter_.include_patterns);
  append_utf8(exclude, sets(filter_.exclude_sets));
  append_utf8(exclude, filter_.exclude_patterns);
  auto filter = std::make_shared<const editor::QueryFilter>(std::move(include), std::move(exclude), true);
  if (filter->include.empty() && filter->exclude.empty()) return nullptr;
  return filter;
}

// True when the filter includes by sets alone and those sets resolve to nothing for this root. One
// typed include pattern makes it false, since the pattern can still match. Excludes play no part:
// a filter that only excludes admits the rest.
bool FindInFilesDock::filter_admits_nothing(const QString& root) const {
  if (!filter_.include_patterns.isEmpty() || filter_.include_sets.isEmpty()) return false;
  return !set_resolver_ || set_resolver_(root, filter_.include_sets).isEmpty();
}

// Rebuilds what depends on the theme, the scope, the rules and the filter. It returns early while
// the scope chip doesn't exist, so the setters above can be called before the row is built.
void FindInFilesDock::refresh_tokens() {
  if (!scope_token_) return;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  scope_token_->setIcon(find_icon(FindGlyph::Folder, tokens.textDim, SearchToken::kIconSize));
  scope_token_->set_chevron_color(tokens.textDim);

  // The locks follow the folders of the chosen scope, so a change of scope has to come through
  // here too.
  const QList<ProjectRule> shown = shown_locks(current_targets());
  // These chips can be deleted at once, unlike the filter chips below: a click on one opens a
  // popup and doesn't rebuild the row.
  qDeleteAll(lock_tokens_);
  lock_tokens_.clear();
  for (const ProjectRule& rule : shown) {
    auto* chip = new SearchToken(TokenKind::Lock, token_row_);
    // A single lock can do without its project's name; with two or more the name tells them apart.
    chip->setText(shown_as_is(lock_text(rule, shown.size() > 1)));
    chip->setProperty("warn", !rule.active);
    chip->setIcon(find_icon(FindGlyph::Lock, rule.active ? tokens.textDim : tokens.warn, SearchToken::kIconSize));
    // The rule is captured by value, so the chip stays usable after project_rules_ has been
    // replaced.
    connect(chip, &SearchToken::clicked, this, [this, rule, chip] { show_lock_popup(rule, chip); });
    token_row_->layout()->addWidget(chip);
    lock_tokens_.append(chip);
    chip->show();
  }
  // Has to come after the lock chips were appended. It takes the filter chips and the add chip out
  // and puts them back at the end, which keeps the locks in front of them.
  rebuild_filter_tokens();
}

// Lays out the end of the row again: included sets, included patterns, excluded sets, excluded
// patterns, then the add chip or the open field.
void FindInFilesDock::rebuild_filter_tokens() {
  refresh_menu_groups();
  // A chip's own click lands here, so the old chips go once it has returned.
  for (SearchToken* chip : filter_tokens_) {
    chip->hide();
    // Losing its parent takes the chip out of the row's layout right away, while the deletion
    // waits for the event loop.
    chip->setParent(nullptr);
    chip->deleteLater();
  }
  filter_tokens_.clear();
  QLayout* row = token_row_->layout();
  // Both are taken out so that the new chips land in front of them. Just one of the two is put
  // back at the end.
  row->removeWidget(add_token_);
  row->removeWidget(filter_edit_);

  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // One helper serves all four lists of the filter; the member pointer says which list a click
  // removes the value from. The click handler outlives this call, so it captures the list and the
  // value by copy.
  const auto add_chip = [&](TokenKind kind, const QString& text, const QColor& cross,
                            QStringList SearchFilter::*list, const QString& value) {
    auto* chip = new SearchToken(kind, token_row_);
    chip->setText(shown_as_is(text));
    chip->set_cross_color(cross);
    connect(chip, &SearchToken::clicked, this, [this, list, value] {
      // Starts from the filter as it is at the click, not as it was when the chip was made.
      SearchFilter changed = filter_;
      (changed.*list).removeAll(value);
      change_filter(changed);
    });
    row->addWidget(chip);
    filter_tokens_.append(chip);
    chip->show();
  };
  for (const QString& id : filter_.include_sets)
    add_chip(TokenKind::Set, filter_label(id), tokens.accent, &SearchFilter::include_sets, id);
  for (const QString& pattern : filter_.include_patterns)
    add_chip(TokenKind::Pattern, pattern, tokens.textDim, &SearchFilter::include_patterns, pattern);
  // The "!" belongs to the label alone. The value handed over is the bare id, which is what
  // exclude_sets holds and what removeAll has to find.
  for (const QString& id : filter_.exclude_sets)
    add_chip(TokenKind::Pattern, QStringLiteral("!") + filter_label(id), tokens.textDim, &SearchFilter::exclude_sets,
             id);
  for (const QString& pattern : filter_.exclude_patterns)
    add_chip(TokenKind::Pattern, QStringLiteral("!") + pattern, tokens.textDim, &SearchFilter::exclude_patterns,
             pattern);

  add_token_->setIcon(find_icon(FindGlyph::Plus, tokens.textFaint, SearchToken::kIconSize));
  // isHidden tells whether the field itself was hidden, whatever the state of its parents, so the
  // choice is also right while the panel isn't on screen.
  row->addWidget(filter_edit_->isHidden() ? static_cast<QWidget*>(add_token_) : filter_edit_);
  token_row_->updateGeometry();
}

// Adds the project sets of the current targets to the base groups. It depends on the scope as well
// as on the sets, so it runs with each rebuild of the chips.
void FindInFilesDock::refresh_menu_groups() {
  if (!filter_menu_) return;
  FilterSetGroups merged = base_sets_;
  QSet<QString> seen;
  // Ids are compared in lower case: with "Docs" in the base project group, a target's "docs" is
  // left out. The other base groups aren't entered here, so their ids don't hide a project set.
  for (const FilterSetItem& item : merged.project) seen.insert(item.id.toLower());
  for (const QString& target : current_targets()) {
    for (const FilterSetItem& item : project_sets_.value(target)) {
      const QString id = item.id.toLower();
      if (seen.contains(id)) continue;
      // When two targets bring the same id, the set of the earlier target is kept.
      seen.insert(id);
      merged.project.append(item);
    }
  }
  // An unchanged result leaves the menu alone, so a click that alters just the filter doesn't
  // replace the groups.
  if (merged == menu_sets_) return;
  menu_sets_ = merged;
  filter_menu_->set_groups(menu_sets_);
  // The new groups are followed by the typed text and the filter, so the menu matches the field
  // and the chips again.
  filter_menu_->set_text(filter_edit_->text());
  filter_menu_->set_filter(filter_);
}

// Picks the rules that get a lock chip, in the order of the roots, with at most one per project
// file.
QList<ProjectRule> FindInFilesDock::shown_locks(const QStringList& roots) const {
  // A project file is entered when its rule is shown, not when it is passed over, so a rule
  // skipped for one root can still appear for a later one.
  QStringList seen;
  QList<ProjectRule> shown;
  for (const QString& root : roots) {
    const QList<ProjectRule> rules = project_rules_.value(root);
    // Say projects A and B both hold the root. Both active: both are shown. A active, B inactive
    // without a warning: neither. A active, B inactive with a warning: B alone.
    const bool all_active =
        std::all_of(rules.begin(), rules.end(), [](const ProjectRule& rule) { return rule.active; });
    for (const ProjectRule& rule : rules) {
      if (seen.contains(rule.project_file)) continue;
      // A root is restricted only when every project holding it restricts
      // it; a project whose rules could not be read says so regardless.
      if ((all_active || !rule.active) && (rule.active || !rule.warning.isEmpty())) {
        shown.append(rule);
        seen.append(rule.project_file);
      }
    }
  }
  return shown;
}

// The count takes each named set and each pattern as one, and files without an extension as one
// more: two sets, one pattern and no_extension give 4.
QString FindInFilesDock::lock_text(const ProjectRule& rule, bool several) const {
  if (!rule.active) return tr("%1: rules not read").arg(rule.project_name);
  const int count = static_cast<int>(rule.sets.size() + rule.patterns.size()) + (rule.no_extension ? 1 : 0);
  return several ? tr("%1: %n set(s)", nullptr, count).arg(rule.project_name) : tr("Project: %n set(s)", nullptr, count);
}

// Builds a new popup for each click. An active rule lists what it admits; an inactive one shows
// just its unknown sets and its warning.
void FindInFilesDock::show_lock_popup(const ProjectRule& rule, QWidget* anchor) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const QString mono = css_mono_families(tokens.mono);
  const QString body = QStringLiteral("color:%1; font-size:12px;").arg(tokens.text.name());
  const QString code = QStringLiteral("color:%1; font-family:%2; font-size:11px;").arg(tokens.textDim.name(), mono);
  const QString warning = QStringLiteral("color:%1; font-size:11px;").arg(tokens.warn.name());

  // The panel is the parent, not the chip, so a rebuild of the row doesn't take the popup with it.
  // It deletes itself when closed.
  auto* popup = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
  popup->setObjectName(QStringLiteral("lockPopup"));
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setMinimumWidth(240);
  popup->setMaximumWidth(380);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(6);
  auto* header = new QLabel(tr("Project rule \"%1\"").arg(rule.project_name), popup);
  header->setObjectName(QStringLiteral("lockHeader"));
  // The capitals come from the font, so the project name keeps its own spelling in the label's
  // text.
  QFont header_font = header->font();
  header_font.setCapitalization(QFont::AllUppercase);
  header->setFont(header_font);
  layout->addWidget(header);

  if (rule.active) {
    if (!rule.sets.isEmpty())
      layout->addWidget(popup_label(tr("Searches only in: %1").arg(rule.sets.join(QStringLiteral(", "))), body, popup));
    if (!rule.patterns.isEmpty())
      layout->addWidget(popup_label(tr("patterns: %1").arg(rule.patterns.join(QStringLiteral(", "))), code, popup));
    if (rule.no_extension) layout->addWidget(popup_label(tr("and in files without an extension"), body, popup));
    // An active rule with nothing in it admits no file, which is not the same as having no rule,
    // so the popup says so.
    if (rule.sets.isEmpty() && rule.patterns.isEmpty() && !rule.no_extension)
      layout->addWidget(popup_label(tr("No file matches"), body, popup));
  }
  for (const QString& name : rule.unknown_sets)
    layout->addWidget(popup_label(tr("Set \"%1\" is unknown to this version").arg(name), warning, popup));
  if (!rule.warning.isEmpty()) layout->addWidget(popup_label(rule.warning, warning, popup));

  auto* bottom = new QHBoxLayout;
  auto* file = new QLabel(QStringLiteral(".kiv/search.json"), popup);
  file->setStyleSheet(QStringLiteral("color:%1; font-family:%2; font-size:11px;").arg(tokens.textFaint.name(), mono));
  bottom->addWidget(file, 1);
  auto* configure = new QToolButton(popup);
  configure->setObjectName(QStringLiteral("lockConfigure"));
  configure->setText(tr("Configure"));
  configure->setAutoRaise(true);
  bottom->addWidget(configure);
  layout->addLayout(bottom);
  // Copied because the handler runs long after this call, when the reference to the rule may no
  // longer hold.
  const QString project_file = rule.project_file;
  connect(configure, &QToolButton::clicked, this, [this, popup, project_file] {
    // An open popup holds the mouse and the keyboard. It closes first, so that whatever answers
    // the signal can take them.
    popup->close();
    emit configureRulesRequested(project_file);
  });

  // Global coordinates, because a popup is a window of its own; it sits 4 pixels below the chip's
  // lower left corner.
  popup->move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
  popup->show();
}

// Swaps the add chip for the pattern field and opens the menu under it. The swap has to come
// before the rebuild, which looks at isHidden to decide which of the two ends the row.
void FindInFilesDock::open_filter_field() {
  filter_edit_->clear();
  add_token_->hide();
  filter_edit_->show();
  rebuild_filter_tokens();
  filter_edit_->setFocus(Qt::OtherFocusReason);
  filter_menu_->set_text(QString());
  filter_menu_->set_filter(filter_);
  // The field has just taken the add chip's place; the menu opens under
  // where it is now, not where the last layout pass left it.
  token_row_->layout()->invalidate();
  token_row_->layout()->activate();
  filter_menu_->popup_under(filter_edit_);
}

// Reached by Escape and by loss of focus. Hiding a focused field makes it lose focus, so the test
// at the top keeps the second call from doing the work again. The field is hidden before the
// rebuild, so that the add chip returns to the row.
void FindInFilesDock::close_filter_field() {
  if (filter_edit_->isHidden()) return;
  filter_edit_->hide();
  filter_menu_->hide();
  filter_edit_->clear();
  add_token_->show();
  rebuild_filter_tokens();
}

// A leading "!" makes an exclusion, and blanks around it don't count: " ! *.tmp " adds "*.tmp" to
// the excludes. A lone "!" adds nothing.
void FindInFilesDock::add_typed_pattern() {
  QString text = filter_edit_->text().trimmed();
  const bool exclusion = text.startsWith(QLatin1Char('!'));
  if (exclusion) text = text.mid(1).trimmed();
  if (text.isEmpty()) return;
  SearchFilter changed = filter_;
  QStringList& list = exclusion ? changed.exclude_patterns : changed.include_patterns;
  // A pattern already in its list changes nothing and stays in the field. The other list isn't
  // checked.
  if (list.contains(text)) return;
  list.append(text);
  // The field is emptied but stays open, and the rebuild puts it back behind the new chip, ready
  // for the next pattern.
  filter_edit_->clear();
  change_filter(changed);
}

// Each call moves the set one step: absent, included, excluded, absent. The third call brings the
// filter back to where it began.
void FindInFilesDock::cycle_set(const QString& id) {
  SearchFilter changed = filter_;
  if (changed.include_sets.contains(id)) {
    changed.include_sets.removeAll(id);
    changed.exclude_sets.append(id);
  } else if (changed.exclude_sets.contains(id)) {
    changed.exclude_sets.removeAll(id);
  } else {
    changed.include_sets.append(id);
  }
  change_filter(changed);
}

bool FindInFilesDock::filter_edit_event(QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // The menu opens under the field as a popup; losing focus to a popup must not close the field
    // it belongs to.
    if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !filter_edit_->isHidden())
      close_filter_field();
    return false;
  }
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Returning true uses the key up, so Escape closes the field and does nothing further.
    close_filter_field();
    return true;
  }
  return false;
}

}  // namespace kiv_app
