// Closing the projects of a window and changing them: File > Project >
// Close, Close Others, Close All and Rename, and the folders panel's
// requests to rename or close a project and to add or take out a folder.
// A change is written to the project file at once and then told to the
// other windows, which read the file again.
#include <QApplication>
#include <QInputDialog>
#include <QScopeGuard>
#include <QStatusBar>
#include <utility>

#include "app/folders/ProjectTreePanel.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectPaths.h"
#include "app/search/FindInFilesDock.h"
#include "app/session/RecoveryKeeper.h"
#include "app/services/FileTableService.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/tabs/DocumentTab.h"
#include "app/tabs/EditorTabWidget.h"

namespace kiv_app {

QString MainWindow::close_refused_message() {
  return tr("The project was not closed: close the open dialog or menu first.");
}

QList<DocumentTab*> MainWindow::tabs_of_project(const QString& project_file) const {
  QList<DocumentTab*> owned;
  for (int index = 0; index < tabs->count(); ++index) {
    auto* tab = qobject_cast<DocumentTab*>(tabs->widget(index));
    if (tab == nullptr || tab->path_empty()) continue;
    const QString path = to_qstring(tab->current_path());
    if (!path.startsWith(session::kRecoveryKeyPrefix) && session_owner_of(path) == project_file) owned << tab;
  }
  return owned;
}

bool MainWindow::close_project(const QString& project_file) {
  const OpenProject* project = projects.find(project_file);
  if (project == nullptr) return true;
  const QString key = project->file;
  if (project_busy || QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) {
    statusBar()->showMessage(close_refused_message(), kStatusReportMs);
    return false;
  }
  const bool was_busy = std::exchange(project_busy, true);
  const auto done = qScopeGuard([this, was_busy] { project_busy = was_busy; });

  // Changes a recovery record holds come back with the project; only the
  // others are asked about.
  QList<DocumentTab*> dirty;
  for (DocumentTab* tab : tabs_of_project(key))
    if (tab->is_dirty()) dirty << tab;
  if (!save_or_discard(unprotected(dirty))) return false;

  drop_restore_of(key);
  if (restore_started) record_tabs_opened_meanwhile({key}, false);
  QList<DocumentTab*> closing_tabs = tabs_of_project(key);

  // A search or a change list under way may be of the project's folders;
  // neither may report into the window once they are gone.
  if (find_dock != nullptr && find_dock->search_running()) find_dock->cancel_search();
  ++vcs_epoch;
  QString noted_root;
  {
    const bool was_held = std::exchange(session_writes_held, true);
    const auto release = qScopeGuard([this, was_held] { session_writes_held = was_held; });
    noted_root = project_tree != nullptr ? project_tree->active_root() : QString();
    // The current tab goes last, so the tabs beside it do not flash up.
    if (const qsizetype current = closing_tabs.indexOf(current_tab()); current >= 0)
      closing_tabs.move(current, closing_tabs.size() - 1);
    for (DocumentTab* tab : closing_tabs) {
      recovery_keeper->release(tab, tab->is_dirty() ? RecoveryKeeper::KeepFile : RecoveryKeeper::DeleteFile);
      tabs->removeTab(tabs->indexOf(tab));
      delete tab;
    }
    show_project_sections(key);
    projects.close(key);
    project_overrides.remove(key);
    sync_autosave_timer();
    active_tab_keys.remove(key);
    recorded_active_roots.remove(key);
    if (project_tree != nullptr && project_tree->active_root() != noted_root)
      fallback_root = project_tree->active_root();
  }
  persist_open_projects();
  persist_active_root();
  follow_project_change();
  retract_status_line(close_refused_message());
  return true;
}

void MainWindow::close_projects_except(const QString& keep) {
  QStringList closing_files;
  for (const OpenProject& project : projects.projects())
    if (keep.isEmpty() || !same_path(project.file, keep)) closing_files << project.file;
  for (const QString& file : closing_files)
    if (!close_project(file)) return;
}

void MainWindow::rename_project(const QString& project_file) {
  const OpenProject* project = projects.find(project_file);
  if (project == nullptr) return;
  QInputDialog dialog(this);
  dialog.setWindowTitle(tr("Rename Project"));
  dialog.setLabelText(tr("Project name:"));
  dialog.setTextValue(project->name);
  if (modal::exec(dialog) == QDialog::Accepted) set_project_name(project_file, dialog.textValue());
}

bool MainWindow::set_project_name(const QString& project_file, const QString& name) {
  if (projects.find(project_file) == nullptr) return false;
  if (const project::Error error = projects.rename(project_file, name); error != project::Error::None) {
    report_project_error(project_file, error);
    return false;
  }
  show_project_sections();
  update_title();
  // The search panel shows the name on its scope and on the lock chips,
  // also in windows where the project only holds a free folder.
  sync_all_search_roots();
  tell_other_windows(project_file);
  return true;
}

void MainWindow::report_unwritten_project() {
  statusBar()->showMessage(tr("The project file could not be saved; the change is not stored."), kStatusReportMs);
}

void MainWindow::add_folder_to_project(const QString& project_file, const QString& folder) {
  if (projects.find(project_file) == nullptr || !project_can_hold(project_file, folder)) return;
  const project::Error error = projects.add_folder(project_file, folder);
  if (error != project::Error::None && error != project::Error::WriteFailed) {
    report_project_error(project_file, error);
    return;
  }
  if (error == project::Error::WriteFailed) report_unwritten_project();
  show_project_sections();
  // A folder the file does not list yet stays free, so it is not lost
  // when the project is read again.
  if (const OpenProject* project = projects.find(project_file); project != nullptr && !project->unsaved)
    if (project_tree != nullptr) project_tree->remove_root(folder);
  // A free folder that joins a project keeps its place among the roots, so
  // the tree reports no change: its rules and owner change all the same.
  sync_all_search_roots();
  persist_session_tabs();
  if (error == project::Error::None) tell_other_windows(project_file);
  exclude_added_from_defender({folder});
}

void MainWindow::remove_folder_from_project(const QString& project_file, const QString& folder) {
  if (projects.find(project_file) == nullptr) return;
  const project::Error error = projects.remove_folder(project_file, folder);
  if (error != project::Error::None && error != project::Error::WriteFailed) {
    report_project_error(project_file, error);
    return;
  }
  if (error == project::Error::WriteFailed) report_unwritten_project();
  if (project_tree != nullptr && !is_drive_or_unc_form(folder)) project_tree->remove_root(folder);
  show_project_sections();
  sync_all_search_roots();
  persist_session_tabs();
  if (error != project::Error::None) return;
  tell_other_windows(project_file);
  FileTableService::instance().forget_project_folder(project_file, folder);
}

bool MainWindow::project_can_hold(const QString& project_file, const QString& folder) {
  if (reach_of(project_file, folder) == 0) return true;
  statusBar()->showMessage(tr("A network folder cannot be part of a project stored on another server or on a "
                              "local disk. It stays in Folders."),
                           kStatusReportMs);
  return false;
}

void MainWindow::tell_other_windows(const QString& project_file) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<MainWindow*>(widget);
    if (window != nullptr && window != this) window->reload_project_folders(project_file);
  }
}

void MainWindow::reload_project_folders(const QString& project_file) {
  const OpenProject* open = projects.find(project_file);
  if (open == nullptr) return;
  const QString key = open->file;
  const project::Result loaded = project::load(key);
  if (loaded.error != project::Error::None) return;
  projects.add(key, loaded.folders, loaded.name);
  note_project_policy(key, loaded);
  show_project_sections();
  if (project_tree != nullptr)
    for (const QString& root : roots_of_project(key)) project_tree->remove_root(root);
  update_title();
  sync_all_search_roots();
  refresh_source_control();
  persist_session_tabs();
}

}  // namespace kiv_app
