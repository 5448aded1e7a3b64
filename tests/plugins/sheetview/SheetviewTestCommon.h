// What every sheetview test shares, whether it links the engine side or
// loads the built plug-in: how long to wait for the engine, and writing the
// fixture files.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace sheetview_test {

// Long enough for a cold engine start under the sanitizers.
constexpr int kEngineTimeoutMs = 30000;
// A page of megabytes takes the sanitized engine several times as long to
// parse, and longer still while the rest of the suite runs beside it.
constexpr int kLargePageTimeoutMs = 120000;

inline bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace sheetview_test
