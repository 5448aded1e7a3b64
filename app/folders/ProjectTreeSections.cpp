// The widgets the tree places over its header and separator rows: the
// separator's "Folders" line with its own add button, and a head per
// project section with the project's mark, name, warning mark and menu.
// They go with their rows; a replaced header row gets a fresh head.
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include "app/folders/FoldersPainting.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/shell/Modal.h"

namespace kiv_app {

namespace {

const char* const kSectionProperty = "section";

}  // namespace

// Calling this again is harmless: it leaves at once when the model has no separator row (a
// negative row) or when the row already carries its widget.
void ProjectTreePanel::install_separator_widget() {
  const int row = model->separator_row();
  if (row < 0) return;
  const QModelIndex index = model->index(row, 0);
  if (tree->indexWidget(index) != nullptr) return;

  auto* separator = new QWidget(tree);
  separator->setObjectName(QStringLiteral("foldersSeparator"));
  auto* layout = new QHBoxLayout(separator);
  layout->setContentsMargins(14, 6, 8, 0);
  layout->setSpacing(2);
  auto* label = new QLabel(tr("Folders"), separator);
  label->setObjectName(QStringLiteral("foldersTitle"));
  layout->addWidget(label, 1);
  auto* add = new QToolButton(separator);
  init_head_action(add, QStringLiteral("+"), tr("Open Folder"));
  add->setObjectName(QStringLiteral("foldersSeparatorAdd"));
  layout->addWidget(add);
  connect(add, &QToolButton::clicked, this, &ProjectTreePanel::openFolderRequested);
  // The view takes ownership of an index widget and removes it with its row, so no pointer to it
  // is kept here.
  tree->setIndexWidget(index, separator);
}

// Heads are built only for header rows that have none, but the warning mark is set on each pass,
// for old and new heads alike. That makes a repeated call the way to bring the marks in step with
// unsaved_projects.
void ProjectTreePanel::install_section_widgets() {
  for (const QString& id : model->section_ids()) {
    const int row = model->header_row(id);
    if (row < 0) continue;
    const QModelIndex index = model->index(row, 0);
    QWidget* section_head = tree->indexWidget(index);
    if (section_head == nullptr) {
      section_head = make_section_head(id);
      tree->setIndexWidget(index, section_head);
    }
    // The mark is looked up by the object name make_section_head gives it; the two strings must
    // stay the same.
    if (auto* mark = section_head->findChild<QWidget*>(QStringLiteral("foldersProjectUnsaved")))
      mark->setVisible(unsaved_projects.contains(id));
  }
}

// Builds the head from left to right: icon, name, warning mark, free space, menu button. The
// mark's visibility is not decided here; install_section_widgets sets it right after the head is
// placed.
QWidget* ProjectTreePanel::make_section_head(const QString& id) {
  auto* section_head = new QWidget(tree);
  section_head->setObjectName(QStringLiteral("foldersSectionHead"));
  section_head->setProperty(kSectionProperty, id);
  auto* layout = new QHBoxLayout(section_head);
  layout->setContentsMargins(14, 6, 8, 0);
  layout->setSpacing(2);

  auto* icon = new ProjectIcon(section_head);
  icon->setObjectName(QStringLiteral("foldersProjectIcon"));
  icon->setFixedSize(18, 14);
  layout->addWidget(icon);

  auto* name = new QLabel(model->section_name(id), section_head);
  name->setObjectName(QStringLiteral("foldersProjectName"));
  // QLabel otherwise detects rich text by itself, and a project name that looks like markup would
  // be rendered instead of shown as typed.
  name->setTextFormat(Qt::PlainText);
  // With a minimum of 0 and an ignored size hint the layout may squeeze the label as far as it
  // must; a long name would otherwise push the buttons out of a narrow panel.
  name->setMinimumWidth(0);
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // A long name gives way to the buttons, a short one takes no more room.
  name->setMaximumWidth(name->sizeHint().width());
  // The large factor gives the name the spare width first, up to its maximum; the stretch added
  // below takes what is left and keeps the menu button at the right edge.
  layout->addWidget(name, 1000);
  layout->addSpacing(4);

  auto* unsaved = new UnsavedMark(section_head);
  unsaved->setObjectName(QStringLiteral("foldersProjectUnsaved"));
  unsaved->setFixedSize(14, 14);
  unsaved->setToolTip(tr("The project file is not being written. The folders shown here differ from the file."));
  unsaved->setAccessibleName(unsaved->toolTip());
  layout->addWidget(unsaved);
  layout->addStretch();

  auto* dots = new DotsButton(section_head);
  init_head_action(dots, QString(), tr("Project Menu"));
  dots->setAccessibleName(dots->toolTip());
  dots->setPopupMode(QToolButton::InstantPopup);
  layout->addWidget(dots);

  QMenu* menu = make_section_menu(section_head);
  // The menu opens on press, without waiting for the release. The lambda copies `id`, because the
  // reference parameter ends with this call while the connection lives as long as the head.
  connect(dots, &QToolButton::pressed, this,
          [this, menu, dots, id] { emit_section_request(*menu, pop_menu_under(*menu, dots), id); });
  section_head->setContextMenuPolicy(Qt::CustomContextMenu);
  // A right click on the head offers the same menu at the pointer. `pos` is relative to the head,
  // hence the mapping to screen coordinates.
  connect(section_head, &QWidget::customContextMenuRequested, this, [this, menu, section_head, id](const QPoint& pos) {
    emit_section_request(*menu, modal::exec_menu(*menu, section_head->mapToGlobal(pos)), id);
  });
  return section_head;
}

}  // namespace kiv_app
