// Pictures made by real programs for the picture tests: ImageMagick's
// convert writes every raster format the viewer opens, exiftool tags a JPEG
// with an orientation.
//
//   const QString red = picture_tools::convert(dir, "red.png", {"-size", "4x3", "xc:red"});
//   picture_tools::tag_orientation(jpeg, 6);
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace picture_tools {

// True when `program` ran `arguments` to a zero exit within 60 s.
inline bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// `convert <arguments> <dir>/<name>`: the path of the picture written, or
// empty when convert failed.
inline QString convert(const QTemporaryDir& dir, const QString& name, const QStringList& arguments) {
  const QString path = dir.filePath(name);
  return run(QStringLiteral("convert"), arguments + QStringList{path}) && QFile::exists(path) ? path : QString();
}

// Tags the JPEG at `path` with the EXIF orientation `value` (6: turn 90
// degrees clockwise to show it).
inline bool tag_orientation(const QString& path, int value) {
  return run(QStringLiteral("exiftool"), {QStringLiteral("-Orientation#=%1").arg(value),
                                          QStringLiteral("-overwrite_original"), QStringLiteral("-q"), path});
}

inline QByteArray bytes_of(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace picture_tools
