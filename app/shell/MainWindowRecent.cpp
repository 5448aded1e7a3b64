// File > Open Recent and File > Project > Recent Projects: what the user
// opened last, each a painted row with the digit that picks it, and the cap
// of "settings/file/recentFilesMax" that the window keeps both lists to.
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWidgetAction>

#include "app/projects/ProjectFile.h"
#include "app/projects/ProjectPaths.h"
#include "app/settings/RecentFiles.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/widgets/RecentMenuItem.h"

namespace kiv_app {

namespace {

// A row picked with the mouse or a digit leaves no menu open behind the
// file it opens.
void close_popups() {
  while (QWidget* popup = QApplication::activePopupWidget())
    if (!popup->close()) break;
}

}  // namespace

void MainWindow::connect_recent_lists() {
  apply_recent_max();
  connect(&SettingsStore::instance(), &SettingsStore::changed, this, [this](const QString& key) {
    if (key == settings::kFileRecentFilesMax) apply_recent_max();
  });
  connect(recent_menu, &QMenu::aboutToShow, this, &MainWindow::rebuild_recent_menu);
  recent_menu->installEventFilter(this);
}

void MainWindow::apply_recent_max() {
  RecentFiles& files = RecentFiles::instance();
  files.set_max(SettingsStore::instance().value(settings::kFileRecentFilesMax).toInt());
  RecentFiles::projects().set_max(files.max());
  recent_menu->menuAction()->setEnabled(files.max() > 0);
}

void MainWindow::record_recent(const QString& path) {
  if (restoring) return;
  RecentFiles::instance().push(canonical_path(path));
}

void MainWindow::rebuild_recent_menu() { fill_recent_menu(recent_menu, RecentFiles::instance(), false); }

void MainWindow::fill_recent_menu(QMenu* menu, RecentFiles& list, bool projects) {
  menu->clear();
  const QStringList& paths = list.paths();
  if (paths.isEmpty()) {
    menu->addAction(projects ? tr("No recent projects") : tr("No recent files"))->setEnabled(false);
    return;
  }
  const auto name_of = [projects](const QString& path) {
    return projects ? project::default_name(path) : QFileInfo(path).fileName();
  };
  QHash<QString, int> name_count;
  for (const QString& path : paths) ++name_count[name_of(path)];
  for (qsizetype index = 0; index < paths.size(); ++index) {
    const QString path = paths.at(index);
    auto* row = new RecentMenuItem(path, int(index), name_count.value(name_of(path)) > 1);
    if (projects)
      row->show_project(name_of(path), project::is_project_file(path) ? project::folder_of(path)
                                                                      : QFileInfo(path).absolutePath());
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(row);
    menu->addAction(action);
    connect(row, &RecentMenuItem::triggered, this, [this, path, projects] {
      close_popups();
      projects ? open_recent_project(path) : open_recent(path);
    });
  }
  menu->addSeparator();
  menu->addAction(tr("Clear Recent"), &list, &RecentFiles::clear);
}

void MainWindow::open_recent(const QString& path) {
  if (QFileInfo::exists(path)) {
    open_file_in_tab(path);
    return;
  }
  QMessageBox box(QMessageBox::Warning, tr("File not found"),
                  tr("%1 is no longer at its saved path.").arg(QFileInfo(path).fileName()), QMessageBox::NoButton,
                  this);
  box.setInformativeText(path);
  box.addButton(tr("Keep in list"), QMessageBox::RejectRole);
  QPushButton* remove = box.addButton(tr("Remove from list"), QMessageBox::AcceptRole);
  box.setDefaultButton(remove);
  modal::exec(box);
  if (box.clickedButton() == remove) RecentFiles::instance().remove(path);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const bool files = watched == recent_menu;
  if ((files || watched == recent_projects_menu) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const QStringList& paths = (files ? RecentFiles::instance() : RecentFiles::projects()).paths();
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && key - Qt::Key_1 < paths.size()) {
      const QString path = paths.at(key - Qt::Key_1);
      close_popups();
      files ? open_recent(path) : open_recent_project(path);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace kiv_app
