// The item-model overrides and the questions the panel and the window ask.
#include "app/folders/MultiRootFileModel.h"

#include <QFileInfo>
#include <QMimeData>

#include <algorithm>

#include "app/projects/ProjectPaths.h"

namespace kiv_app {

// Answers a view's questions about the tree and the panel's questions about projects and roots,
// all without changing any row. An index carries a raw pointer to its node, which node_for turns
// back into the node; an invalid index stands for the invisible root, marked listed from the start
// so that no disk listing is made for it. Row queries read the top-level children of that root,
// while section queries read the stored project sections, so the two agree only once the rows have
// been synchronised with the sections. Positions are not stored in nodes but searched for among
// siblings when needed.
MultiRootFileModel::MultiRootFileModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {
  root_->is_dir = true;
  root_->listed = true;
}

MultiRootFileModel::~MultiRootFileModel() = default;

QModelIndex MultiRootFileModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* node = node_for(parent);
  if (column != 0 || row < 0 || row >= int(node->children.size())) return {};
  return createIndex(row, 0, node->children[std::size_t(row)].get());
}

// A top-level row reports an invalid parent because the invisible root never gets an index of its
// own. For deeper rows the parent's own row number must be found, which costs a search through its
// siblings.
QModelIndex MultiRootFileModel::parent(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const Node* above = node_for(index)->parent;
  if (above == nullptr || above == root_.get()) return {};
  return createIndex(row_of(above), 0, const_cast<Node*>(above));
}

// A folder not yet listed counts 0 rows here even though hasChildren says true; that difference is
// what lets a view offer expansion before fetchMore has read the disk.
int MultiRootFileModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return int(node_for(parent)->children.size());
}

int MultiRootFileModel::columnCount(const QModelIndex&) const { return 1; }

// A listed folder that turned out empty still answers true, as does a root whose folder has
// vanished. Only the invisible root is judged by its actual children.
bool MultiRootFileModel::hasChildren(const QModelIndex& parent) const {
  const Node* node = node_for(parent);
  if (node == root_.get()) return !node->children.empty();
  return node->is_dir && !node->foreign;
}

bool MultiRootFileModel::canFetchMore(const QModelIndex& parent) const {
  const Node* node = node_for(parent);
  return node->is_dir && !node->listed && !node->foreign && announcing_ == 0;
}

QVariant MultiRootFileModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node* node = node_for(index);
  if (node == root_.get()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return node->name;
    case Qt::ToolTipRole:
    case PathRole:
      return path_of(*node);
    case RootRole:
      return node->is_root;
    case DirRole:
      return node->is_dir;
    case SuffixRole:
      return QFileInfo(node->name).suffix();
    // Every row below the active root answers true as well, since the test is made on its
    // top-level row. The comparison is exact, not same_path, so active_root_ must hold the row's
    // own spelling of the path.
    case ActiveRole: {
      const Node* top = top_level_of(node);
      return top->is_root && !top->foreign && top->path == active_root_;
    }
    case ShowPathRole:
      return node->is_root && (node->foreign || name_is_duplicated(node->name));
    // Counts the ancestors below the invisible root: for a root notes holding 2024/a.txt, the file
    // passes 2024 and notes and gets 2, while notes itself gets 0.
    case DepthRole: {
      int depth = 0;
      for (const Node* above = node->parent; above != nullptr && above != root_.get(); above = above->parent) ++depth;
      return depth;
    }
    case MissingRole:
      // Asked anew on every call: a folder may vanish or come back at any
      // time. A foreign folder is never looked for.
      return node->is_root && (node->foreign || !QFileInfo::exists(node->path));
    case SeparatorRole:
      return node->is_separator;
    case ProjectFolderRole:
      return node->is_root && node->in_project;
    case SectionRole:
      return top_level_of(node)->section;
    case HeaderRole:
      return node->is_header;
    default:
      return {};
  }
}

Qt::ItemFlags MultiRootFileModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return QAbstractItemModel::flags(index);
  const Node* node = node_for(index);
  if (node->is_separator || node->is_header) return Qt::NoItemFlags;
  Qt::ItemFlags flags = QAbstractItemModel::flags(index);
  // Without any project section can_join_project is false, so free folders cannot be dragged until
  // there is a section to take them.
  if (node->is_root && !node->in_project && can_join_project(node->path)) flags |= Qt::ItemIsDragEnabled;
  return flags;
}

QStringList MultiRootFileModel::mimeTypes() const { return {QString(kFolderMime)}; }

// Only the first index counts; further selected rows are ignored. The new object has no parent
// here, so the caller takes ownership.
QMimeData* MultiRootFileModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty() || !indexes.first().isValid()) return nullptr;
  const Node* node = node_for(indexes.first());
  if (!node->is_root) return nullptr;
  auto* mime = new QMimeData;
  mime->setData(QString(kFolderMime), node->path.toUtf8());
  return mime;
}

QString MultiRootFileModel::canonical(const QString& path) { return canonical_path(path); }

QString MultiRootFileModel::dragged_folder(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasFormat(QString(kFolderMime))) return {};
  return QString::fromUtf8(mime->data(QString(kFolderMime)));
}

QStringList MultiRootFileModel::roots() const {
  QStringList paths;
  for (const auto& row : root_->children)
    if (row->is_root && !row->foreign) paths << row->path;
  return paths;
}

QStringList MultiRootFileModel::project_roots() const {
  QStringList paths;
  for (const auto& row : root_->children)
    if (row->is_root && !row->foreign && row->in_project) paths << row->path;
  return paths;
}

QStringList MultiRootFileModel::project_roots(const QString& id) const {
  QStringList paths;
  for (const auto& row : root_->children)
    if (row->is_root && !row->foreign && row->in_project && row->section == id) paths << row->path;
  return paths;
}

QStringList MultiRootFileModel::section_ids() const {
  QStringList ids;
  for (const ProjectSection& section : sections_) ids << section.id;
  return ids;
}

QString MultiRootFileModel::section_name(const QString& id) const {
  for (const ProjectSection& section : sections_)
    if (section.id == id) return section.name;
  return {};
}

// Works at any depth: a file deep inside a project folder gives that project's id, because the
// role is answered from the top-level row.
QString MultiRootFileModel::section_for_index(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  return index.data(SectionRole).toString();
}

int MultiRootFileModel::header_row(const QString& id) const {
  for (std::size_t row = 0; row < root_->children.size(); ++row)
    if (root_->children[row]->is_header && root_->children[row]->section == id) return int(row);
  return -1;
}

int MultiRootFileModel::separator_row() const {
  for (std::size_t row = 0; row < root_->children.size(); ++row)
    if (root_->children[row]->is_separator) return int(row);
  return -1;
}

bool MultiRootFileModel::has_empty_section() const {
  return std::any_of(sections_.begin(), sections_.end(),
                     [](const ProjectSection& section) { return section.folders.isEmpty(); });
}

// Counts entries, not distinct folders: a folder listed by two projects adds 2.
int MultiRootFileModel::project_folder_count() const {
  int count = 0;
  for (const ProjectSection& section : sections_) count += int(section.folders.size());
  return count;
}

bool MultiRootFileModel::section_holds(const ProjectSection& section, const QString& path) {
  return std::any_of(section.folders.begin(), section.folders.end(),
                     [&](const ProjectFolder& folder) { return same_path(folder.path, path); });
}

bool MultiRootFileModel::section_lists(const QString& id, const QString& path) const {
  for (const ProjectSection& section : sections_)
    if (section.id == id) return section_holds(section, path);
  return false;
}

// One section lacking the path is enough. With projects A and B and a folder held by A alone, this
// is true because B could still take it, and is_project_root is true for it too; the two are not
// opposites.
bool MultiRootFileModel::can_join_project(const QString& path) const {
  return std::any_of(sections_.begin(), sections_.end(),
                     [&](const ProjectSection& section) { return !section_holds(section, path); });
}

bool MultiRootFileModel::is_project_root(const QString& path) const {
  return std::any_of(sections_.begin(), sections_.end(),
                     [&](const ProjectSection& section) { return section_holds(section, path); });
}

bool MultiRootFileModel::is_unavailable_folder(const QString& path) const {
  for (const ProjectSection& section : sections_)
    for (const ProjectFolder& folder : section.folders)
      if (folder.foreign && same_path(folder.path, path)) return true;
  return false;
}

// The counter grows only on a matching row because the name test comes before it, and the scan
// stops at the second match. Names are compared with letter case, so src and Src are not
// duplicates.
bool MultiRootFileModel::name_is_duplicated(const QString& name) const {
  int count = 0;
  for (const auto& row : root_->children)
    if (row->is_root && row->name == name && ++count == 2) return true;
  return false;
}

// A folder shown in several sections has several rows, and the topmost one is returned.
int MultiRootFileModel::index_of_root(const QString& path) const {
  for (std::size_t row = 0; row < root_->children.size(); ++row) {
    const Node& node = *root_->children[row];
    if (node.is_root && !node.foreign && same_path(node.path, path)) return int(row);
  }
  return -1;
}

QModelIndex MultiRootFileModel::index_for_node(const Node* node) const {
  if (node == nullptr || node == root_.get()) return {};
  return createIndex(row_of(node), 0, const_cast<Node*>(node));
}

// The pointer is not checked, so the index must come from this model and its row must still exist;
// an index kept across a removal would point to a freed node.
MultiRootFileModel::Node* MultiRootFileModel::node_for(const QModelIndex& index) const {
  if (!index.isValid()) return root_.get();
  return static_cast<Node*>(index.internalPointer());
}

// Stops at the child of the invisible root. Given the invisible root itself it returns that same
// node, which is not a row, so callers handle it beforehand.
const MultiRootFileModel::Node* MultiRootFileModel::top_level_of(const Node* node) const {
  while (node->parent != nullptr && node->parent != root_.get()) node = node->parent;
  return node;
}

// The node must have a parent, so the invisible root may not be passed. The search is linear in
// the number of siblings, and a node missing from its parent's list would yield the sibling count,
// one past the last row.
int MultiRootFileModel::row_of(const Node* node) const {
  const auto& siblings = node->parent->children;
  const auto found = std::find_if(siblings.begin(), siblings.end(), [&](const auto& child) { return child.get() == node; });
  return int(found - siblings.begin());
}

}  // namespace kiv_app
