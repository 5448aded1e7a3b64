// Fixtures of the project tests: project files written by hand, their raw
// bytes and identity on disk, and writes that fail even for root.
#pragma once

#include "app/projects/ProjectFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace project_test {

inline bool write_bytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray read_bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonObject read_object(const QString& path) { return QJsonDocument::fromJson(read_bytes(path)).object(); }

// Writes `bytes` as the project file of `base` (made with its .kiv folder)
// and returns the project file's path.
inline QString write_project(const QString& base, const QByteArray& bytes) {
  const QString file = kiv_app::project::project_file_in(base);
  QDir().mkpath(QFileInfo(file).absolutePath());
  return write_bytes(file, bytes) ? file : QString();
}

// What tells a rewritten file from an untouched one: a save file replaces
// the inode, and an untouched file keeps its modification time.
struct FileIdentity {
  ino_t inode = 0;
  timespec modified{};

  static FileIdentity of(const QString& path) {
    struct stat status {};
    FileIdentity identity;
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
      identity.inode = status.st_ino;
      identity.modified = status.st_mtim;
    }
    return identity;
  }
  bool operator==(const FileIdentity& other) const {
    return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

// While it lives, every write to a regular file fails with EFBIG (a file
// size limit of zero), which binds root as well as anyone else. Reads work.
class FailingWrites {
 public:
  FailingWrites() : previous_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &previous_limit_);
    rlimit none = previous_limit_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FailingWrites() {
    ::setrlimit(RLIMIT_FSIZE, &previous_limit_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

 private:
  void (*previous_handler_)(int);
  rlimit previous_limit_{};
};

}  // namespace project_test
