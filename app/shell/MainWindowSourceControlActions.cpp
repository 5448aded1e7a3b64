// The Source Control panel's actions on the repository: stage, unstage,
// commit, discard and ignore, each through the provider found anew, with
// the list, the diff tabs and the editor tabs brought up to date after.
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <utility>

#include "app/editor/EditorWidget.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/vcs/DiffView.h"
#include "app/vcs/SourceControlPanel.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

// Returns null when no provider is found. A provider may also leave single functions null, so
// callers test the one they need as well.
const EditorPluginInfo* MainWindow::vcs_provider() {
  const editor::LoadedPlugin* plugin = plugin_manager().find_vcs_provider();
  return plugin != nullptr ? plugin->info : nullptr;
}

// No is the default button, so pressing Enter by habit does not confirm, and any result other than
// Yes counts as a refusal.
bool MainWindow::confirm_destructive(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  return modal::exec(box) == QMessageBox::Yes;
}

// The UTF-8 buffer handed to the provider is a temporary that dies at the end of the statement, so
// its pointer is good only during the call. The same holds for the other provider calls here.
void MainWindow::stage_file(const QString& absPath) {
  const EditorPluginInfo* provider = vcs_provider();
  if (provider == nullptr || provider->vcs_stage == nullptr) return;
  // A failure shows in the refreshed list.
  provider->vcs_stage(absPath.toUtf8().constData());
  rebuild_diff_tabs_for_path(absPath);
  refresh_source_control();
}

void MainWindow::unstage_file(const QString& absPath) {
  const EditorPluginInfo* provider = vcs_provider();
  if (provider == nullptr || provider->vcs_unstage == nullptr) return;
  provider->vcs_unstage(absPath.toUtf8().constData());
  rebuild_diff_tabs_for_path(absPath);
  refresh_source_control();
}

// Works from the list left by the last accepted refresh, which includes untracked files, rather
// than asking the provider again.
void MainWindow::stage_all() {
  const EditorPluginInfo* provider = vcs_provider();
  if (provider == nullptr || provider->vcs_stage == nullptr) return;
  // std::as_const keeps the range-for from detaching, and so copying, the shared list.
  for (const QString& path : std::as_const(unstaged_paths)) provider->vcs_stage(path.toUtf8().constData());
  refresh_source_control();
}

void MainWindow::unstage_all() {
  const EditorPluginInfo* provider = vcs_provider();
  if (provider == nullptr || provider->vcs_unstage == nullptr) return;
  for (const QString& path : std::as_const(staged_paths)) provider->vcs_unstage(path.toUtf8().constData());
  refresh_source_control();
}

// A message of blanks alone is refused, but an accepted one is passed on untrimmed. The commit
// goes to vcs_root, which refresh_source_control set last.
void MainWindow::commit_changes(const QString& message) {
  const EditorPluginInfo* provider = vcs_provider();
  if (provider == nullptr || provider->vcs_commit == nullptr || vcs_root.isEmpty() || message.trimmed().isEmpty())
    return;
  const int result = provider->vcs_commit(vcs_root.toUtf8().constData(), message.toUtf8().constData());
  // The two failures the user can act on are tested before the general one, which would otherwise
  // catch them and report just "Commit failed".
  if (result == EDITOR_ERR_NOTHING_STAGED) {
    statusBar()->showMessage(tr("Nothing staged to commit"), kStatusMessageMs);
    return;
  }
  if (result == EDITOR_ERR_VCS_IDENTITY) {
    statusBar()->showMessage(tr("Set git user.name and user.email to commit"), kIdentityReportMs);
    return;
  }
  if (result != EDITOR_OK) {
    statusBar()->showMessage(tr("Commit failed"), kStatusMessageMs);
    return;
  }
  // Reached only on success; after a failure the typed message stays in the panel for another try.
  source_control_panel->clear_message();
  refresh_source_control();
  // A commit is not tied to one path, so every editor tab recomputes its state.
  for (EditorWidget* editor : editor_tabs()) editor->recompute_vcs();
  // Paths are gathered first and rebuilt afterwards, so no tab is rebuilt while the tabs are being
  // walked. Two tabs on a.txt and one on b.txt give two rebuilds, not three.
  QStringList rebuilt;
  for (const DiffView* diff : diff_tabs()) {
    const QString path = diff->model().path;
    if (!rebuilt.contains(path)) rebuilt.append(path);
  }
  for (const QString& path : rebuilt) rebuild_diff_tabs_for_path(path);
  statusBar()->showMessage(tr("Committed"), kStatusMessageMs);
}

void MainWindow::discard_file(const QString& absPath) {
  const EditorPluginInfo* provider = vcs_provider();
  if (provider == nullptr || provider->vcs_discard == nullptr) return;
  if (!confirm_destructive(tr("Discard changes"),
                           tr("Discard changes to %1? This cannot be undone.").arg(QFileInfo(absPath).fileName())))
    return;
  if (provider->vcs_discard(absPath.toUtf8().constData()) != EDITOR_OK) {
    statusBar()->showMessage(tr("Discard failed"), kStatusMessageMs);
    return;
  }
  // Comes after the provider has succeeded, so the tab reads the restored file; a refused or
  // failed discard leaves the tabs as they were.
  reload_tab_for_path(absPath);
  rebuild_diff_tabs_for_path(absPath);
  refresh_source_control();
}

void MainWindow::add_to_gitignore(const QString& absPath) {
  const EditorPluginInfo* provider = vcs_provider();
  if (provider == nullptr || provider->vcs_ignore == nullptr) return;
  if (provider->vcs_ignore(absPath.toUtf8().constData()) != EDITOR_OK) {
    statusBar()->showMessage(tr("Failed to update .gitignore"), kStatusMessageMs);
    return;
  }
  statusBar()->showMessage(tr("Added %1 to .gitignore").arg(QFileInfo(absPath).fileName()), kStatusMessageMs);
  refresh_source_control();
}

void MainWindow::discard_all() {
  const EditorPluginInfo* provider = vcs_provider();
  if (provider == nullptr || provider->vcs_discard == nullptr || discardable_paths.isEmpty()) return;
  // The lists may change while the box is open; the user agreed to these.
  const QStringList paths = discardable_paths;
  if (!confirm_destructive(tr("Discard all changes"),
                           tr("Discard changes to %n files? This cannot be undone.", nullptr, paths.size())))
    return;
  // One failure does not stop the rest. With five paths and two failures, three tabs are reloaded
  // and the message counts 2.
  int failures = 0;
  for (const QString& path : paths) {
    if (provider->vcs_discard(path.toUtf8().constData()) != EDITOR_OK) {
      ++failures;
      continue;
    }
    reload_tab_for_path(path);
  }
  // Runs after failures too, so the panel is brought in line with what was really discarded.
  refresh_source_control();
  if (failures > 0)
    statusBar()->showMessage(tr("%n files could not be discarded", nullptr, failures), kStatusMessageMs);
}

}  // namespace kiv_app
