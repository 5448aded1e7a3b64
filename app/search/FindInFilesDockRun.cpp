// Where the panel searches, how a search starts, stops and is abandoned,
// and what the status line, the strip and the notices say meanwhile.
#include "app/search/FindInFilesDock.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <climits>

#include "app/search/FindInFilesWorker.h"
#include "app/search/SearchFragment.h"
#include "app/search/SearchLineLoader.h"
#include "app/search/SearchResultModel.h"
#include "app/search/SearchToken.h"
#include "app/services/ContentIndexService.h"
#include "app/services/FileTableService.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/Modal.h"
#include "editor/find/SearchEngine.h"

namespace kiv_app {

namespace {

// Counts shown through plural forms, which take an int.
int capped(qint64 count) { return static_cast<int>(std::clamp<qint64>(count, 0, INT_MAX)); }

QString number(qint64 value) { return QLocale().toString(value); }

// Property selectors are matched when a widget is polished.
void repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

}  // namespace

// With fewer than two folders there is nothing to choose, and the list is empty. Of three folders,
// a project with two offers Folder, Project and AllFolders; a project with all three leaves
// AllFolders out, since it would search the same. Without a project, Folder and AllFolders remain.
QList<FindInFilesDock::SearchScope> FindInFilesDock::offered_scopes(const QStringList& project_folders,
                                                                    const QStringList& all_folders) {
  if (all_folders.size() < 2) return {};
  QList<SearchScope> offered{SearchScope::Folder};
  if (!project_folders.isEmpty()) offered << SearchScope::Project;
  if (project_folders.size() >= all_folders.size()) return offered;
  offered << SearchScope::AllFolders;
  return offered;
}

// A scope that has nothing to name falls through to all folders: Project without project folders,
// or Folder without an active one. The result is empty only if the list it returns is.
QStringList FindInFilesDock::search_targets(SearchScope scope, const QString& active_folder,
                                            const QStringList& project_folders, const QStringList& all_folders) {
  if (scope == SearchScope::Project && !project_folders.isEmpty()) return project_folders;
  if (scope == SearchScope::Folder && !active_folder.isEmpty()) return {active_folder};
  return all_folders;
}

// Menus and buttons read "&" as the mark of a shortcut key. Doubled, it is shown as typed: "R&D"
// is passed on as "R&&D".
QString FindInFilesDock::shown_as_is(const QString& text) {
  return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QStringList FindInFilesDock::current_targets() const {
  return search_targets(scope_, active_folder_, project_folders_, all_folders_);
}

// Takes over the folders and, if the setting asks for it, picks the scope anew. That happens only
// when the active folder or the project file differs from the last call, so a scope chosen by hand
// survives a mere change of the folder list.
void FindInFilesDock::set_folders(const QString& active_folder, const QStringList& all_folders,
                                  const QStringList& project_folders, const QString& project_name,
                                  const QString& project_file) {
  active_folder_ = active_folder;
  all_folders_ = all_folders;
  project_folders_ = project_folders;
  project_name_ = project_name;
  // Compared before the stored context is overwritten below. The first call always counts as a new
  // context.
  const bool same_context = folder_context_set_ && context_active_folder_ == active_folder &&
                            context_project_file_ == project_file;
  folder_context_set_ = true;
  context_active_folder_ = active_folder;
  context_project_file_ = project_file;
  if (!same_context && SettingsStore::instance().value(QString(settings::kSearchAutoScope)).toBool())
    apply_auto_scope();
  refresh_scope();
}

// start_search turns to these for a root the table service has no rules for.
void FindInFilesDock::set_fallback_rules(QHash<QString, std::shared_ptr<const editor::RootRules>> rules) {
  fallback_rules_ = std::move(rules);
}

void FindInFilesDock::focus_input() {
  search_edit_->setFocus(Qt::OtherFocusReason);
  search_edit_->selectAll();
}

// Chooses the project when that scope is on offer, else the folder. A project in a panel with a
// single folder gets Folder, because nothing is offered there.
void FindInFilesDock::apply_auto_scope() {
  const bool project = !project_folders_.isEmpty() &&
                       offered_scopes(project_folders_, all_folders_).contains(SearchScope::Project);
  scope_ = project ? SearchScope::Project : SearchScope::Folder;
}

// Switching the automatic scope off leaves the present scope alone; switching it on applies it at
// once.
void FindInFilesDock::on_setting_changed(const QString& key) {
  const QVariant value = SettingsStore::instance().value(key);
  if (key == settings::kSearchAutoScope) {
    if (!value.toBool()) return;
    apply_auto_scope();
    refresh_scope();
  } else if (key == settings::kSearchShowFragment) {
    fragment_button_->setChecked(value.toBool());
  }
}

// Brings the scope, its menu, the chips and the notices in line with the folders. It doesn't start
// a search, even if the scope had to change.
void FindInFilesDock::refresh_scope() {
  const QList<SearchScope> offered = offered_scopes(project_folders_, all_folders_);
  // Folder is kept even when it isn't offered, since search_targets has an answer for it in any
  // case.
  if (scope_ != SearchScope::Folder && !offered.contains(scope_)) scope_ = SearchScope::Folder;
  scope_menu_->clear();
  if (!offered.isEmpty()) {
    // The heading carries no data. That is how open_scope_menu and update_scope_token tell it from
    // a scope.
    scope_menu_->addAction(tr("Where to search").toUpper())->setEnabled(false);
    for (const SearchScope scope : offered) {
      QString text;
      if (scope == SearchScope::Project) {
        text = tr("Project \"%1\"").arg(project_name_);
      } else if (scope == SearchScope::AllFolders) {
        text = tr("All folders");
      } else if (!active_folder_.isEmpty()) {
        text = tr("Folder \"%1\"").arg(QFileInfo(active_folder_).fileName());
      } else {
        continue;
      }
      QAction* action = scope_menu_->addAction(shown_as_is(text));
      action->setCheckable(true);
      action->setData(static_cast<quint32>(scope));
      connect(action, &QAction::triggered, this, [this, scope] { choose_scope(scope); });
    }
  }
  scope_token_->set_has_menu(!offered.isEmpty());
  update_scope_token();
  refresh_tokens();
  refresh_check_state();
}

void FindInFilesDock::open_scope_menu() {
  if (!scope_token_->has_menu()) return;
  // The pick is acted on here as well: a menu answered in place of the
  // user returns its action without triggering it.
  const QAction* chosen = modal::exec_menu(*scope_menu_, scope_token_->mapToGlobal(QPoint(0, scope_token_->height())));
  // If the action was triggered as well, choose_scope has already run; this second call finds the
  // scope unchanged and returns.
  if (chosen && chosen->data().isValid()) choose_scope(static_cast<SearchScope>(chosen->data().toUInt()));
}

// Names the scope as it will really be searched: Folder without an active folder reads "All
// folders", because search_targets falls back to them.
void FindInFilesDock::update_scope_token() {
  QString text;
  if (scope_ == SearchScope::AllFolders)
    text = tr("All folders");
  else if (scope_ == SearchScope::Project)
    text = tr("%1 · %n folder(s)", nullptr, static_cast<int>(project_folders_.size())).arg(project_name_);
  else if (active_folder_.isEmpty())
    text = tr("All folders");
  else
    text = tr("Folder %1").arg(QFileInfo(active_folder_).fileName());
  scope_token_->setText(shown_as_is(text));
  scope_token_->setToolTip(tr("Where to search"));
  scope_token_->setVisible(!all_folders_.isEmpty());
  // The actions aren't in an exclusive group, so each click could leave a wrong check mark; all
  // marks are set from scope_ here.
  for (QAction* action : scope_menu_->actions())
    if (action->data().isValid()) action->setChecked(action->data().toUInt() == static_cast<quint32>(scope_));
}

// Picking the present scope again does nothing, not even a new search. Otherwise the search is run
// again in the new folders if there is a query.
void FindInFilesDock::choose_scope(SearchScope scope) {
  if (scope == scope_) return;
  scope_ = scope;
  update_scope_token();
  refresh_tokens();
  refresh_check_state();
  if (!search_edit_->text().isEmpty()) start_search();
}

// Checks the query, gives up the scan before it, gathers what the worker needs to know about each
// folder and hands that over. Without a query or a folder it returns before anything is touched,
// and the earlier results stay.
void FindInFilesDock::start_search() {
  const QString query = search_edit_->text();
  const QStringList targets = current_targets();
  if (query.isEmpty() || targets.isEmpty()) return;
  const search_history::Entry entry{query, case_toggle_->isChecked(), word_toggle_->isChecked(),
                                    regex_toggle_->isChecked()};
  // A faulty expression is caught before the history, the results or the running scan are
  // affected.
  if (entry.regex) {
    const std::optional<std::string> error =
        editor::SearchEngine::regex_error(query.toStdString(), {entry.matchCase, false, true});
    if (error) {
      show_regex_error(QString::fromStdString(*error));
      return;
    }
  }
  clear_regex_error();
  SearchHistoryStore::instance().push(entry);

  drop_fragment();
  last_query_ = entry;

  // The flag asks the running scan to end, and the new epoch makes the handlers below drop what it
  // still sends. The flag alone wouldn't do, since results may already be on their way.
  worker_->cancel = true;
  ++epoch_;
  loader_->set_query(epoch_, query, entry.matchCase, entry.wholeWord, entry.regex);
  model_->reset(epoch_);
  show_running(true);
  status_label_->setText(tr("Searching…"));

  FileTableService& tables = FileTableService::instance();
  tables.request_reconcile(targets);
  // Turns true again below if a root with a table is being checked when it is read. The notices of
  // refresh_check_state rest on it.
  reconcile_seen_ = false;
  QList<FindInFilesWorker::Root> roots;
  for (const QString& target : targets) {
    // For such a root filter_for may return null, which means no restriction, so the root has to
    // be left out altogether. If this leaves no roots, the worker is still started, with an empty
    // list.
    if (filter_admits_nothing(target)) continue;
    // The index answers for the table only while the table is known to be
    // current: watched, nothing lost, not being re-checked.
    const auto index_usable = [&tables, &target] {
      return tables.snapshot(target).table && tables.is_watched(target) && !tables.has_lost_changes(target) &&
             !tables.is_reconciling(target);
    };
    FindInFilesWorker::Root root;
    root.path = target;
    // The index and its pending changes are taken first, the snapshot after them. The state can
    // change in between, so it is asked again below.
    if (index_usable()) {
      root.index = ContentIndexService::instance().search_index(target);
      if (root.index) root.pending_changes = tables.pending_changes(target);
    }
    root.snapshot = tables.snapshot(target);
    bool reconciling = false;
    if (root.snapshot.table) {
      reconciling = tables.is_reconciling(target);
      reconcile_seen_ = reconcile_seen_ || reconciling;
    }
    // If the table has stopped being current meanwhile, the index goes together with its pending
    // changes, and the root is handed over with the snapshot alone.
    if (root.index && (!root.snapshot.table || reconciling || !index_usable())) {
      root.index.reset();
      root.pending_changes.clear();
    }
    root.rules = tables.rules(target);
    if (!root.rules) root.rules = fallback_rules_.value(target);
    root.filter = filter_for(target);
    roots.append(std::move(root));
  }
  // Kept apart from the current scope, which may change while this search runs; the check notices
  // speak of the folders searched here. Folders skipped by the filter are included.
  last_targets_ = targets;
  refresh_check_state();

  FindInFilesWorker* worker = worker_;
  // The call is queued and runs in the thread the worker belongs to, so the lambda holds copies of
  // the roots, the entry and the epoch, and doesn't touch the panel.
  QMetaObject::invokeMethod(
      worker,
      [worker, roots = std::move(roots), entry, epoch = epoch_] {
        worker->start(roots, entry.query, entry.matchCase, entry.wholeWord, entry.regex, epoch);
      },
      Qt::QueuedConnection);
}

// Asks the scan to end but keeps the epoch, so what was found stays and on_scan_finished is still
// accepted. Until then running_ remains true, and a second stop does nothing.
void FindInFilesDock::stop_search() {
  if (!running_ || stop_requested_) return;
  stop_requested_ = true;
  worker_->cancel = true;
  stop_button_->hide();
  stop_separator_->hide();
}

// Unlike a stop, this throws the results away. With the epoch raised, the end of the old scan is
// ignored, so the running state has to be cleared here.
void FindInFilesDock::cancel_search() {
  drop_fragment();
  worker_->cancel = true;
  ++epoch_;
  loader_->set_query(epoch_, QString(), false, false, false);
  model_->reset(epoch_);
  show_running(false);
  status_label_->clear();
}

// A negative fraction means that the extent of the work isn't known.
void FindInFilesDock::set_strip_fraction(double fraction) {
  search_strip_->fraction = fraction;
  search_strip_->setProperty("fraction", fraction);
  search_strip_->update();
}

// Both the start and the end of a search pass here, and each clears an earlier stop request. The
// timer of the strip is synced last, once its fraction, activity and visibility are set.
void FindInFilesDock::show_running(bool on) {
  running_ = on;
  stop_requested_ = false;
  stop_button_->setVisible(on);
  stop_separator_->setVisible(on);
  set_strip_fraction(-1.0);
  search_strip_->active = on;
  search_strip_->setVisible(on);
  search_strip_->sync_timer();
}

// The style sheet picks up the changed property only when the field is polished again.
void FindInFilesDock::show_regex_error(const QString& text) {
  regex_error_->setText(text);
  regex_error_->show();
  search_field_->setProperty("error", true);
  repolish(search_field_);
}

// Returns at once if no error is shown, which spares the field a needless polish on each search.
void FindInFilesDock::clear_regex_error() {
  if (regex_error_->isHidden()) return;
  regex_error_->hide();
  search_field_->setProperty("error", false);
  repolish(search_field_);
}

// Sets three notices. Those on checking and its end concern the folders of the last search, the
// one on rebuilding those of the present scope. It returns while the notices haven't been built.
void FindInFilesDock::refresh_check_state() {
  if (!check_chip_.frame || !done_chip_.frame || !rebuild_chip_.frame) return;
  FileTableService& tables = FileTableService::instance();
  QStringList checking;
  if (reconcile_seen_) {
    for (const QString& target : last_targets_)
      if (tables.is_reconciling(target)) checking << target;
  }
  if (!checking.isEmpty()) {
    const QString name = QFileInfo(checking.front()).fileName();
    // The root of a drive has no file name, so its path is shown instead.
    const QString first = name.isEmpty() ? checking.front() : name;
    // With three folders under check, the text names the first and counts 2 more.
    check_chip_.text->setText(
        checking.size() == 1
            ? tr("%1 is being checked — results may be incomplete").arg(first)
            : tr("%1 and %n more are being checked — results may be incomplete", nullptr,
                 static_cast<int>(checking.size() - 1))
                  .arg(first));
  }
  check_chip_.frame->setVisible(!checking.isEmpty());
  // Shown once a check that this search met has ended. It stays until the next search resets
  // reconcile_seen_ or a searched folder is checked again.
  done_chip_.frame->setVisible(reconcile_seen_ && checking.isEmpty());
  const QStringList targets = current_targets();
  rebuild_chip_.frame->setVisible(
      std::any_of(targets.begin(), targets.end(), [&tables](const QString& root) { return tables.is_rebuilding(root); }));
}

// Files from a search that has been replaced or abandoned carry an older epoch and are dropped.
void FindInFilesDock::on_files_matched(quint64 epoch, const QList<MatchedFile>& files) {
  if (epoch != epoch_) return;
  for (const MatchedFile& file : files) model_->append_file(epoch, file, file.lines, file.counts, file.spans, file.texts);
}

// Besides late reports of older searches, this ignores those that come after the present one has
// finished, so they can't overwrite its final status.
void FindInFilesDock::on_scan_progress(quint64 epoch, qint64 files_done, qint64 files_total, qint64 matches) {
  if (epoch != epoch_ || !running_) return;
  if (stop_requested_) {
    // The worker may have started over since the stop: it must see it again.
    worker_->cancel = true;
    return;
  }
  QString part;
  // A negative total means the number of files isn't known yet, so just the count so far is shown.
  if (files_total < 0) {
    set_strip_fraction(-1.0);
    part = tr("%Ln file(s)", nullptr, capped(files_done));
  } else {
    // No files at all counts as complete, which also avoids dividing by zero.
    set_strip_fraction(files_total == 0 ? 1.0 : static_cast<double>(files_done) / static_cast<double>(files_total));
    // The plural follows the total, which fills %Ln; the files done are formatted separately and
    // fill %1, as in "12 of 340 file(s)".
    part = tr("%1 of %Ln file(s)", nullptr, capped(files_total)).arg(number(capped(files_done)));
  }
  search_strip_->sync_timer();
  status_label_->setText(tr("Searching… %Ln match(es) · %1", nullptr, capped(matches)).arg(part));
}

// Ends the search that is on display, whether it ran through or was stopped.
void FindInFilesDock::on_scan_finished(quint64 epoch, qint64 elapsed_ms, int files, qint64 matches, bool stopped,
                                       const QString& index_note) {
  if (epoch != epoch_) return;
  show_running(false);
  // Puts what the model still holds back into rows, so the list agrees with the totals shown
  // below.
  model_->flush();
  const QString in = tr("in %Ln file(s)", nullptr, files);
  const int m = capped(matches);
  QString text;
  // A stopped search gives its matches and files but neither the time nor the index note, which go
  // with a complete run.
  if (stopped) {
    text = tr("Stopped · %Ln match(es) %1", nullptr, m).arg(in);
  } else {
    // The time is given to a tenth of a second: 1534 ms reads as 1.5 s.
    text = matches != 0 ? tr("%Ln match(es) %1 · %2 s", nullptr, m)
                              .arg(in, QLocale().toString(static_cast<double>(elapsed_ms) / 1000.0, 'f', 1))
                        : tr("Nothing found");
    if (!index_note.isEmpty()) text += QStringLiteral(" · ") + index_note;
  }
  status_label_->setText(text);
  // A check may have begun or ended while the scan ran, so the notices are brought up to date.
  refresh_check_state();
  FileTableService::instance().note_search_finished();
}

}  // namespace kiv_app
