// The session of a project opened after the window's start-up restore (or
// in a window that keeps no workspace): its recorded tabs join the restore
// queue, its remembered folder becomes active, and its recovery folder is
// scanned for records no session names. Closing the project withdraws what
// of it still waits. Also where the open projects are kept for the next
// start.
#include <QSettings>
#include <QTimer>

#include "app/folders/ProjectTreePanel.h"
#include "app/projects/ProjectPaths.h"
#include "app/session/RecoveryStore.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"

namespace kiv_app {

void MainWindow::append_project_restore(const QString& project_file, bool restore_running) {
  const session::Target target = target_of(project_file);
  const session::SessionState stored = session::load(target);
  session_records.note(target, stored);
  const session::SessionState usable = restorable(project_file, stored);
  recorded_active_roots.insert(project_file, activate_folder_of(project_file, usable.activeRoot));

  // A record's own recovery files are never orphans, even when this restore
  // leaves their tabs out.
  QSet<QString> known_ids;
  for (const session::TabRecord& tab : stored.tabs)
    if (!tab.recovery.isEmpty()) known_ids.insert(tab.recovery);
  orphan_scans.append({recovery_store::project_dir(project_file), known_ids, project_file});

  const bool restore_tabs = SettingsStore::instance().value(settings::kSessionRestoreTabs).toBool();
  const QList<session::OwnedState> planned = {{project_file, restore_tabs ? usable : session::recovered_only(usable)}};
  const session::RestorePlan plan = session::restore_plan(planned, project_file);
  if (!plan.activeKey.isEmpty()) {
    active_tab_keys.insert(project_file, plan.activeKey);
    // The project just opened is what the user wants to see, not the tab
    // an earlier restore or the user had in front.
    front_tab_key = plan.activeKey;
    front_tab = nullptr;
    front_tab_chosen = false;
    if (session_owner) session::store_active_owner(project_file);
  }
  queue_plan(planned, plan);
  // A running restore reaches the new tabs by itself.
  if (!restore_running) QTimer::singleShot(0, this, &MainWindow::restore_next_tab);
}

void MainWindow::drop_restore_of(const QString& owner) {
  for (qsizetype index = restore_queue.size(); index-- > 0;) {
    if (restore_queue.at(index).owner != owner) continue;
    if (session::tab_key(restore_queue.at(index).tab) == front_tab_key) front_tab_key.clear();
    restore_queue.removeAt(index);
    if (index < restore_ranks.size()) restore_ranks.removeAt(index);
  }
  if (!owner.isEmpty()) orphan_scans.removeIf([&owner](const OrphanScan& scan) { return scan.owner == owner; });
  const QStringList skipped = quarantine_skips.take(owner);
  // Only the window that keeps the records rewrites a project's.
  if (skipped.isEmpty() || (!owner.isEmpty() && !session_owner)) return;
  const session::Target target = target_of(owner);
  if (session::drop_tabs(target, with_recorded_spellings(skipped))) session_records.forget(target);
}

QString MainWindow::activate_folder_of(const QString& project_file, const QString& remembered) {
  if (project_tree == nullptr) return {};
  const QStringList roots = roots_of_project(project_file);
  if (roots.isEmpty()) return {};
  QString chosen = roots.first();
  // The record may name the folder as the project file spells it or as the
  // tree shows it (links resolved).
  const OpenProject::Folder* folder = remembered.isEmpty() ? nullptr : projects.folder_of(project_file, remembered);
  for (const QString& root : roots) {
    if (remembered.isEmpty()) break;
    if (same_path(root, remembered) ||
        (folder != nullptr && (same_path(root, folder->recorded) || same_path(root, folder->opened))))
      chosen = root;
  }
  project_tree->set_active_root(chosen);
  return chosen;
}

void MainWindow::persist_open_projects() {
  if (!session_owner) return;
  QStringList files;
  for (const OpenProject& project : projects.projects()) files << project.file;
  QSettings().setValue(kOpenProjectsKey, files);
}

}  // namespace kiv_app
