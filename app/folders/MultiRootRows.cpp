// The top level of the folders tree: the rows the inputs ask for, the
// reconciliation that moves the rows shown towards them one row at a time,
// the inputs themselves and the active root.
#include <QFileInfo>

#include <algorithm>

#include "app/folders/MultiRootFileModel.h"
#include "app/projects/ProjectPaths.h"

namespace kiv_app {

// Works out the top-level rows from the project sections and the free folders, then turns the rows
// shown into that list by single removals, moves and insertions, so a row that stays keeps its
// node and what is listed under it. add_root, remove_root and set_projects only edit the stored
// inputs and then call sync_rows, which does the rest in a fixed order. The active root is stored
// as the path of a row and is looked up again whenever the rows change.
QList<MultiRootFileModel::WantedRow> MultiRootFileModel::wanted_rows() const {
  QList<WantedRow> rows;
  QStringList taken;  // available project folders that have a row
  for (const ProjectSection& section : sections_) {
    // The four flags are in_project, separator, header and foreign, in that order. A header
    // carries its section's id but does not count as in_project.
    rows.append({{}, section.id, section.name, false, false, true, false});
    for (const ProjectFolder& folder : section.folders) {
      // A foreign folder is never opened, so it cannot stand for another
      // row's folder: it always gets a row of its own.
      if (folder.foreign) {
        rows.append({folder.path, section.id, {}, true, false, false, true});
        continue;
      }
      // A folder listed by two projects shows under the first one only: if A and B both list /x,
      // the rows are header A, /x, header B.
      if (holds_same_path(taken, folder.path)) continue;
      taken << folder.path;
      rows.append({folder.path, section.id, {}, true, false, false, false});
    }
  }
  // The separator is there as soon as one project is open, even if no free folder follows it.
  if (!sections_.isEmpty()) rows.append({{}, {}, {}, false, true, false, false});
  // A free folder that a project also holds loses its row but stays in free_roots_, so it gets a
  // row again once no project holds it.
  for (const QString& free : free_roots_)
    if (!holds_same_path(taken, free)) rows.append({free, {}, {}, false, false, false, false});
  return rows;
}

bool MultiRootFileModel::is_wanted_row(const Node& node, const WantedRow& wanted) {
  if (node.is_separator != wanted.separator || node.is_header != wanted.header ||
      node.in_project != wanted.in_project || node.foreign != wanted.foreign || node.path != wanted.path)
    return false;
  // An available project folder is the same row under any project, so a
  // folder passing from one project to the next keeps its listing.
  if ((!node.in_project || node.foreign) && node.section != wanted.section) return false;
  // A header's title is part of its identity, so renaming a project replaces its header row with a
  // new one.
  return !node.is_header || node.name == wanted.title;
}

void MultiRootFileModel::sync_rows() {
  const QList<WantedRow> wanted = wanted_rows();
  // The order matters: placing expects the rows nobody wants to be gone, the section update pairs
  // rows and wanted entries by position, and the active root is chosen among the final rows.
  remove_unwanted_rows(wanted);
  place_wanted_rows(wanted);
  update_row_sections(wanted);
  keep_active_root_usable();
}

void MultiRootFileModel::remove_unwanted_rows(const QList<WantedRow>& wanted) {
  auto& rows = root_->children;
  // Going backwards keeps the row numbers still to be visited valid after an erase.
  for (int row = int(rows.size()) - 1; row >= 0; --row) {
    const Node& node = *rows[std::size_t(row)];
    if (std::any_of(wanted.begin(), wanted.end(), [&](const WantedRow& w) { return is_wanted_row(node, w); }))
      continue;
    const Announcing announcing(announcing_);
    beginRemoveRows({}, row, row);
    rows.erase(rows.begin() + row);
    endRemoveRows();
  }
}

void MultiRootFileModel::place_wanted_rows(const QList<WantedRow>& wanted) {
  auto& rows = root_->children;
  for (int place = 0; place < int(wanted.size()); ++place) {
    const WantedRow& want = wanted.at(place);
    // Rows before this place already match their wanted entries, and the steps below only touch
    // rows from this place on.
    if (place < int(rows.size()) && is_wanted_row(*rows[std::size_t(place)], want)) continue;
    int later = place + 1;
    while (later < int(rows.size()) && !is_wanted_row(*rows[std::size_t(later)], want)) ++later;
    if (later < int(rows.size())) {
      const Announcing announcing(announcing_);
      // Qt reads the last argument as the row to insert before. As later is greater than place,
      // the row ends up exactly at place and the move is never one Qt refuses.
      beginMoveRows({}, later, later, {}, place);
      // The rotation does the announced move: with place 0 and later 2, rows A B C become C A B.
      std::rotate(rows.begin() + place, rows.begin() + later, rows.begin() + later + 1);
      endMoveRows();
    } else {
      const Announcing announcing(announcing_);
      beginInsertRows({}, place, place);
      rows.insert(rows.begin() + place, make_row(want));
      endInsertRows();
    }
  }
}

void MultiRootFileModel::update_row_sections(const QList<WantedRow>& wanted) {
  auto& rows = root_->children;
  const int shared = std::min(int(rows.size()), int(wanted.size()));
  for (int row = 0; row < shared; ++row) {
    Node& node = *rows[std::size_t(row)];
    // Only an available project folder can differ here, because is_wanted_row ignores its section;
    // it has passed to another project and keeps its node.
    if (node.section == wanted.at(row).section) continue;
    node.section = wanted.at(row).section;
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed, {SectionRole});
  }
}

void MultiRootFileModel::keep_active_root_usable() {
  if (const Node* kept = usable_root(active_root_)) {
    // Takes the row's own spelling of the path, since active_section compares with plain equality.
    active_root_ = kept->path;
    return;
  }
  // Cleared first, so that the active root stays empty if no usable row is left.
  active_root_.clear();
  // Project folders come first in row order, so one of them wins over the
  // free folders.
  for (const auto& row : root_->children)
    if (row->is_root && !row->foreign) {
      set_active_root(row->path);
      return;
    }
}

std::unique_ptr<MultiRootFileModel::Node> MultiRootFileModel::make_row(const WantedRow& wanted) {
  auto node = std::make_unique<Node>();
  node->path = wanted.path;
  if (wanted.header) {
    node->name = wanted.title;
  } else {
    node->name = QFileInfo(wanted.path).fileName();
    // A file-system root has no name of its own.
    if (node->name.isEmpty()) node->name = wanted.path;
  }
  node->is_separator = wanted.separator;
  node->is_header = wanted.header;
  node->in_project = wanted.in_project;
  node->section = wanted.section;
  node->foreign = wanted.foreign;
  node->is_root = node->is_dir = !wanted.header && !wanted.separator;
  // Headers, separators and foreign folders start out as listed, with no children; available
  // folders start out unlisted.
  node->listed = wanted.header || wanted.separator || wanted.foreign;
  node->parent = root_.get();
  return node;
}

// Finds the row of an available folder, in a project or free, by same_path. The pointer belongs to
// root_->children and is good only until that row is removed.
const MultiRootFileModel::Node* MultiRootFileModel::usable_root(const QString& path) const {
  for (const auto& row : root_->children)
    if (row->is_root && !row->foreign && same_path(row->path, path)) return row.get();
  return nullptr;
}

void MultiRootFileModel::set_active_root(const QString& path) {
  const Node* found = usable_root(path);
  if (found == nullptr) {
    // A foreign folder must not be resolved: that could reach a server.
    if (is_unavailable_folder(path)) return;
    // Resolving is the second try, for a path written differently from the row's. If that fails
    // too, the active root stays as it was.
    found = usable_root(canonical_path(path));
    if (found == nullptr) return;
  }
  if (found->path == active_root_) return;
  active_root_ = found->path;
  const int last = int(root_->children.size()) - 1;
  // The old and the new active row both change, so the whole top level is announced at once.
  emit dataChanged(index(0, 0), index(last, 0), {ActiveRole});
}

QString MultiRootFileModel::root_for_index(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const Node* top = top_level_of(node_for(index));
  // A foreign folder is a root here too, so callers that need a usable one must check further.
  return top->is_root ? top->path : QString();
}

// Empty when the active root is a free folder or when there is none.
QString MultiRootFileModel::active_section() const {
  for (const auto& row : root_->children)
    if (row->in_project && !row->foreign && row->path == active_root_) return row->section;
  return {};
}

void MultiRootFileModel::add_root(const QString& path) {
  const QString canonical = canonical_path(path);
  if (canonical.isEmpty() || holds_same_path(free_roots_, canonical)) return;
  free_roots_ << canonical;
  sync_rows();
}

void MultiRootFileModel::remove_root(const QString& path) {
  const auto find = [this](const QString& wanted) {
    return std::find_if(free_roots_.begin(), free_roots_.end(),
                        [&](const QString& free) { return same_path(free, wanted); });
  };
  // The path is tried as given before it is resolved, so a stored root can be found without
  // touching the disk for it.
  auto found = find(path);
  if (found == free_roots_.end()) {
    if (is_unavailable_folder(path)) return;
    found = find(canonical_path(path));
    if (found == free_roots_.end()) return;
  }
  free_roots_.erase(found);
  sync_rows();
}

void MultiRootFileModel::set_projects(const QList<ProjectSection>& sections) {
  sections_.clear();
  for (const ProjectSection& section : sections) {
    // Sections are told apart by id: one without an id is dropped, and of several with the same id
    // the first is kept.
    if (section.id.isEmpty() ||
        std::any_of(sections_.begin(), sections_.end(), [&](const ProjectSection& kept) { return kept.id == section.id; }))
      continue;
    ProjectSection kept{section.id, section.name.isNull() ? QStringLiteral("") : section.name, {}};
    for (const ProjectFolder& folder : section.folders) {
      const QString path = folder.foreign ? folder.path : canonical_path(folder.path);
      // Drops repeats within one section only. The same folder in two sections stays in both, and
      // wanted_rows decides where it shows.
      if (path.isEmpty() || section_holds(kept, path)) continue;
      kept.folders.append({path, folder.foreign});
    }
    sections_.append(kept);
  }
  sync_rows();
}

}  // namespace kiv_app
