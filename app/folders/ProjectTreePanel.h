// The folders side panel of the main window: a head bar, a hint, the
// folders tree (MultiRootFileModel drawn by FoldersDelegate), an empty state
// and a drop zone. It turns what the user does in the tree into requests to
// its window (open a file, a folder or a project; add a folder to a project
// or take it out; close, rename or configure a project), keeps the active
// root in step with the row the user works in, watches the folders that are
// expanded so their listing follows the disk, and lets a free folder be
// dragged onto a project section.
//
//   auto* panel = new ProjectTreePanel(side_stack);
//   panel->add_root(QDir::currentPath());
//   connect(panel, &ProjectTreePanel::openFileRequested, window, &MainWindow::open_file_in_tab);
//
// The window feeds it free folders and all open projects at once (as
// ProjectSection values, a project named by its project file); the panel
// never touches project files. GUI thread only. One source per concern:
// construction, the tracked changes and activation (ProjectTreePanel.cpp),
// the header and separator widgets (ProjectTreeSections.cpp), the row and
// section menus (ProjectTreeMenus.cpp), drag and drop
// (ProjectTreeDrag.cpp), watching expanded folders (ProjectTreeWatch.cpp)
// and the style sheet (ProjectTreeStyle.cpp).
#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "app/folders/MultiRootFileModel.h"

class QAction;
class QFileSystemWatcher;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class QTreeView;

namespace kiv_app {

class DotsButton;

class ProjectTreePanel : public QWidget {
  Q_OBJECT

 public:
  // One entry of a row's context menu.
  struct RowActionEntry {
    enum Kind : int { MakeActive, AddToProject, RemoveFromProject, RemoveFolder };
    int kind = MakeActive;
    QString text;
    QString project;       // AddToProject and RemoveFromProject: the project acted on
    QString project_name;  // AddToProject: its display name
  };

  // Asked once per project and drag before a drop offers that project the
  // folder; true lets it.
  using AddToProjectCheck = std::function<bool(const QString& project, const QString& folder)>;

  explicit ProjectTreePanel(QWidget* parent = nullptr);

  // The inputs, each announced afterwards through freeRootsChanged,
  // rootsChanged and activeRootChanged (in that order, each only when its
  // list or path changed). set_projects also clears every unsaved mark: the
  // window marks them again after each rebuild.
  void add_root(const QString& path);
  void remove_root(const QString& path);
  void set_projects(const QList<MultiRootFileModel::ProjectSection>& sections);
  // Shows or hides the warning mark of an open project's section.
  void set_project_unsaved(const QString& project, bool unsaved);
  // Makes the root that `path` names active; a change moves the current row
  // to it and is announced by activeRootChanged.
  void set_active_root(const QString& path);
  // The window's project menu, offered by the head while projects are open;
  // not owned.
  void set_project_menu(QMenu* menu);
  // An empty check lets every project that does not list the folder take it.
  void set_add_to_project_check(AddToProjectCheck check);
  // The tree's font, its rows laid out again.
  void apply_content_font(const QFont& font);
  // The style sheet from the current tokens; also on every theme change.
  void apply_theme();

  QStringList roots() const { return model->roots(); }
  // Every free folder, also those a project shows in its own section.
  const QStringList& free_roots() const { return model->free_roots(); }
  QStringList project_roots() const { return model->project_roots(); }
  QStringList project_roots(const QString& project) const { return model->project_roots(project); }
  const QString& active_root() const { return model->active_root(); }
  // The project whose section holds the active root; empty for a free one.
  QString current_project() const { return model->active_section(); }

  // The context-menu entries of a row under `root` in `section` (empty for
  // a free folder), in menu order.
  QList<RowActionEntry> row_actions(const QString& root, const QString& section) const;

 signals:
  void openFileRequested(const QString& path);
  void rootsChanged();
  void activeRootChanged(const QString& path);
  void freeRootsChanged();
  void openFolderRequested();
  void openProjectRequested();
  void addFolderToProjectRequested(const QString& project, const QString& folder);
  void removeFolderFromProjectRequested(const QString& project, const QString& folder);
  // The window answers these two with its scanner-exclusion offer; nothing
  // in the panel emits them yet.
  void excludeFromDefenderRequested(const QString& folder);
  void excludeProjectFromDefenderRequested(const QString& project);
  void closeProjectRequested(const QString& project);
  void renameProjectRequested(const QString& project);
  void searchSettingsRequested(const QString& project);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class ProjectTreePanelTest;

  // The project section under a drag position, and the rectangle its drop
  // zone covers (panel coordinates); an empty project for none.
  struct DropTarget {
    QString project;
    QRect zone;
  };

  // --- ProjectTreePanel.cpp ---
  void build_head();
  void build_empty_state();
  void connect_tree();
  void update_head();
  void update_empty_state();
  // Runs a change of the inputs with `updating` set, then emit_changes.
  void tracked_change(const std::function<void()>& change);
  void emit_changes(const QStringList& old_roots, const QStringList& old_free_roots, const QString& old_active_root);
  void move_current_row_to_active();
  void activate(const QModelIndex& index);
  // Pops `menu` below `button` through the menu seam; the action chosen,
  // or null.
  QAction* pop_menu_under(QMenu& menu, QToolButton* button);

  // --- ProjectTreeSections.cpp ---
  void install_separator_widget();
  void install_section_widgets();
  QWidget* make_section_head(const QString& id);

  // --- ProjectTreeMenus.cpp ---
  void show_context_menu(const QPoint& pos);
  static void fill_row_menu(QMenu& menu, const QList<RowActionEntry>& entries);
  void run_row_action(const RowActionEntry& entry, const QString& root);
  // The menu of a section head: Rename Project…, Search Settings…, Close
  // Project, in that order.
  QMenu* make_section_menu(QWidget* section_head);
  // Emits the request of `chosen` (an action of a section menu, or null for
  // none) for the project `id`.
  void emit_section_request(const QMenu& menu, const QAction* chosen, const QString& id);

  // --- ProjectTreeDrag.cpp ---
  void end_drag();
  bool track_drag(const QPoint& position);
  DropTarget drop_target_at(int y) const;
  // The top of a top-level row in panel coordinates, kept within the tree.
  int band_edge(int row) const;

  // --- ProjectTreeWatch.cpp ---
  void watch_directory(const QModelIndex& index);
  void unwatch_directory(const QModelIndex& index);
  void on_directory_changed(const QString& path);
  void prune_watcher();

  MultiRootFileModel* model = nullptr;
  QTreeView* tree = nullptr;
  QWidget* empty_state = nullptr;
  QWidget* head = nullptr;
  QLabel* title = nullptr;
  QToolButton* add_button = nullptr;
  DotsButton* menu_button = nullptr;
  QLabel* hint = nullptr;
  QMenu* project_menu = nullptr;  // the window's
  QFrame* drop_zone = nullptr;
  AddToProjectCheck add_to_project_check;
  QString drag_folder;                // empty while no drag is in progress
  QHash<QString, bool> drop_verdicts;  // by project, for the drag in progress
  QStringList unsaved_projects;
  bool updating = false;  // inside add_root, remove_root and set_projects
  QFileSystemWatcher* watcher = nullptr;
};

}  // namespace kiv_app
