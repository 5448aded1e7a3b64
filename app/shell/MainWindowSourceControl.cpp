// The Source Control panel's refresh: when and for which folder, the worker
// thread that asks the provider, and the newest answer only reaching the
// panel.
#include <QThread>
#include <QTimer>

#include "app/io/FsPath.h"
#include "app/shell/ActivityBar.h"
#include "app/shell/MainWindow.h"
#include "app/vcs/SourceControlPanel.h"
#include "app/vcs/SourceControlWorker.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

// The worker gets no parent, since QObject::moveToThread refuses an object that has one. Once it
// lives on vcs_thread, the connections to and from it are queued: refresh runs over there, and its
// answer comes back on this window's thread, where touching widgets is allowed.
void MainWindow::start_source_control_worker() {
  // A queued signal copies its arguments through the meta-type system, so the list type has to be
  // registered before the first answer is delivered.
  qRegisterMetaType<QList<ChangeItem>>(kChangeItemListType);
  vcs_thread = new QThread(this);
  vcs_worker = new SourceControlWorker;
  vcs_worker->moveToThread(vcs_thread);
  // With no parent to delete it, the worker is freed when its thread finishes.
  connect(vcs_thread, &QThread::finished, vcs_worker, &QObject::deleteLater);
  connect(this, &MainWindow::requestSourceControlRefresh, vcs_worker, &SourceControlWorker::refresh);
  connect(vcs_worker, &SourceControlWorker::refreshed, this, &MainWindow::on_source_control_refreshed);
  vcs_thread->start();
}

void MainWindow::stop_source_control_worker() {
  if (vcs_thread == nullptr) return;
  vcs_thread->quit();
  // quit() only ends the event loop after the slot now running returns, so this can block for the
  // rest of a refresh. Destroying a QThread that still runs would abort the program.
  vcs_thread->wait();
}

void MainWindow::show_source_control_message(const QString& text) {
  if (vcs_refresh_timer) vcs_refresh_timer->stop();
  pending_vcs_info = nullptr;
  // An answer already on its way now carries an old epoch and cannot overwrite the text.
  ++vcs_epoch;
  source_control_panel->set_empty_state(text);
}

void MainWindow::refresh_source_control() {
  if (source_control_panel == nullptr) return;
  const editor::LoadedPlugin* provider = plugin_manager().find_vcs_provider();
  if (provider == nullptr || provider->info->vcs_list_changes == nullptr) {
    show_source_control_message(tr("No version control provider"));
    return;
  }
  const QString ctx = context_root();
  if (ctx.isEmpty()) {
    show_source_control_message(tr("No folder open"));
    return;
  }
  // The repository's working folder around ctx, else ctx itself.
  const QString root = lsp_root_path();
  vcs_root = root;
  pending_vcs_info = provider->info;
  pending_vcs_ctx = ctx;
  pending_vcs_root = root;
  if (vcs_refresh_timer == nullptr) {
    vcs_refresh_timer = new QTimer(this);
    vcs_refresh_timer->setSingleShot(true);
    vcs_refresh_timer->setInterval(kVcsRefreshDelayMs);
    connect(vcs_refresh_timer, &QTimer::timeout, this, &MainWindow::dispatch_source_control_refresh);
  }
  // Starting a running timer restarts it, so a burst of calls leads to one dispatch with the last
  // values stored.
  vcs_refresh_timer->start();
}

void MainWindow::dispatch_source_control_refresh() {
  if (pending_vcs_info == nullptr) return;
  // If epoch 4 is sent and then 5, the answer to 4 fails the comparison in
  // on_source_control_refreshed and only 5 is shown.
  ++vcs_epoch;
  emit requestSourceControlRefresh(reinterpret_cast<quintptr>(pending_vcs_info), pending_vcs_ctx, pending_vcs_root,
                                   vcs_epoch);
}

void MainWindow::on_source_control_refreshed(const QList<ChangeItem>& items, const QString& branch, bool listed,
                                             quint64 epoch) {
  if (epoch != vcs_epoch || source_control_panel == nullptr) return;
  staged_paths.clear();
  unstaged_paths.clear();
  discardable_paths.clear();
  // A file staged and then edited again has both statuses set and lands in both lists. An
  // untracked file can be staged but is kept out of discardable_paths, so discard_all leaves it
  // alone.
  for (const ChangeItem& item : items) {
    if (item.index_status != 0) staged_paths.append(item.abs_path);
    if (item.worktree_status != 0) {
      unstaged_paths.append(item.abs_path);
      if (item.worktree_status != kStatusUntracked) discardable_paths.append(item.abs_path);
    }
  }
  source_control_panel->set_branch(branch);
  if (!items.isEmpty())
    source_control_panel->set_changes(items);
  else
    source_control_panel->set_empty_state(listed ? tr("No changes") : tr("Not a git repository"));
}

void MainWindow::refresh_source_control_if_active() {
  if (active_activity == ActivityBar::kGit) refresh_source_control();
}

}  // namespace kiv_app
