/*
 * Finds, creates and scans the folders that hold recovery files. Lookups and writes both put the
 * owner's project folder first and the application folder second, so a file written after a
 * fallback is still found. A process-wide set of live ids, changed by marking and unmarking,
 * filters the orphan scan.
 */
#include "app/session/RecoveryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include "app/projects/ProjectFile.h"
#include "app/services/FileTableService.h"

namespace kiv_app::recovery_store {

namespace {

// Created on first use, destroyed at exit; the GUI thread's alone.
QSet<QString>& live_set() {
  static QSet<QString> ids;
  return ids;
}

bool is_uuid(const QString& text) { return !QUuid::fromString(text).isNull(); }

bool is_regular_file(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && info.isFile();
}

}  // namespace

QString app_dir() {
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u'/' + kFolderName;
}

QString project_dir(const QString& project_file) {
  return QFileInfo(project_file).absolutePath() + u'/' + kFolderName;
}

QString file_for(const QString& folder, const QString& id) { return folder + u'/' + id + kSuffix; }

QString find(const QString& owner, const QString& id) {
  if (!is_uuid(id)) return {};
  if (!owner.isEmpty()) {
    const QString in_project = file_for(project_dir(owner), id);
    if (is_regular_file(in_project)) return in_project;
  }
  // Also reached for an owned tab, because writable_dir_for falls back to this folder when the
  // project's cannot be made.
  const QString in_app = file_for(app_dir(), id);
  return is_regular_file(in_app) ? in_app : QString();
}

bool make_private_dir(const QString& folder) {
  const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  if (QFileInfo(absolute).isDir()) return true;
  // QDir::mkpath takes no mode: every missing level is made on its own.
  QStringList missing;
  // Walks up to the nearest existing folder. With only /d present, /d/a/b yields [/d/a, /d/a/b],
  // parents first, as mkdir needs. The root check ends the walk where a missing root would be its
  // own parent.
  for (QString level = absolute; !QFileInfo::exists(level); level = QFileInfo(level).absolutePath()) {
    missing.prepend(level);
    if (QFileInfo(level).isRoot()) break;
  }
  constexpr QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  for (const QString& level : missing) {
    // mkdir also fails when the folder already exists, for instance made meanwhile by another
    // process; that counts as success.
    if (!QDir().mkdir(level, kPrivate) && !QFileInfo(level).isDir()) return false;
  }
  return QFileInfo(absolute).isDir();
}

QString writable_dir_for(const QString& owner) {
  if (!owner.isEmpty()) {
    const QString folder = project_dir(owner);
    // The project's own folder comes first, since make_private_dir would otherwise create that
    // missing level itself. Any failure here leads to the application folder.
    if (project::ensure_own_directory(owner) && make_private_dir(folder) &&
        FileTableService::ensure_kiv_gitignore(QFileInfo(owner).absolutePath()))
      return folder;
  }
  const QString folder = app_dir();
  return make_private_dir(folder) ? folder : QString();
}

QStringList orphans(const QString& folder, const QSet<QString>& known) {
  QStringList ids;
  const QFileInfoList files = QDir(folder).entryInfoList({u'*' + kSuffix}, QDir::Files, QDir::Name);
  for (const QFileInfo& file : files) {
    const QString id = file.completeBaseName();
    if (is_uuid(id) && !known.contains(id) && !is_live(id)) ids.append(id);
  }
  return ids;
}

void mark_live(const QString& id) { live_set().insert(id); }

// The set keeps no count: one call ends the mark, however often the id was marked.
void unmark_live(const QString& id) { live_set().remove(id); }

bool is_live(const QString& id) { return live_set().contains(id); }

}  // namespace kiv_app::recovery_store
