// Bringing projects into a window: File > Project > Open and New, a project
// file opened like any other path, the recent projects, and the start-up
// that reopens the projects of the last run. Also the questions every
// project command shares: each owner's unsaved-changes policy, which
// project the menu acts on, and the box of a project that cannot be read.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <utility>

#include "app/folders/ProjectTreePanel.h"
#include "app/projects/ProjectPaths.h"
#include "app/services/FileTableService.h"
#include "app/settings/RecentFiles.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"

namespace kiv_app {

namespace {

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// While a dialog or a menu is up, a project opening or closing underneath
// would change what the user is answering about.
bool modal_ui_open() {
  return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
}

}  // namespace

MainWindow::Policy MainWindow::policy_of(const QString& owner) const {
  const SettingsStore& store = SettingsStore::instance();
  Policy policy{store.value(settings::kSessionKeepUnsaved).toBool(), store.value(settings::kAutosaveEnabled).toBool()};
  if (owner.isEmpty()) return policy;
  const auto overrides = project_overrides.constFind(owner);
  if (overrides == project_overrides.cend()) return policy;
  policy.keep_unsaved = overrides->keep_unsaved.value_or(policy.keep_unsaved);
  policy.autosave = overrides->autosave.value_or(policy.autosave);
  return policy;
}

void MainWindow::note_project_policy(const QString& project_file, const project::Result& loaded) {
  project_overrides.insert(project_file, {loaded.keep_unsaved, loaded.autosave});
  sync_autosave_timer();
}

QString MainWindow::current_project() const { return project_tree != nullptr ? project_tree->current_project() : QString(); }

QString MainWindow::menu_project() const {
  const QString current = current_project();
  if (!current.isEmpty()) return current;
  return projects.projects().size() == 1 ? projects.projects().first().file : QString();
}

QStringList MainWindow::open_projects() const {
  QStringList files;
  for (const OpenProject& project : projects.projects()) files << project.file;
  return files;
}

QStringList MainWindow::project_folder_paths(const QString& project_file) const {
  QStringList folders;
  if (const OpenProject* project = projects.find(project_file))
    for (const OpenProject::Folder& folder : project->folders)
      if (!folder.foreign) folders << folder.recorded;
  return folders;
}

QString MainWindow::open_refused_message() {
  return tr("The project was not opened: close the open dialog or menu first.");
}

void MainWindow::retract_status_line(const QString& text) {
  if (statusBar()->currentMessage() == text) statusBar()->clearMessage();
}

void MainWindow::report_project_error(const QString& project_file, project::Error error) {
  QString title = tr("Cannot Open Project");
  QString text;
  switch (error) {
    case project::Error::None:
      return;
    case project::Error::NotFound:
      title = tr("Project not found");
      text = tr("%1 is no longer at its saved path.").arg(project::default_name(project_file));
      RecentFiles::projects().remove(project_file);
      break;
    case project::Error::Unreadable:
      text = tr("The project file could not be read.");
      break;
    case project::Error::Damaged:
      text = tr("The project file is damaged: it is not a valid project.");
      break;
    case project::Error::TooNew:
      text = tr("The project was saved by a newer version of Kiv and cannot be opened by this one.");
      break;
    case project::Error::WriteFailed:
    case project::Error::BadPath:
      text = tr("The project file could not be written.");
      break;
  }
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
  box.setInformativeText(QDir::toNativeSeparators(project_file));
  modal::exec(box);
}

bool MainWindow::open_project(const QString& project_file) {
  const QString file = absolute(project_file);
  if (const OpenProject* open = projects.find(file)) {
    activate_folder_of(open->file, recorded_active_roots.value(open->file));
    if (session_owner && !session_restored) startup_project = open->file;
    return true;
  }
  if (project_busy || modal_ui_open()) {
    statusBar()->showMessage(open_refused_message(), kStatusReportMs);
    return false;
  }
  const bool was_busy = std::exchange(project_busy, true);
  const auto done = qScopeGuard([this, was_busy] { project_busy = was_busy; });

  const project::Result loaded = project::load(file);
  if (loaded.error != project::Error::None) {
    report_project_error(file, loaded.error);
    return false;
  }
  // Once the window's own restore has begun (or in a window that restores
  // nothing at start), the project's tabs come through the restore queue.
  // Marking it running first keeps the window from recording over the
  // project's record before it is read.
  const bool was_restoring = restore_started;
  const bool restore_tabs = session_restored || !session_owner;
  if (restore_tabs) restore_started = true;

  const QString key = add_open_project(file, loaded);
  if (restore_tabs) {
    append_project_restore(key, was_restoring);
  } else {
    // The start-up restore brings its tabs with every other owner's.
    startup_project = key;
    activate_folder_of(key, {});
  }
  follow_project_change();
  retract_status_line(open_refused_message());
  return true;
}

bool MainWindow::create_project(const QString& project_file) {
  if (project_busy) return false;
  const QString file = absolute(project_file);
  const QString base = project::folder_of(file);
  const project::Result created = project::create(file, base);
  if (created.error != project::Error::None) {
    report_project_error(file, created.error);
    return false;
  }
  // A folder that was a project once keeps its record: its tabs come back.
  bool restore_tabs = false;
  bool was_restoring = restore_started;
  if (projects.find(file) == nullptr && (session_restored || !session_owner) &&
      !session::load(target_of(file)).tabs.isEmpty()) {
    restore_tabs = true;
    restore_started = true;
  }

  QString key;
  {
    // The base folder leaves the free folders and becomes active; neither
    // is the user's pick of an active root.
    const bool was_held = std::exchange(session_writes_held, true);
    const auto release = qScopeGuard([this, was_held] { session_writes_held = was_held; });
    key = add_open_project(file, created);
    if (project_tree != nullptr) {
      project_tree->remove_root(base);
      project_tree->set_active_root(base);
    }
  }
  if (restore_tabs) append_project_restore(key, was_restoring);
  persist_active_root();
  follow_project_change();
  return true;
}

QString MainWindow::add_open_project(const QString& project_file, const project::Result& loaded) {
  const QString key = projects.add(project_file, loaded.folders, loaded.name)->file;
  note_project_policy(key, loaded);
  show_project_sections();
  persist_open_projects();
  RecentFiles::projects().push(key);
  return key;
}

void MainWindow::follow_project_change() {
  sync_all_search_roots();
  update_title();
  refresh_source_control();
  schedule_lsp_root_check();
}

bool MainWindow::open_project_in(const QString& folder) {
  const QString file = project::project_file_in(folder);
  if (!QFileInfo(file).isFile()) {
    QMessageBox box(QMessageBox::Information, tr("Open Project"), tr("There is no project in this folder."),
                    QMessageBox::Ok, this);
    box.setInformativeText(QDir::toNativeSeparators(folder));
    modal::exec(box);
    return false;
  }
  if (!open_project(file)) return false;
  exclude_added_from_defender({}, project_folder_paths(file));
  return true;
}

bool MainWindow::new_project_in(const QString& folder) {
  const QString file = project::project_file_in(folder);
  // An existing project is opened, never written over.
  if (QFileInfo::exists(file)) {
    if (!open_project(file)) return false;
    exclude_added_from_defender({}, project_folder_paths(file));
    return true;
  }
  if (!create_project(file)) return false;
  exclude_added_from_defender(project_folder_paths(file));
  return true;
}

void MainWindow::open_startup_projects(const QStringList& paths) {
  const QSettings settings;
  QStringList wanted;
  QStringList preferred;
  if (settings.contains(kOpenProjectsKey)) {
    for (const QString& file : settings.value(kOpenProjectsKey).toStringList()) wanted << absolute(file);
  } else if (const QString current = settings.value(kCurrentProjectKey).toString(); !current.isEmpty()) {
    wanted << absolute(current);
    preferred << absolute(current);
  }
  for (const QString& path : paths) {
    if (!project::is_project_file(path)) continue;
    const QString file = absolute(path);
    // Two spellings of one project open it once; two projects whose paths
    // differ in letter case are two projects.
    if (!holds_same_path(wanted, file)) wanted << file;
    preferred << file;
  }
  for (const QString& file : wanted) {
    const project::Result loaded = project::load(file);
    if (loaded.error != project::Error::None) {
      report_project_error(file, loaded.error);
      continue;
    }
    const QString key = projects.add(file, loaded.folders, loaded.name)->file;
    note_project_policy(key, loaded);
    RecentFiles::projects().push(key);
  }
  startup_project.clear();
  for (const QString& file : preferred)
    if (const OpenProject* open = projects.find(file)) startup_project = open->file;
  show_project_sections();
  if (!startup_project.isEmpty()) activate_folder_of(startup_project, {});
  persist_open_projects();
  sync_all_search_roots();
  update_title();
}

void MainWindow::connect_project_signals() {
  connect(&FileTableService::instance(), &FileTableService::projectFileChanged, this, [this](const QString& file) {
    const OpenProject* project = projects.find(file);
    if (project == nullptr) return;
    const QString key = project->file;
    sync_all_search_roots();
    if (const project::Result loaded = project::load(key); loaded.error == project::Error::None)
      note_project_policy(key, loaded);
  });
  if (project_tree == nullptr) return;
  connect(project_tree, &ProjectTreePanel::openProjectRequested, this, &MainWindow::on_action_open_project);
  connect(project_tree, &ProjectTreePanel::addFolderToProjectRequested, this, &MainWindow::add_folder_to_project);
  connect(project_tree, &ProjectTreePanel::removeFolderFromProjectRequested, this,
          &MainWindow::remove_folder_from_project);
  // The panel's menu is still closing when it asks; the question boxes of
  // these two come once it has.
  connect(project_tree, &ProjectTreePanel::closeProjectRequested, this, &MainWindow::close_project,
          Qt::QueuedConnection);
  connect(project_tree, &ProjectTreePanel::renameProjectRequested, this, &MainWindow::rename_project,
          Qt::QueuedConnection);
  connect(project_tree, &ProjectTreePanel::searchSettingsRequested, this, &MainWindow::open_search_settings);
  connect(project_tree, &ProjectTreePanel::excludeProjectFromDefenderRequested, this,
          [this](const QString& project) { offer_defender_exclusion(project_folder_paths(project)); });
  project_tree->set_add_to_project_check(
      [this](const QString& project, const QString& folder) { return project_can_hold(project, folder); });
}

void MainWindow::open_recent_project(const QString& project_file) {
  if (open_project(project_file)) exclude_added_from_defender({}, project_folder_paths(project_file));
}

void MainWindow::rebuild_recent_projects_menu() {
  fill_recent_menu(recent_projects_menu, RecentFiles::projects(), true);
}

QString MainWindow::ask_directory(const QString& caption, const QString& start) {
  QFileDialog dialog(this, caption, start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (modal::exec(dialog) != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

void MainWindow::on_action_open_project() {
  const QString folder = ask_directory(tr("Open Project"), {});
  if (!folder.isEmpty()) open_project_in(folder);
}

void MainWindow::on_action_new_project() {
  if (project_tree == nullptr) return;
  const QString folder = ask_directory(tr("New Project"), project_tree->active_root());
  if (!folder.isEmpty()) new_project_in(folder);
}

}  // namespace kiv_app
