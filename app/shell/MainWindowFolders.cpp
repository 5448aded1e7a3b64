// The folders panel in the window: its connections, the workspace folders
// kept in the settings across runs, and File > Open Folder.
#include <QDir>
#include <QSettings>
#include <QStackedWidget>

#include "app/folders/ProjectTreePanel.h"
#include "app/shell/MainWindow.h"

namespace kiv_app {

ProjectTreePanel* MainWindow::build_folders_panel() {
  project_tree = new ProjectTreePanel(side_stack);
  connect(project_tree, &ProjectTreePanel::openFileRequested, this, [this](const QString& path) { open_file_in_tab(path); });
  connect(project_tree, &ProjectTreePanel::freeRootsChanged, this, &MainWindow::persist_workspace_folders);
  connect(project_tree, &ProjectTreePanel::activeRootChanged, this, [this] {
    // While a project command moves the roots, the root it leaves active is
    // the window's choice, not the user's.
    if (!session_writes_held) fallback_root.clear();
    persist_active_root();
    sync_search_roots();
    update_title();
    schedule_lsp_root_check();
  });
  connect(project_tree, &ProjectTreePanel::openFolderRequested, this, &MainWindow::on_action_open_folder);
  connect(project_tree, &ProjectTreePanel::excludeFromDefenderRequested, this,
          [this](const QString& folder) { offer_defender_exclusion({folder}); });
  return project_tree;
}

void MainWindow::restore_workspace_folders(Folders folders) {
  if (folders != Folders::FromSettings) return;
  const QSettings settings;
  if (settings.contains(kWorkspaceFoldersKey)) {
    // A list of one comes back from the settings file as a plain string;
    // toStringList makes it a list again.
    for (const QString& folder : settings.value(kWorkspaceFoldersKey).toStringList()) project_tree->add_root(folder);
  } else {
    // First start: the folder the program was started in. A program started
    // from a desktop menu may run in "/", which is not a folder anyone means
    // to open (nor to watch and search whole).
    const QString working = QDir::currentPath();
    if (!QDir(working).isRoot()) project_tree->add_root(working);
  }
  const QString active = settings.value(kWorkspaceActiveRootKey).toString();
  if (!active.isEmpty()) project_tree->set_active_root(active);
}

void MainWindow::persist_workspace_folders() {
  if (!session_owner || project_tree == nullptr) return;
  QSettings().setValue(kWorkspaceFoldersKey, project_tree->free_roots());
}

void MainWindow::persist_active_root() {
  if (project_tree == nullptr || session_writes_held) return;
  if (session_owner && session_restored) QSettings().setValue(kWorkspaceActiveRootKey, project_tree->active_root());
  persist_session_tabs();
}

void MainWindow::restore_active_root(const QString& stored) {
  if (project_tree == nullptr || stored.isEmpty()) return;
  project_tree->set_active_root(stored);
  const QString active = project_tree->active_root();
  const QStringList roots = project_tree->roots();
  if (active != stored && active != MultiRootFileModel::canonical(stored) && !roots.isEmpty())
    project_tree->set_active_root(roots.first());
}

void MainWindow::on_action_open_folder() {
  const QString folder = ask_directory(tr("Open Folder"), {});
  if (!folder.isEmpty()) open_paths({folder});
}

}  // namespace kiv_app
