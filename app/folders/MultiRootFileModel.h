// The item model of the folders panel: one single-column tree holding the
// folders of every open project, grouped under a header row per project,
// then a separator row, then the free folders (folders opened on their own).
// Below each root folder the disk is listed lazily, one folder per
// fetchMore: folders before files, names ordered without regard to case.
//
//   MultiRootFileModel model;
//   model.set_projects({{project_file, "game", {{"/home/me/game/src", false}}}});
//   model.add_root("/home/me/notes");
//   model.set_active_root("/home/me/notes");
//   tree->setModel(&model);
//
// The top level is computed from the two inputs, project sections and free
// folders, and reconciled row by row with the rows shown, so a row that
// survives a change keeps its node, its listing and its place in the view.
// Folders are identified with same_path (letter case counts on this
// system). A folder the project records in drive or network-share form is
// `foreign`: it gets a row but is never listed, watched or made active.
//
// Everything is reported through the standard model notifications; the
// model has no signals of its own. GUI thread only; listing is synchronous.
// One source per concern: the overrides and queries (MultiRootFileModel.cpp),
// the top-level rows and the active root (MultiRootRows.cpp), listing and
// refreshing folders (MultiRootListing.cpp).
#pragma once

#include <QAbstractItemModel>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QMimeData;

namespace kiv_app {

// The drag format of a free root folder: its path as UTF-8.
inline constexpr QLatin1StringView kFolderMime{"application/x-kiv-free-folder"};

class MultiRootFileModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Role : int {
    RootRole = Qt::UserRole + 1,  // bool: a top-level folder row
    DirRole,                      // bool: a folder row
    PathRole,                     // QString: full path; empty for header and separator rows
    SuffixRole,                   // QString: the text after the name's last dot
    ActiveRole,                   // bool: the row's top-level row is the active root
    ShowPathRole,                 // bool: a root row that shows its path under its name
    DepthRole,                    // int: 0 at the top level, one more per level below
    MissingRole,                  // bool: a root row whose folder is not there (asked on every call)
    SeparatorRole,                // bool
    ProjectFolderRole,            // bool: a root row of a project section
    SectionRole,                  // QString: the project id of the row's top-level row
    HeaderRole,                   // bool: a section header row
  };

  // One row. Owned by its parent; the model owns the invisible root, a
  // listed folder whose children are the top-level rows.
  struct Node {
    // Top-level rows only (empty for header and separator rows); below them
    // a row's path is its parent's joined with its name (path_of), so a
    // folder of many entries does not hold every full path twice over.
    QString path;
    QString name;     // display text
    bool is_dir = false;  // every root row, every listed directory, the invisible root
    bool is_root = false;
    bool is_separator = false;
    bool is_header = false;
    bool in_project = false;  // a root row of a project section
    QString section;          // header rows and project folder rows: the project id
    bool foreign = false;     // a project folder in a form this system cannot reach
    bool listed = false;      // children read, or never to be read
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;  // display order
  };

  struct ProjectFolder {
    QString path;
    bool foreign = false;  // kept as written: never canonicalised or listed
  };

  struct ProjectSection {
    QString id;    // the project's identity: the main window passes its project file
    QString name;  // display name
    QList<ProjectFolder> folders;  // project order
  };

  // One top-level row the inputs ask for.
  struct WantedRow {
    QString path;
    QString section;
    QString title;  // header rows: the section's name
    bool in_project = false;
    bool separator = false;
    bool header = false;
    bool foreign = false;
  };

  explicit MultiRootFileModel(QObject* parent = nullptr);
  ~MultiRootFileModel() override;

  // An invalid parent stands for the invisible root. rowCount never lists;
  // hasChildren is true for every reachable folder, listed or not.
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  // False also while the model announces a change of its rows: a listing
  // then would start a second change inside the first, which views (and
  // QAbstractItemModelTester) cannot follow. The folder stays unlisted for
  // the next call.
  bool canFetchMore(const QModelIndex& parent) const override;
  // Lists the folder once: one insert notification for all its entries. A
  // folder that cannot be read stays listed and empty.
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Header and separator rows have no flags; a free root is drag-enabled
  // while some project could take it.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  // Drag data of the first index when it is a root row, else null.
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

  // canonical_path: the spelling of a path the tree uses.
  static QString canonical(const QString& path);
  // The folder a drag carries, or empty text for anything else.
  static QString dragged_folder(const QMimeData* mime);

  // Adds a free folder (its canonical path) unless one is same_path already.
  void add_root(const QString& path);
  // Removes the free folder same_path as `path`, or as its canonical path;
  // nothing for a path that names a foreign project folder or no free folder.
  void remove_root(const QString& path);
  // Replaces the project sections: empty and repeated ids dropped, available
  // folders canonical, a folder repeated within its section dropped.
  void set_projects(const QList<ProjectSection>& sections);

  // Makes the usable root row same_path as `path` (or as its canonical path)
  // the active root; a change is announced as one dataChanged of ActiveRole
  // over the top level. Nothing for a foreign folder or a path not shown.
  void set_active_root(const QString& path);
  // Empty when there is none.
  const QString& active_root() const { return active_root_; }
  // The path of the index's top-level row when it is a root row (a foreign
  // one too); empty otherwise.
  QString root_for_index(const QModelIndex& index) const;
  // The section of the active root when it is an available project folder.
  QString active_section() const;

  // Reads a listed folder again: rows of vanished names go, new names are
  // inserted at their place, rows of names still there are left untouched.
  void refresh_directory(const QString& path);
  // find_node(path) is a folder row.
  bool contains_directory(const QString& path) const;
  // The row of `path` below the root that holds it, following listed
  // folders only; null when not shown.
  Node* find_node(const QString& path) const;

  // Free folders in the order they were added, canonical, also those that a
  // project shows in its own section.
  const QStringList& free_roots() const { return free_roots_; }
  // Paths of the available (not foreign) root rows, in row order.
  QStringList roots() const;
  // Of those, the project folder rows; or the rows of the section `id`.
  QStringList project_roots() const;
  QStringList project_roots(const QString& id) const;
  QStringList section_ids() const;
  // Empty when no section has that id.
  QString section_name(const QString& id) const;
  QString section_for_index(const QModelIndex& index) const;
  // Row numbers at the top level; -1 when there is none.
  int header_row(const QString& id) const;
  int separator_row() const;
  bool has_empty_section() const;
  // Folders over all sections, foreign ones included.
  int project_folder_count() const;
  // The section `id` has a folder (foreign or not) same_path as `path`.
  bool section_lists(const QString& id, const QString& path) const;
  // Some section does not hold `path`; false without sections.
  bool can_join_project(const QString& path) const;
  bool is_project_root(const QString& path) const;
  // Some foreign project folder is same_path as `path`.
  bool is_unavailable_folder(const QString& path) const;
  // At least two root rows, foreign ones included, have exactly this name.
  bool name_is_duplicated(const QString& name) const;
  // The first available root row same_path as `path`; -1 when none.
  int index_of_root(const QString& path) const;
  // Invalid for the invisible root and for null.
  QModelIndex index_for_node(const Node* node) const;
  // The full path of a row: its folder for a root row, empty for header
  // and separator rows.
  static QString path_of(const Node& node);
  // The invisible root for an invalid index.
  Node* node_for(const QModelIndex& index) const;

 private:
  // --- Top-level rows (MultiRootRows.cpp) ---
  QList<WantedRow> wanted_rows() const;
  static bool is_wanted_row(const Node& node, const WantedRow& wanted);
  void sync_rows();
  void remove_unwanted_rows(const QList<WantedRow>& wanted);
  void place_wanted_rows(const QList<WantedRow>& wanted);
  void update_row_sections(const QList<WantedRow>& wanted);
  void keep_active_root_usable();
  std::unique_ptr<Node> make_row(const WantedRow& wanted);
  // The first available root row same_path as `path`, or null.
  const Node* usable_root(const QString& path) const;
  // Some folder of `section` (foreign or not) is same_path as `path`.
  static bool section_holds(const ProjectSection& section, const QString& path);

  // --- Listing (MultiRootListing.cpp) ---
  struct Entry {
    QString name;
    bool is_dir = false;
  };
  // The folder's entries, folders then files, each by name without case.
  static std::vector<Entry> read_directory(const QString& path);
  // The folder's children as read now, not yet in the tree.
  static std::vector<std::unique_ptr<Node>> populate(Node* node);
  static std::unique_ptr<Node> make_child(Node* parent, Entry entry);

  // The top-level row above `node` (the node itself at the top level).
  const Node* top_level_of(const Node* node) const;
  int row_of(const Node* node) const;

  // Held from a begin*Rows call to its end*Rows (receivers included).
  struct Announcing {
    explicit Announcing(int& depth) : depth(depth) { ++depth; }
    ~Announcing() { --depth; }
    Announcing(const Announcing&) = delete;
    Announcing& operator=(const Announcing&) = delete;
    int& depth;
  };

  std::unique_ptr<Node> root_;
  int announcing_ = 0;
  QString active_root_;
  QList<ProjectSection> sections_;
  QStringList free_roots_;
};

}  // namespace kiv_app
