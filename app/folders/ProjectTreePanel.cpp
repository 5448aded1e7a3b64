// Construction, the head and the empty state, the tracked changes of the
// inputs, and the active root following the row the user works in.
#include "app/folders/ProjectTreePanel.h"

#include <QFileSystemWatcher>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/folders/FoldersPainting.h"
#include "app/help/HelpTarget.h"
#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

using Model = MultiRootFileModel;

// The head bar's height, px.
constexpr int kHeadHeight = 36;

}  // namespace

// Builds the panel from a head bar, a hint, the tree and an empty state, and keeps them in step
// with the model. Changes of the inputs run through tracked_change, which remembers the roots,
// makes the change and has emit_changes refresh the widgets and signal what differs. Clicks and
// moves of the current row go through activate to set_active_root, which in turn brings the
// current row to the active root. The updating flag cuts that loop while the inputs change.
ProjectTreePanel::ProjectTreePanel(QWidget* parent) : QWidget(parent) {
  help::set_context(this, help::kProjectsLink);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Runs before the model and the tree exist. The head's slots use both, but only when the user
  // acts on the finished panel.
  build_head();
  layout->addWidget(head);

  hint = new QLabel(tr("The project has no folders. Add one from the list below: its context menu → "
                       "“Add Folder to Project”."),
                    this);
  hint->setObjectName(QStringLiteral("foldersHint"));
  hint->setWordWrap(true);
  hint->setContentsMargins(14, 8, 14, 4);
  layout->addWidget(hint);

  model = new MultiRootFileModel(this);
  watcher = new QFileSystemWatcher(this);

  tree = new QTreeView(this);
  tree->setModel(model);
  tree->setHeaderHidden(true);
  // The delegate draws its own indentation and expansion marks.
  tree->setIndentation(0);
  // Rows may differ in height, so the view must not take the first row's height for all of them.
  tree->setUniformRowHeights(false);
  tree->setItemDelegate(new FoldersDelegate(tree));
  // The clicked handler already toggles folders, so expansion on a double click would toggle them
  // once more.
  tree->setExpandsOnDoubleClick(false);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  tree->setMouseTracking(true);
  // Only rows the model makes drag-enabled (free folders) can be dragged.
  tree->setDragDropMode(QAbstractItemView::DragOnly);
  // The tree only starts drags; the panel itself takes the drop.
  setAcceptDrops(true);
  layout->addWidget(tree, 1);

  // Kept out of the layout, because track_drag sets its geometry over the section under the
  // pointer. It lets mouse events through so it does not get in the way of what it covers.
  drop_zone = new QFrame(this);
  drop_zone->setObjectName(QStringLiteral("foldersDropZone"));
  drop_zone->setAttribute(Qt::WA_TransparentForMouseEvents);
  drop_zone->hide();

  build_empty_state();
  // Shares the stretch with the tree. update_empty_state shows only one of the two, which then
  // fills the space below the head.
  layout->addWidget(empty_state, 1);

  // Must follow setModel, which gives the tree a new selection model; connect_tree connects to
  // that one.
  connect_tree();
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ProjectTreePanel::apply_theme);

  apply_theme();
  update_head();
  update_empty_state();
}

void ProjectTreePanel::build_head() {
  head = new QWidget(this);
  head->setObjectName(QStringLiteral("foldersHead"));
  head->setFixedHeight(kHeadHeight);
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(14, 0, 8, 0);
  row->setSpacing(2);

  title = new QLabel(tr("Folders"), head);
  title->setObjectName(QStringLiteral("foldersTitle"));
  row->addWidget(title);
  row->addStretch();

  add_button = new QToolButton(head);
  init_head_action(add_button, QStringLiteral("+"), tr("Open Folder"));
  row->addWidget(add_button);

  menu_button = new DotsButton(head);
  init_head_action(menu_button, QString(), tr("Projects Menu"));
  // The button has no text, so its tooltip serves as the name for screen readers.
  menu_button->setAccessibleName(menu_button->toolTip());
  menu_button->setPopupMode(QToolButton::InstantPopup);
  row->addWidget(menu_button);

  auto* collapse_button = new QToolButton(head);
  init_head_action(collapse_button, QStringLiteral("\u2212"), tr("Collapse All"));
  row->addWidget(collapse_button);

  connect(add_button, &QToolButton::clicked, this, &ProjectTreePanel::openFolderRequested);
  connect(collapse_button, &QToolButton::clicked, this, [this] { tree->collapseAll(); });
  // The menu is looked up at the press, so set_project_menu can be called or changed after
  // construction.
  connect(menu_button, &QToolButton::pressed, this, [this] {
    // The project menu's actions act on their own when chosen.
    if (project_menu != nullptr) pop_menu_under(*project_menu, menu_button);
  });
  head->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(head, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The project menu's actions act on their own when chosen.
    if (project_menu != nullptr && !model->section_ids().isEmpty())
      modal::exec_menu(*project_menu, head->mapToGlobal(pos));
  });
}

void ProjectTreePanel::build_empty_state() {
  empty_state = new QWidget(this);
  empty_state->setObjectName(QStringLiteral("foldersEmpty"));
  auto* column = new QVBoxLayout(empty_state);
  column->setContentsMargins(22, 0, 22, 0);
  column->setSpacing(10);
  // The stretches above and below keep the text and buttons in the vertical middle.
  column->addStretch();
  auto* text = new QLabel(tr("No folders open yet."), empty_state);
  text->setObjectName(QStringLiteral("foldersEmptyText"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  column->addWidget(text);
  auto* open_folder = new QPushButton(tr("Open Folder…"), empty_state);
  open_folder->setObjectName(QStringLiteral("foldersOpenFolder"));
  open_folder->setDefault(true);
  column->addWidget(open_folder);
  auto* open_project = new QPushButton(tr("Open Project…"), empty_state);
  open_project->setObjectName(QStringLiteral("foldersOpenProject"));
  column->addWidget(open_project);
  column->addStretch();
  connect(open_folder, &QPushButton::clicked, this, &ProjectTreePanel::openFolderRequested);
  connect(open_project, &QPushButton::clicked, this, &ProjectTreePanel::openProjectRequested);
}

void ProjectTreePanel::connect_tree() {
  const auto top_level_changed = [this](const QModelIndex& parent) {
    // Rows that come or move inside a folder leave the separator and the headers alone.
    if (parent.isValid()) return;
    install_separator_widget();
    install_section_widgets();
  };
  connect(model, &Model::rowsInserted, this, top_level_changed);
  connect(model, &Model::rowsMoved, this, top_level_changed);
  connect(model, &Model::rowsRemoved, this, &ProjectTreePanel::prune_watcher);
  connect(tree, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    // The root is switched first, then the folder is opened or closed.
    activate(index);
    // A single click opens and closes folders.
    if (index.data(Model::DirRole).toBool()) tree->setExpanded(index, !tree->isExpanded(index));
  });
  connect(tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.data(Model::DirRole).toBool()) emit openFileRequested(index.data(Model::PathRole).toString());
  });
  connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    // A right click that moves the current row opens a menu; it does not
    // switch the root. Rows moved by a change of the inputs do neither.
    if (updating || (QGuiApplication::mouseButtons() & Qt::RightButton)) return;
    activate(current);
  });
  connect(tree, &QTreeView::customContextMenuRequested, this, &ProjectTreePanel::show_context_menu);
  // Directories are watched while expanded; collapsing a folder ends that, and prune_watcher runs
  // when rows are removed.
  connect(tree, &QTreeView::expanded, this, &ProjectTreePanel::watch_directory);
  connect(tree, &QTreeView::collapsed, this, &ProjectTreePanel::unwatch_directory);
  connect(watcher, &QFileSystemWatcher::directoryChanged, this, &ProjectTreePanel::on_directory_changed);
}

void ProjectTreePanel::update_head() {
  const bool projects = !model->section_ids().isEmpty();
  title->setText(projects ? tr("Projects") : tr("Folders"));
  // The add button and the projects menu button take turns: one is for plain folders, the other
  // for open projects.
  add_button->setVisible(!projects);
  menu_button->setVisible(projects);
  hint->setVisible(model->has_empty_section());
}

void ProjectTreePanel::update_empty_state() {
  // An open project without folders does not count as empty: the tree stays, with the hint above
  // it.
  const bool empty = model->section_ids().isEmpty() && model->roots().isEmpty();
  tree->setVisible(!empty);
  empty_state->setVisible(empty);
}

void ProjectTreePanel::add_root(const QString& path) {
  tracked_change([&] { model->add_root(path); });
}

void ProjectTreePanel::remove_root(const QString& path) {
  tracked_change([&] { model->remove_root(path); });
}

void ProjectTreePanel::set_projects(const QList<MultiRootFileModel::ProjectSection>& sections) {
  tracked_change([&] {
    model->set_projects(sections);
    // Cleared within the change, so that emit_changes sets up the section widgets without the old
    // marks.
    unsaved_projects.clear();
  });
}

// Every change of the inputs must go through here, or the widgets and signals fall behind the
// model. The old values are copied before the change, as the model offers only the current ones.
void ProjectTreePanel::tracked_change(const std::function<void()>& change) {
  const QStringList old_roots = model->roots();
  const QStringList old_free_roots = model->free_roots();
  const QString old_active_root = model->active_root();
  // Holds until after emit_changes, so neither row changes nor the move of the current row switch
  // the active root through currentChanged. The earlier value comes back on leaving, which keeps
  // nested calls right.
  const QScopedValueRollback<bool> hold(updating, true);
  change();
  emit_changes(old_roots, old_free_roots, old_active_root);
}

void ProjectTreePanel::emit_changes(const QStringList& old_roots, const QStringList& old_free_roots,
                                    const QString& old_active_root) {
  update_head();
  update_empty_state();
  install_separator_widget();
  install_section_widgets();

  const QStringList roots_now = model->roots();
  const QModelIndex current = tree->currentIndex();
  if (current.isValid()) {
    const bool root_lost = std::any_of(old_roots.begin(), old_roots.end(),
                                       [&](const QString& root) { return !roots_now.contains(root); });
    // Removing the current row lets the view pick a neighbour. Say /a is active and a right click
    // made /b current: once /b is removed the current row may be on /c, so it is taken back to /a.
    // Without a lost root, a current row outside the active root is left where it is.
    if (model->active_root() != old_active_root ||
        (root_lost && model->root_for_index(current) != model->active_root()))
      move_current_row_to_active();
  }
  // Signals go out last, when the widgets and the current row are settled, and each one only if
  // its value differs.
  if (model->free_roots() != old_free_roots) emit freeRootsChanged();
  if (roots_now != old_roots) emit rootsChanged();
  if (model->active_root() != old_active_root) emit activeRootChanged(model->active_root());
}

void ProjectTreePanel::set_project_unsaved(const QString& project, bool unsaved) {
  // Removing first keeps an id from being listed twice; ids of projects that are not open are not
  // recorded.
  unsaved_projects.removeAll(project);
  if (unsaved && model->section_ids().contains(project)) unsaved_projects << project;
  update_head();
  install_section_widgets();
}

void ProjectTreePanel::set_active_root(const QString& path) {
  const QString old_active_root = model->active_root();
  model->set_active_root(path);
  // The model may resolve the path or refuse it, so its value is compared, not the argument. This
  // also ends the loop when the move below comes back here through currentChanged and activate.
  if (model->active_root() == old_active_root) return;
  move_current_row_to_active();
  emit activeRootChanged(model->active_root());
}

void ProjectTreePanel::move_current_row_to_active() {
  const QModelIndex current = tree->currentIndex();
  // A current row anywhere inside the active root stays, so the user's place in the tree is not
  // lost.
  if (current.isValid() && model->root_for_index(current) == model->active_root()) return;
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    if (!index.data(Model::ActiveRole).toBool()) continue;
    // Makes the row current without selecting it, and clears the selection there was.
    tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Clear);
    return;
  }
}

void ProjectTreePanel::activate(const QModelIndex& index) {
  const QString root = model->root_for_index(index);
  // Headers and separators have no root, so a click on them changes nothing here.
  if (root.isEmpty()) return;
  // A foreign project folder is not among its project's roots, so it never
  // becomes active.
  if (index.data(Model::ProjectFolderRole).toBool() &&
      !model->project_roots(model->section_for_index(index)).contains(root))
    return;
  set_active_root(root);
}

// A null menu is allowed: the head's button and its context menu then open nothing.
void ProjectTreePanel::set_project_menu(QMenu* menu) { project_menu = menu; }

// Without a check, track_drag accepts any project that does not list the folder yet. Its answers
// are kept per project until the drag ends.
void ProjectTreePanel::set_add_to_project_check(AddToProjectCheck check) { add_to_project_check = std::move(check); }

void ProjectTreePanel::apply_content_font(const QFont& font) {
  tree->setFont(font);
  // Row heights can depend on the font, so the rows are laid out again before the repaint.
  tree->doItemsLayout();
  tree->viewport()->update();
}

QAction* ProjectTreePanel::pop_menu_under(QMenu& menu, QToolButton* button) {
  // The point (0, height) is the button's lower left corner, so the menu opens right below it.
  QAction* chosen = modal::exec_menu(menu, button->mapToGlobal(QPoint(0, button->height())));
  // The menu took the release that would have raised the button.
  button->setDown(false);
  return chosen;
}

}  // namespace kiv_app
