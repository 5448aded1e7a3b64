#include "app/io/AtomicFile.h"

#include <QSaveFile>

namespace kiv_app {

bool write_file_atomically(const QString& path, QByteArrayView bytes) {
  QSaveFile file(path);
  // Unbuffered: Qt 6.4 commits a buffered save file whose final flush failed
  // (a full disk), replacing the file with a truncated one. Written directly,
  // the failure reaches commit and the old file stays.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return false;
  if (file.write(bytes.data(), bytes.size()) != bytes.size())
    return false;  // the save file is discarded unwritten
  return file.commit();
}

}  // namespace kiv_app
