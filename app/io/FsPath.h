// Paths between Qt's QString and std::filesystem::path, through the file
// system's own encoding (QFile::encodeName), so that a name the core opens is
// the one Qt shows and watches.
//
//   const std::filesystem::path native = kiv_app::to_fs_path(name);
//   watcher->addPath(kiv_app::to_qstring(native));
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>

namespace kiv_app {

inline std::filesystem::path to_fs_path(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

inline QString to_qstring(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

}  // namespace kiv_app
