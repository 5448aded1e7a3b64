#include <QFileInfo>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "app/editor/EditorWidget.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectFile.h"
#include "app/projects/ProjectPaths.h"
#include "app/session/OpenJournal.h"
#include "app/session/RecoveryKeeper.h"
#include "app/session/RecoveryStore.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "editor/encoding/TextEncoding.h"

namespace kiv_app {

namespace {

// Set by the first window that claims the session; never cleared, so a
// later window of the same process cannot take the records over.
bool session_claimed = false;

bool restore_tabs_setting() { return SettingsStore::instance().value(settings::kSessionRestoreTabs).toBool(); }

// The tabs of a project's record that this system can reach; a record of
// the free folders as it is. The active mark follows its tab, -1 when that
// tab went.
session::SessionState usable_session(const QString& owner, const session::SessionState& state) {
  if (owner.isEmpty()) return state;
  session::SessionState usable;
  for (qsizetype index = 0; index < state.tabs.size(); ++index) {
    const session::TabRecord& tab = state.tabs.at(index);
    if (!tab.path.isEmpty() && reach_of(owner, tab.path) != 0) continue;
    if (index == state.activeIndex) usable.activeIndex = int(usable.tabs.size());
    usable.tabs.append(tab);
  }
  if (!state.activeRoot.isEmpty() && reach_of(owner, state.activeRoot) == 0) usable.activeRoot = state.activeRoot;
  return usable;
}

// A tab without a path is told apart by its recovery id alone; paths are
// the same file under any spelling same_path accepts.
bool same_tab_key(const QString& a, const QString& b) {
  if (a.startsWith(session::kRecoveryKeyPrefix) || b.startsWith(session::kRecoveryKeyPrefix)) return a == b;
  return same_path(a, b);
}

// Orphans sort after every recorded tab, among themselves in queue order.
constexpr int kOrphanRank = std::numeric_limits<int>::max();
// How often a restore turn looks whether a tab's fingerprint is ready, ms.
constexpr int kRestoreBasePollMs = 5;

// The record position of each queued tab (owners in order, tabs in each
// owner's record order), whatever order the plan opens them in.
QList<int> record_ranks(const QList<session::OwnedState>& planned, const QList<session::QueuedTab>& queue) {
  QList<session::QueuedTab> recorded;
  for (const session::OwnedState& owned : planned)
    for (const session::TabRecord& tab : owned.state.tabs) recorded.append({tab, owned.owner});
  QList<bool> taken(recorded.size(), false);
  QList<int> ranks;
  for (const session::QueuedTab& queued : queue) {
    qsizetype rank = 0;
    while (rank < recorded.size() &&
           (taken.at(rank) || recorded.at(rank).owner != queued.owner || !(recorded.at(rank).tab == queued.tab)))
      ++rank;
    if (rank < recorded.size()) taken[rank] = true;
    ranks.append(int(rank));
  }
  return ranks;
}

}  // namespace

void MainWindow::connect_session_signals() {
  connect(tabs, &EditorTabWidget::tabsChanged, this, &MainWindow::persist_session_tabs);
  connect(tabs, &QTabWidget::currentChanged, this, &MainWindow::persist_session_tabs);
  connect(tabs->tabBar(), &QTabBar::tabMoved, this, &MainWindow::persist_session_tabs);
  connect(&SettingsStore::instance(), &SettingsStore::changed, this, [this](const QString& key) {
    if (key != settings::kSessionRestoreTabs) return;
    // Only the window that keeps the records may drop one: another window
    // would remove what the owner just wrote and could not write it back.
    if (session_owner && !restore_tabs_setting()) {
      session::clear();
      session_records.forget(session::Target{});
    }
    persist_session_tabs();
  });
}

void MainWindow::set_session_owner() {
  if (session_claimed) return;
  session_claimed = true;
  session_owner = true;
  persist_workspace_folders();
}

session::Target MainWindow::target_of(const QString& owner) {
  return owner.isEmpty() ? session::Target{} : session::Target{project::session_file_for(owner)};
}

QStringList MainWindow::session_owners() const {
  QStringList owners;
  for (const OpenProject& project : projects.projects()) owners << project.file;
  owners << QString();
  return owners;
}

QString MainWindow::session_owner_of(const QString& path) const {
  if (path.isEmpty() || path.startsWith(session::kRecoveryKeyPrefix)) return {};
  return projects.owner_of(path);
}

QList<session::StripTab> MainWindow::recordable_strip(QString& active_key, bool recovery_only) const {
  QList<session::StripTab> strip;
  active_key.clear();
  for (int index = 0; index < tabs->count(); ++index) {
    const auto* tab = qobject_cast<const DocumentTab*>(tabs->widget(index));
    if (tab == nullptr) continue;
    const QString path = tab->path_empty() ? QString() : to_qstring(tab->current_path());
    const QString owner = session_owner_of(path);
    // A dirty tab the keeper has not written yet will be written within
    // its pause, so it counts as held already.
    const bool held = !recovery_keeper->file_of(tab).isEmpty() ||
                      (tab->is_dirty() && tab->can_recover() && policy_of(owner).keep_unsaved);
    if (!held && (recovery_only || path.isEmpty())) continue;

    session::TabRecord record;
    record.path = path;
    if (held) record.recovery = tab->recovery_id;
    if (const auto* editor = qobject_cast<const EditorWidget*>(tab); editor != nullptr && editor->forced_encoding())
      record.encoding = QString::fromLatin1(editor::encoding::to_id(*editor->forced_encoding()));
    if (path.isEmpty()) record.title = tab->title;
    if (tab == tabs->currentWidget()) active_key = session::tab_key(record);
    strip.append({record, owner});
  }
  return strip;
}

void MainWindow::persist_session_tabs() {
  if (!session_owner || restore_started || session_writes_held || !session_restored) return;
  QString active_key;
  const QList<session::StripTab> strip = recordable_strip(active_key, !restore_tabs_setting());
  if (!active_key.isEmpty()) {
    const QString owner = session_owner_of(active_key);
    active_tab_keys.insert(owner, active_key);
    session::store_active_owner(owner);
  }
  // The root the window chose itself after a close is not the project's
  // until the user picks it.
  if (project_tree != nullptr && !project_tree->current_project().isEmpty() &&
      project_tree->active_root() != fallback_root)
    recorded_active_roots.insert(project_tree->current_project(), project_tree->active_root());
  QList<session::OwnerSlice> slices;
  for (const QString& owner : session_owners()) slices.append({owner, active_tab_keys.value(owner)});
  for (session::OwnedState& owned : session::split_by_owner(strip, slices)) {
    if (!owned.owner.isEmpty()) owned.state.activeRoot = recorded_active_root(owned.owner);
    session_records.save(target_of(owned.owner), as_written(owned.owner, owned.state));
  }
}

session::SessionState MainWindow::restorable(const QString& owner, const session::SessionState& state) const {
  const session::SessionState held = as_held(owner, usable_session(owner, state));
  if (owner.isEmpty()) return held;
  // A record is a file of the project's folder, written by anyone: a tab
  // of a file this project does not hold is not the project's to reopen.
  session::SessionState kept;
  kept.activeRoot = held.activeRoot;
  for (qsizetype index = 0; index < held.tabs.size(); ++index) {
    const session::TabRecord& tab = held.tabs.at(index);
    if (!tab.path.isEmpty() && !same_path(session_owner_of(tab.path), owner)) {
      qWarning("session: %s names %s outside the project; skipped", qUtf8Printable(owner), qUtf8Printable(tab.path));
      continue;
    }
    if (index == held.activeIndex) kept.activeIndex = int(kept.tabs.size());
    kept.tabs.append(tab);
  }
  return kept;
}

session::SessionState MainWindow::as_written(const QString& owner, const session::SessionState& state) const {
  if (owner.isEmpty()) return state;
  session::SessionState written = state;
  for (session::TabRecord& tab : written.tabs) {
    if (tab.path.isEmpty()) continue;
    const QString recorded = projects.as_recorded(tab.path);
    tab.resolved = recorded != tab.path;
    tab.path = recorded;
  }
  return written;
}

session::SessionState MainWindow::as_held(const QString& owner, const session::SessionState& state) const {
  if (owner.isEmpty()) return state;
  session::SessionState held = state;
  for (session::TabRecord& tab : held.tabs) {
    if (tab.resolved) tab.path = projects.as_opened(tab.path);
    tab.resolved = false;
  }
  return held;
}

QStringList MainWindow::with_recorded_spellings(const QStringList& paths) const {
  QStringList spellings;
  for (const QString& path : paths) {
    spellings << path;
    const QString recorded = projects.as_recorded(path);
    if (recorded != path) spellings << recorded;
  }
  return spellings;
}

QString MainWindow::recorded_active_root(const QString& project_file) const {
  const QString root = recorded_active_roots.value(project_file);
  if (root.isEmpty()) return {};
  if (const OpenProject::Folder* folder = projects.folder_of(project_file, root)) return folder->recorded;
  if (roots_of_project(project_file).contains(root)) return root;
  return {};
}

void MainWindow::restore_session_tabs() {
  if (restore_started) {
    qWarning("Session restore already in progress; ignoring re-entry");
    return;
  }
  const QString stored_active_root = QSettings().value(kWorkspaceActiveRootKey).toString();
  session_restored = true;
  restore_started = true;
  restore_queue.clear();
  restore_ranks.clear();
  front_tab_key.clear();
  front_tab = nullptr;
  front_tab_chosen = false;
  quarantine_skips.clear();
  orphan_scans.clear();

  const bool restore_tabs = restore_tabs_setting();
  QSet<QString> known_ids;
  QList<session::OwnedState> planned;
  for (const QString& owner : session_owners()) {
    const session::Target target = target_of(owner);
    const session::SessionState stored = session::load(target);
    session_records.note(target, stored);
    const session::SessionState usable = restorable(owner, stored);
    if (usable.activeIndex >= 0 && usable.activeIndex < usable.tabs.size())
      active_tab_keys.insert(owner, session::tab_key(usable.tabs.at(usable.activeIndex)));
    // A record's own recovery files are never orphans, even when this
    // restore leaves its tab out.
    for (const session::TabRecord& tab : stored.tabs)
      if (!tab.recovery.isEmpty()) known_ids.insert(tab.recovery);
    if (!owner.isEmpty()) {
      recorded_active_roots.insert(owner, usable.activeRoot);
      if (!usable.activeRoot.isEmpty() && project_tree != nullptr) project_tree->set_active_root(usable.activeRoot);
    }
    planned.append({owner, restore_tabs ? usable : session::recovered_only(usable)});
  }
  orphan_scans.append({recovery_store::app_dir(), known_ids, QString()});
  for (const QString& owner : session_owners())
    if (!owner.isEmpty()) orphan_scans.append({recovery_store::project_dir(owner), known_ids, owner});
  restore_active_root(stored_active_root);

  QString preferred = session::active_owner();
  if (const QString wanted = std::exchange(startup_project, {}); !wanted.isEmpty()) {
    if (project_tree != nullptr) activate_folder_of(wanted, recorded_active_roots.value(wanted));
    if (active_tab_keys.contains(wanted)) {
      preferred = wanted;
      if (session_owner) session::store_active_owner(wanted);
    }
  }
  const session::RestorePlan plan = session::restore_plan(planned, preferred);
  restore_placed.clear();
  queue_plan(planned, plan);
  front_tab_key = plan.activeKey;
  keep_in_front(tabs->currentWidget());
  QTimer::singleShot(0, this, &MainWindow::restore_next_tab);
}

void MainWindow::queue_plan(const QList<session::OwnedState>& planned, const session::RestorePlan& plan) {
  // Tabs planned later go after every recorded tab placed or queued before.
  int base = 0;
  for (const int rank : restore_ranks)
    if (rank != kOrphanRank) base = std::max(base, rank + 1);
  for (const PlacedTab& placed : restore_placed)
    if (placed.rank != kOrphanRank) base = std::max(base, placed.rank + 1);
  // Orphans queued already have no rank of their own.
  while (restore_ranks.size() < restore_queue.size()) restore_ranks.append(kOrphanRank);
  for (const int rank : record_ranks(planned, plan.queue)) restore_ranks.append(base + rank);
  restore_queue.append(plan.queue);
}

void MainWindow::restore_next_tab() {
  if (restore_queue.isEmpty() && !orphan_scans.isEmpty()) queue_orphans();
  if (restore_queue.isEmpty()) {
    finish_restore();
    return;
  }

  // A queued tab may take several turns, so that none waits on the disk or
  // does more than one tab's opening: its file's open marker is synced to
  // disk off this thread first (the open follows when it is there); a
  // tab's recorded changes go in on a later turn than its file opens, once
  // the fingerprint of the file on disk they apply to is ready.
  const session::QueuedTab queued = restore_queue.first();
  const int rank = restore_ranks.isEmpty() ? kOrphanRank : restore_ranks.first();
  const session::TabRecord& tab = queued.tab;
  QString file;
  // A live id belongs to a tab some window of this process still shows:
  // its file is that tab's, not this one's to apply.
  if (!tab.recovery.isEmpty() && !recovery_store::is_live(tab.recovery)) {
    file = orphan_files.value(tab.recovery);
    if (file.isEmpty()) file = recovery_store::find(queued.owner, tab.recovery);
  }
  const bool opens_file = !tab.path.isEmpty() && QFileInfo(tab.path).isFile();
  // Read once: nothing below changes the tabs before the file is opened.
  DocumentTab* const showing = opens_file ? tab_showing(tab.path) : nullptr;
  const bool file_shown = showing != nullptr;
  const auto next_turn = [this] { restore_next_tab(); };
  if (opens_file && !file_shown && !journal::is_quarantined(tab.path) && !journal::marks(tab.path)) {
    journal::mark_later(tab.path, this, next_turn);
    return;
  }
  if (!file.isEmpty() && file_shown) {
    const auto* editor = qobject_cast<const EditorWidget*>(showing);
    if (editor != nullptr && editor->recovery_base_pending()) {
      QTimer::singleShot(kRestoreBasePollMs, this, next_turn);
      return;
    }
  }
  if (!file.isEmpty() && (!opens_file || file_shown) && !journal::is_quarantined(file) && !journal::marks(file)) {
    journal::mark_later(file, this, next_turn);
    return;
  }

  QSet<QWidget*> shown;
  for (int index = 0; index < tabs->count(); ++index) shown.insert(tabs->widget(index));
  const bool was_restoring = std::exchange(restoring, true);
  const QString previous_owner = std::exchange(restore_owner, queued.owner);
  bool done = true;
  if (!file.isEmpty() && opens_file && !file_shown) {
    // The file now; its changes on a later turn.
    open_file_in_tab(tab.path, false, encoding_of(tab));
    done = tab_showing(tab.path) == nullptr;
  } else if (!file.isEmpty()) {
    DocumentTab* restored = restore_recovered_tab(queued, file);
    if (restored != nullptr && session::tab_key(tab) == front_tab_key) {
      front_tab = restored;
      front_tab_key.clear();
    }
  } else if (opens_file) {
    open_file_in_tab(tab.path, false, encoding_of(tab));
    if (tab.path == front_tab_key) {
      front_tab = tab_showing(tab.path);
      front_tab_key.clear();
    }
  }
  restoring = was_restoring;
  restore_owner = previous_owner;
  if (done) {
    restore_queue.removeFirst();
    if (!restore_ranks.isEmpty()) restore_ranks.removeFirst();
    orphan_files.remove(tab.recovery);
  }

  QList<QWidget*> created;
  for (int index = 0; index < tabs->count(); ++index)
    if (!shown.contains(tabs->widget(index))) created.append(tabs->widget(index));
  if (created.size() == 1) {
    place_restored_tab(created.first(), rank);
    last_restored = created.first();
  }
  // The tab the restore ends on stays in front, so it paints first and the
  // user is not moved around.
  if (front_tab != nullptr && tabs->indexOf(front_tab) >= 0 && tabs->currentWidget() != front_tab)
    tabs->setCurrentWidget(front_tab);

  QTimer::singleShot(0, this, &MainWindow::restore_next_tab);
}

std::optional<editor::encoding::TextEncoding> MainWindow::encoding_of(const session::TabRecord& tab) {
  if (tab.encoding.isEmpty()) return std::nullopt;
  const std::optional<editor::encoding::TextEncoding> encoding = editor::encoding::from_id(tab.encoding.toStdString());
  if (!encoding)
    qWarning("session: unknown encoding id %s for %s - detecting", qUtf8Printable(tab.encoding),
             qUtf8Printable(tab.path));
  return encoding;
}

void MainWindow::finish_restore() {
  if (front_tab != nullptr && tabs->indexOf(front_tab) >= 0 && tabs->currentWidget() != front_tab) {
    tabs->setCurrentWidget(front_tab);
    give_open_marker_to(front_tab);
  } else if (front_tab == nullptr && last_restored != nullptr && tabs->indexOf(last_restored) >= 0) {
    // Without a tab to keep in front, the restore ends where the last open
    // would have left it.
    tabs->setCurrentWidget(last_restored);
  }
  last_restored = nullptr;
  const bool take_active = front_tab_chosen && front_tab != nullptr && tabs->currentWidget() == front_tab;
  front_tab = nullptr;
  front_tab_chosen = false;
  front_tab_key.clear();
  restore_placed.clear();
  restore_started = false;
  drop_quarantine_skips();
  record_tabs_opened_meanwhile(session_owners(), take_active);
  emit sessionRestoreFinished();
}

void MainWindow::place_restored_tab(QWidget* created, int rank) {
  const auto index_of = [this](const PlacedTab& placed) { return placed.tab ? tabs->indexOf(placed.tab) : -1; };
  qsizetype slot = 0;
  while (slot < restore_placed.size() && restore_placed.at(slot).rank <= rank) ++slot;
  const int from = tabs->indexOf(created);
  int to = -1;
  // Beside its nearest placed neighbour, so tabs the restore did not open
  // keep their places among themselves.
  for (qsizetype placed = slot; placed-- > 0 && to < 0;)
    if (const int after = index_of(restore_placed.at(placed)); after >= 0) to = after < from ? after + 1 : after;
  for (qsizetype placed = slot; placed < restore_placed.size() && to < 0; ++placed)
    if (const int before = index_of(restore_placed.at(placed)); before >= 0) to = before < from ? before : before - 1;
  if (to >= 0 && to != from) tabs->tabBar()->moveTab(from, to);
  restore_placed.insert(slot, {rank, created});
}

void MainWindow::keep_in_front(QWidget* widget) {
  if (!restore_started) return;
  const auto* tab = qobject_cast<const DocumentTab*>(widget);
  if (tab == nullptr || tab->path_empty()) return;
  front_tab = widget;
  front_tab_chosen = true;
  front_tab_key.clear();
}

void MainWindow::record_tabs_opened_meanwhile(const QStringList& owners, bool take_active) {
  if (!session_owner || !restore_tabs_setting()) return;
  QString active_key;
  const QList<session::StripTab> strip = recordable_strip(active_key, false);
  const QString key = take_active ? active_key : QString();
  const QString key_owner = key.isEmpty() ? QString() : session_owner_of(key);
  for (const QString& owner : owners) add_open_tabs_to_record(owner, strip, owner == key_owner ? key : QString());
  if (!key.isEmpty() && owners.contains(key_owner)) {
    active_tab_keys.insert(key_owner, key);
    session::store_active_owner(key_owner);
  }
}

void MainWindow::add_open_tabs_to_record(const QString& owner, const QList<session::StripTab>& strip,
                                         const QString& active_key) {
  const session::Target target = target_of(owner);
  session::SessionState state = as_held(owner, session::load(target));
  const auto stored_index = [&state](const QString& key) -> int {
    for (qsizetype index = 0; index < state.tabs.size(); ++index)
      if (same_tab_key(session::tab_key(state.tabs.at(index)), key)) return int(index);
    return -1;
  };
  bool changed = false;
  for (const session::StripTab& strip_tab : strip) {
    if (strip_tab.owner != owner || stored_index(session::tab_key(strip_tab.tab)) >= 0) continue;
    state.tabs.append(strip_tab.tab);
    changed = true;
  }
  if (!active_key.isEmpty()) {
    const int index = stored_index(active_key);
    if (index >= 0 && index != state.activeIndex) {
      state.activeIndex = index;
      changed = true;
    }
  }
  if (!changed) return;
  state = as_written(owner, state);
  // A failed write leaves the cache as it was, so the next record tries again.
  if (session::save(target, state)) session_records.note(target, state);
}

void MainWindow::drop_quarantine_skips() {
  for (auto skipped = quarantine_skips.cbegin(); skipped != quarantine_skips.cend(); ++skipped) {
    const session::Target target = target_of(skipped.key());
    if (target.is_project() && !session_owner) continue;
    if (session::drop_tabs(target, with_recorded_spellings(skipped.value()))) session_records.forget(target);
  }
  quarantine_skips.clear();
}

void MainWindow::drop_from_session(const QString& path) {
  for (const QString& owner : session_owners()) {
    // The start-up drops the path from the global record itself.
    if (owner.isEmpty()) continue;
    const session::Target target = target_of(owner);
    if (session::drop_tabs(target, with_recorded_spellings({path}))) session_records.forget(target);
  }
}

}  // namespace kiv_app
