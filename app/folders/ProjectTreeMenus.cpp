// The context menu of a tree row and the menu of a project section. Both
// pop up through the menu seam and act on the action it returns.
#include <QMenu>
#include <QTreeView>

#include <algorithm>

#include "app/folders/ProjectTreePanel.h"
#include "app/shell/Modal.h"

namespace kiv_app {

// Builds the menus of the folders tree and carries out what is chosen in them. For a tree row,
// row_actions lists the possible entries, fill_row_menu turns them into actions that carry their
// position in that list, and run_row_action carries out the entry chosen. Project changes are only
// requested by signal, while the active folder and free folders are changed directly. The section
// menu has no such data and is matched by the position of its actions.
void ProjectTreePanel::show_context_menu(const QPoint& pos) {
  const QModelIndex index = tree->indexAt(pos);
  if (!index.isValid()) return;
  // Header and separator rows belong to no root and have no menu.
  const QString root = model->root_for_index(index);
  if (root.isEmpty()) return;
  const QList<RowActionEntry> entries = row_actions(root, model->section_for_index(index));
  QMenu menu(this);
  fill_row_menu(menu, entries);
  const QAction* chosen = modal::exec_menu(menu, tree->viewport()->mapToGlobal(pos));
  // Dismissing the menu gives no action, and an action without an entry position has no data.
  if (chosen == nullptr || !chosen->data().isValid()) return;
  bool numeric = false;
  const int entry = chosen->data().toInt(&numeric);
  if (numeric && entry >= 0 && entry < entries.size()) run_row_action(entries.at(entry), root);
}

QList<ProjectTreePanel::RowActionEntry> ProjectTreePanel::row_actions(const QString& root,
                                                                       const QString& section) const {
  QList<RowActionEntry> entries;
  const QString make_active = tr("Make Active Folder");
  if (!section.isEmpty()) {
    // A foreign folder is not among the project's roots, so it is never offered as the active one.
    if (model->project_roots(section).contains(root) && root != model->active_root())
      entries.append({RowActionEntry::MakeActive, make_active, {}, {}});
    entries.append({RowActionEntry::RemoveFromProject, tr("Remove Folder from Project"), section, {}});
    return entries;
  }
  if (model->roots().contains(root) && root != model->active_root())
    entries.append({RowActionEntry::MakeActive, make_active, {}, {}});
  // One entry for each project that does not list the folder yet; fill_row_menu decides how they
  // are shown.
  for (const QString& id : model->section_ids())
    if (!model->section_lists(id, root))
      entries.append({RowActionEntry::AddToProject, tr("Add Folder to Project"), id, model->section_name(id)});
  entries.append({RowActionEntry::RemoveFolder, tr("Remove Folder"), {}, {}});
  return entries;
}

void ProjectTreePanel::fill_row_menu(QMenu& menu, const QList<RowActionEntry>& entries) {
  const auto additions = std::count_if(entries.begin(), entries.end(), [](const RowActionEntry& entry) {
    return entry.kind == RowActionEntry::AddToProject;
  });
  QMenu* projects = nullptr;
  for (qsizetype position = 0; position < entries.size(); ++position) {
    const RowActionEntry& entry = entries.at(position);
    QAction* action = nullptr;
    // Two or more projects share a submenu that names them; a single one gets a plain item without
    // its name. Entries Make Active, Add to A, Add to B, Remove become an item, a submenu with A
    // and B, a separator and an item, with data 0 to 3.
    if (entry.kind == RowActionEntry::AddToProject && additions >= 2) {
      if (projects == nullptr) projects = menu.addMenu(entry.text);
      // A project's name is shown as it is: "&" is no mnemonic here.
      action = projects->addAction(QString(entry.project_name).replace(QLatin1Char('&'), QStringLiteral("&&")));
    } else {
      const bool removal =
          entry.kind == RowActionEntry::RemoveFromProject || entry.kind == RowActionEntry::RemoveFolder;
      // Sets the removal apart from what stands above it; as the only item it gets no separator.
      if (removal && !menu.actions().isEmpty()) menu.addSeparator();
      action = menu.addAction(entry.text);
    }
    action->setData(int(position));
  }
}

void ProjectTreePanel::run_row_action(const RowActionEntry& entry, const QString& root) {
  switch (entry.kind) {
    case RowActionEntry::MakeActive:
      set_active_root(root);
      break;
    case RowActionEntry::AddToProject:
      emit addFolderToProjectRequested(entry.project, root);
      break;
    case RowActionEntry::RemoveFromProject:
      emit removeFolderFromProjectRequested(entry.project, root);
      break;
    case RowActionEntry::RemoveFolder:
      remove_root(root);
      break;
    default:
      break;
  }
}

// The order of these actions is a contract with emit_section_request, which knows them by
// position; change both together. The menu is owned by section_head.
QMenu* ProjectTreePanel::make_section_menu(QWidget* section_head) {
  auto* menu = new QMenu(section_head);
  menu->addAction(tr("Rename Project…"));
  menu->addAction(tr("Search Settings…"));
  menu->addAction(tr("Close Project"));
  return menu;
}

void ProjectTreePanel::emit_section_request(const QMenu& menu, const QAction* chosen, const QString& id) {
  const QList<QAction*> actions = menu.actions();
  // Must come before the comparisons: value() gives null past the end of the list, which a null
  // choice would match.
  if (chosen == nullptr) return;
  if (chosen == actions.value(0))
    emit renameProjectRequested(id);
  else if (chosen == actions.value(1))
    emit searchSettingsRequested(id);
  else if (chosen == actions.value(2))
    emit closeProjectRequested(id);
}

}  // namespace kiv_app
