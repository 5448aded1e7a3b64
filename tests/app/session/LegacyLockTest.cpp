#include "AppTest.h"

#include "app/session/LegacyLock.h"

#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

using namespace kiv_app;

namespace {

// A child process that takes the lock and ends with _exit, so the lock is
// never released and the file stays behind with the child's pid in it. While
// it runs it holds the lock until `release` is called.
class LockHolder {
 public:
  explicit LockHolder(const QString& lock_path) {
    int taken[2];
    int go[2];
    if (::pipe(taken) != 0 || ::pipe(go) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(taken[0]);
      ::close(go[1]);
      QLockFile lock(lock_path);
      const char ready = lock.tryLock(0) ? 'y' : 'n';
      (void)!::write(taken[1], &ready, 1);
      char ignored;
      (void)!::read(go[0], &ignored, 1);
      ::_exit(0);
    }
    ::close(taken[1]);
    ::close(go[0]);
    release_ = go[1];
    char ready = 'n';
    locked_ = ::read(taken[0], &ready, 1) == 1 && ready == 'y';
    ::close(taken[0]);
  }
  ~LockHolder() { release(); }

  bool locked() const { return locked_; }

  // Lets the child end and waits until it is gone (reaped, so its pid no
  // longer names a process).
  void release() {
    if (pid_ <= 0)
      return;
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

bool age_by_a_day(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadWrite) &&
         file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime);
}

}  // namespace

class LegacyLockTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;
  QString document_;
  QString lock_;

 private slots:
  void init() {
    document_ = temp_.filePath("notes.txt");
    lock_ = temp_.filePath(".notes.txt.editor.lock");
    QFile::remove(lock_);
  }

  void removesLockOfAnEndedProcess() {
    LockHolder holder(lock_);
    QVERIFY(holder.locked());
    holder.release();
    QVERIFY(QFile::exists(lock_));

    legacy_lock::remove_if_stale(document_);
    QVERIFY2(!QFile::exists(lock_), "the lock of a process that ended is stale");
  }

  void keepsLockOfARunningProcess() {
    LockHolder holder(lock_);
    QVERIFY(holder.locked());

    legacy_lock::remove_if_stale(document_);
    QVERIFY2(QFile::exists(lock_), "a running owner keeps its lock");

    holder.release();
    legacy_lock::remove_if_stale(document_);
    QVERIFY(!QFile::exists(lock_));
  }

  void ageAloneNeverMakesALockStale() {
    // A copy of a running process's lock, a day old: it names a live owner
    // but carries no system lock, so only its age could make it look stale.
    const QString held = temp_.filePath(".held.lock");
    LockHolder holder(held);
    QVERIFY(holder.locked());
    QFile::remove(lock_);
    QVERIFY(QFile::copy(held, lock_));
    QVERIFY(age_by_a_day(lock_));

    legacy_lock::remove_if_stale(document_);
    QVERIFY2(QFile::exists(lock_), "an old lock of a running owner stays");

    holder.release();
    legacy_lock::remove_if_stale(document_);
    QVERIFY(!QFile::exists(lock_));
  }
};

KIV_APP_TEST_MAIN(LegacyLockTest)
#include "LegacyLockTest.moc"
