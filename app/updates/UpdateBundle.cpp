/*
 * Recognises an application bundle from what lies on disk: find_bundle works upward from the
 * program's path, while holds_marker_for tests the marker that it and is_complete_bundle both rely
 * on.
 */
#include "app/updates/UpdateBundle.h"

#include "app/updates/ReleaseFeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kiv_app::updates {

namespace {

// Longer than any platform id; a marker whose first line runs past it is
// not one.
constexpr qint64 kMarkerLineLimit = 256;

bool lstat_path(const QString& path, struct stat& st) {
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

std::optional<QString> find_bundle(const QString& executable) {
  const QFileInfo program(executable);
  const QDir bin = program.absoluteDir();
  if (bin.dirName() != u"bin") return std::nullopt;
  const QString bundle = QFileInfo(bin.absolutePath()).absolutePath();
  if (!holds_marker_for(bundle, current_platform_id())) return std::nullopt;
  return bundle;
}

bool holds_marker_for(const QString& folder, QStringView platform) {
  struct stat st {};
  // Neither the folder nor the marker may be a link, since lstat reports the link itself.
  if (!lstat_path(folder, st) || !S_ISDIR(st.st_mode)) return false;
  const QString marker = folder + u'/' + QLatin1String(kBundleMarker);
  if (!lstat_path(marker, st) || !S_ISREG(st.st_mode)) return false;
  QFile file(marker);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // With or without a closing newline the line matches: "linux-x64\n" becomes "linux-x64". A "\r"
  // before the newline stays and makes the comparison fail.
  QByteArray line = file.readLine(kMarkerLineLimit);
  if (line.endsWith('\n')) line.chop(1);
  return QString::fromUtf8(line) == platform;
}

bool is_complete_bundle(const QString& folder) {
  if (!holds_marker_for(folder, current_platform_id())) return false;
  struct stat st {};
  const QByteArray program = QFile::encodeName(folder + u'/' + QLatin1String(kBundleProgram));
  // Unlike the marker, the program may be a link, because stat follows it to the file.
  return ::stat(program.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

}  // namespace kiv_app::updates
