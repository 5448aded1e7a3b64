#include "app/projects/ProjectPaths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/io/FsPath.h"

namespace kiv_app {

namespace {

bool is_separator(QChar c) { return c == u'/' || c == u'\\'; }

bool starts_with_drive(const QString& path) {
  return path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 0x80 && path[1] == u':' &&
         is_separator(path[2]);
}

QString with_slashes(QString path) { return path.replace(u'\\', u'/'); }

// Whether the relative, '/'-separated `path` climbs back above its start
// once it has gone down into a folder: to_portable_path leaves the base
// only by leading ".." steps ("../S"), so a form such as "a/../../x" comes
// from no record this program wrote.
bool climbs_back_out(const QString& path) {
  bool leading = true;
  int depth = 0;
  for (const QStringView step : QStringView(path).split(u'/', Qt::SkipEmptyParts)) {
    if (step == u".")
      continue;
    if (step == u"..") {
      if (leading)
        continue;
      if (depth == 0)
        return true;
      --depth;
    } else {
      leading = false;
      ++depth;
    }
  }
  return false;
}

}  // namespace

bool is_absolute_form(const QString& path) {
  return (!path.isEmpty() && is_separator(path[0])) || starts_with_drive(path);
}

bool is_drive_or_unc_form(const QString& path) {
  return (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) ||
         starts_with_drive(path);
}

QString comparable_path(const QString& path) {
  return QDir::cleanPath(with_slashes(path)).normalized(QString::NormalizationForm_C);
}

bool same_path(const QString& a, const QString& b) {
  return comparable_path(a).compare(comparable_path(b), kPathCase) == 0;
}

bool holds_same_path(const QStringList& paths, const QString& path) {
  return std::any_of(paths.begin(), paths.end(), [&](const QString& listed) { return same_path(listed, path); });
}

QDir base_dir_of(const QString& project_file) {
  const QFileInfo own_folder(QFileInfo(project_file).absolutePath());
  return QDir(own_folder.absolutePath());
}

QString to_portable_path(const QDir& base, const QString& folder) {
  if (is_drive_or_unc_form(folder))
    return with_slashes(folder);
  // Linux names are bytes: a folder spelled in decomposed Unicode must be
  // stored that way, or the stored form would name another folder.
  // The base itself comes back as ".".
  return QDir(base.absolutePath()).relativeFilePath(QDir::cleanPath(with_slashes(folder)));
}

QString from_portable_path(const QDir& base, const QString& stored) {
  const QString path = with_slashes(stored);
  if (is_drive_or_unc_form(path))
    return path;
  if (path.startsWith(u'/'))
    return QDir::cleanPath(path);
  if (climbs_back_out(path))
    return {};
  // Joined as text: QDir takes a name that starts with ':' for one of the
  // program's own resources, which no stored form may reach.
  const QString root = base.absolutePath();
  return QDir::cleanPath(root.endsWith(u'/') ? root + path : root + u'/' + path);
}

int reach_of(const QString&, const QString& folder) {
  return is_drive_or_unc_form(folder) ? kForeignReach : 0;
}

QString canonical_path(const QString& path) {
  if (path.isEmpty())
    return {};
  const std::filesystem::path native = to_fs_path(path);
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(native, error);
  if (error)
    resolved = native.lexically_normal();
  return to_qstring(resolved);
}

bool same_file(const QString& a, const QString& b) {
  return same_path(a, b) || same_path(canonical_path(a), canonical_path(b));
}

}  // namespace kiv_app
