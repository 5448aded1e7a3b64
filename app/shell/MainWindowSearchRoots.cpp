// Every folder of a window's folders panel is a search root: the file-table
// service keeps a table of it, under the rules of every project that holds
// it in any window. Here the window recomputes its roots when its folders,
// its projects or the rules change, rebuilds the panel's project sections
// from its registry, keeps the "documents" file set in step with the
// plug-ins, and opens a project's search rules for editing.
#include <QApplication>
#include <QDir>
#include <QStatusBar>

#include "app/folders/ProjectTreePanel.h"
#include "app/projects/ProjectPaths.h"
#include "app/search/FindInFilesDock.h"
#include "app/search/ProjectSearchFile.h"
#include "app/search/RichTextExtractor.h"
#include "app/search/SearchRootRules.h"
#include "app/search/SearchRuleFiles.h"
#include "app/services/FileTableService.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"

namespace kiv_app {

namespace {

// No window hands roots or rules on until the plug-ins that define the
// "documents" set are loaded, so no table is built with a set that is about
// to change. Set once, never cleared.
bool document_set_published = false;

}  // namespace

bool MainWindow::document_set_ready() { return document_set_published; }

void MainWindow::refresh_document_set() {
  file_sets::set_document_patterns(rich_reader_patterns(plugin_manager()));
  document_set_published = true;
  sync_all_search_roots();
}

void MainWindow::connect_search_roots() {
  connect(project_tree, &ProjectTreePanel::rootsChanged, this, &MainWindow::sync_all_search_roots);
  connect(SearchRuleFiles::instance(), &SearchRuleFiles::changed, this, &MainWindow::sync_search_roots);
  connect(&SettingsStore::instance(), &SettingsStore::changed, this, [this](const QString& key) {
    if (key == settings::kSearchUseGitignore) sync_search_roots();
  });
  connect(&FileTableService::instance(), &FileTableService::saveFailed, this, [this](const QString& root) {
    if (project_tree == nullptr || !project_tree->roots().contains(root)) return;
    statusBar()->showMessage(
        tr("The file list of %1 could not be saved; it will be rebuilt next time.").arg(QDir::toNativeSeparators(root)),
        kStatusReportMs);
  });
}

MainWindow::RootHolders MainWindow::search_root_holders() {
  RootHolders holders;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const auto* window = qobject_cast<const MainWindow*>(widget);
    if (window == nullptr || window->closing || window->project_tree == nullptr) continue;
    for (const OpenProject& project : window->projects.projects())
      for (const QString& root : window->roots_of_project(project.file))
        holders[root] = merge_project_files(holders.value(root), {project.file});
  }
  return holders;
}

QStringList MainWindow::roots_of_project(const QString& project_file) const {
  const OpenProject* project = projects.find(project_file);
  if (project == nullptr || project_tree == nullptr) return {};
  // The tree shows a folder two projects list once, in the first one's
  // section; it is a root of both all the same.
  QStringList roots;
  for (const QString& root : project_tree->roots())
    for (const OpenProject::Folder& folder : project->folders)
      if (!folder.foreign && same_path(root, folder.opened)) {
        roots << root;
        break;
      }
  return roots;
}

QList<FileTableService::Root> MainWindow::search_roots(const RootHolders& holders) const {
  // A root two of this window's projects list belongs to the later one.
  QHash<QString, QString> owner;
  for (const OpenProject& project : projects.projects())
    for (const QString& root : roots_of_project(project.file)) owner.insert(root, project.file);
  QList<FileTableService::Root> roots;
  for (const QString& root : project_tree->roots())
    roots.append({root, owner.value(root), root_rules_for(holders.value(root))});
  return roots;
}

void MainWindow::sync_search_roots() {
  // Both panels are built before the window's first folder comes in.
  if (project_tree == nullptr || find_dock == nullptr) return;
  const QString project_file = current_project();
  const OpenProject* project = projects.find(project_file);
  find_dock->set_folders(project_tree->active_root(), project_tree->roots(), roots_of_project(project_file),
                         project != nullptr ? project->name : QString(), project_file);
  if (closing || !document_set_ready()) return;
  const RootHolders holders = search_root_holders();
  const QList<FileTableService::Root> roots = search_roots(holders);
  QHash<QString, std::shared_ptr<const editor::RootRules>> rules;
  QHash<QString, QList<ProjectRule>> locks;
  for (const FileTableService::Root& root : roots) {
    rules.insert(root.path, root.rules);
    const QStringList holding = holders.value(root.path);
    if (!holding.isEmpty()) locks.insert(root.path, project_rules_for(holding));
  }
  find_dock->set_fallback_rules(std::move(rules));
  find_dock->set_project_rules(locks);
  push_filter_sets(holders);
  FileTableService::instance().set_roots(this, roots);
}

void MainWindow::push_filter_sets(const RootHolders& holders) {
  FilterSets sets = filter_sets_for(holders);
  find_dock->set_filter_sets(sets.groups);
  find_dock->set_project_sets(sets.project_sets);
  // The resolver outlives this call: it holds the per-root sets itself.
  find_dock->set_set_resolver([local = std::move(sets.local_sets)](const QString& root, const QStringList& names) {
    return file_sets::expand(names, {}, local->value(root));
  });
}

void MainWindow::sync_all_search_roots() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<MainWindow*>(widget)) window->sync_search_roots();
}

void MainWindow::release_search_roots() {
  FileTableService::instance().release(this);
  sync_all_search_roots();
}

void MainWindow::show_project_sections(const QString& skip) {
  if (project_tree == nullptr) return;
  QList<MultiRootFileModel::ProjectSection> sections;
  for (const OpenProject& project : projects.projects()) {
    if (!skip.isEmpty() && same_path(project.file, skip)) continue;
    MultiRootFileModel::ProjectSection section{project.file, project.name, {}};
    for (const OpenProject::Folder& folder : project.folders) section.folders.append({folder.recorded, folder.foreign});
    sections.append(section);
  }
  project_tree->set_projects(sections);
  // set_projects clears every mark; a skipped project keeps its own.
  for (const OpenProject& project : projects.projects()) project_tree->set_project_unsaved(project.file, project.unsaved);
}

MainWindow::FilterSets MainWindow::filter_sets_for(const RootHolders& holders) const {
  FilterSets sets;
  for (const file_sets::BuiltIn& set : file_sets::built_ins()) {
    const FilterSetItem item{set.id, file_sets::display_name(set), set.patterns};
    (set.group == file_sets::Group::Language ? sets.groups.languages : sets.groups.purposes).append(item);
  }
  for (const file_sets::UserSet& set : file_sets::user_sets()) sets.groups.yours.append({set.name, set.name, set.patterns});
  auto local = std::make_shared<QHash<QString, QList<file_sets::UserSet>>>();
  if (project_tree != nullptr) {
    for (const QString& root : project_tree->roots()) {
      const QStringList holding = holders.value(root);
      if (holding.isEmpty()) continue;
      // The holders are sorted, so every window picks the same project.
      const QList<file_sets::UserSet> own = project_search::load(holding.first()).rules.file_sets;
      local->insert(root, own);
      QList<FilterSetItem>& items = sets.project_sets[root];
      for (const file_sets::UserSet& set : own) items.append({set.name, set.name, set.patterns});
    }
  }
  sets.local_sets = std::move(local);
  return sets;
}

void MainWindow::open_search_settings(const QString& project_file) {
  QString error;
  const QString path = project_search::ensure_template(project_file, &error);
  if (path.isEmpty()) {
    statusBar()->showMessage(
        tr("Could not create %1: %2").arg(QDir::toNativeSeparators(project_search::path_for(project_file)), error),
        kStatusReportMs);
    return;
  }
  open_paths({path});
}

}  // namespace kiv_app
