#include "app/session/LegacyLock.h"

#include <QFileInfo>
#include <QLockFile>

namespace kiv_app::legacy_lock {

void remove_if_stale(const QString& path) {
  const QFileInfo document(path);
  const QString lock_path = document.absolutePath() + QStringLiteral("/.") + document.fileName() +
                            QStringLiteral(".editor.lock");
  if (!QFileInfo::exists(lock_path))
    return;
  QLockFile lock(lock_path);
  lock.setStaleLockTime(0);
  // QLockFile takes over a lock whose owner no longer runs; unlocking it
  // then deletes the file.
  if (lock.tryLock(0))
    lock.unlock();
}

}  // namespace kiv_app::legacy_lock
