// Expanded folders are watched, so their listing follows the disk; a folder
// whose row goes stops being watched.
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include "app/folders/ProjectTreePanel.h"

namespace kiv_app {

namespace {

using Model = MultiRootFileModel;

}  // namespace

void ProjectTreePanel::watch_directory(const QModelIndex& index) {
  if (!index.data(Model::DirRole).toBool() || index.data(Model::MissingRole).toBool()) return;
  const QString path = index.data(Model::PathRole).toString();
  if (path.isEmpty()) return;
  const QString native = QDir::toNativeSeparators(path);
  if (QFileInfo(native).isDir() && !watcher->directories().contains(native)) watcher->addPath(native);
}

void ProjectTreePanel::unwatch_directory(const QModelIndex& index) {
  const QString native = QDir::toNativeSeparators(index.data(Model::PathRole).toString());
  // Expanded folders below it stay watched: their rows are still listed.
  if (watcher->directories().contains(native)) watcher->removePath(native);
}

void ProjectTreePanel::on_directory_changed(const QString& path) {
  const QString shown = QDir::fromNativeSeparators(path);
  const QString canonical = MultiRootFileModel::canonical(shown);
  model->refresh_directory(canonical);
  // A folder reached through a link below a root has its own row under the
  // link's name: the resolved spelling alone would refresh only the target.
  if (canonical != shown) model->refresh_directory(shown);
}

void ProjectTreePanel::prune_watcher() {
  for (const QString& watched : watcher->directories())
    if (!model->contains_directory(QDir::fromNativeSeparators(watched))) watcher->removePath(watched);
}

}  // namespace kiv_app
