// Fixtures of the file-table service tests: small trees on disk, rules with
// their own fingerprint, and a service whose worker can be stopped at a seam
// point, made to throw there, or denied its thread.
#pragma once

#include "app/services/FileTableService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace file_table_test {

using Service = kiv_app::FileTableService;
using JobKind = Service::JobKind;
using SeamPoint = Service::SeamPoint;

// Creates `base` and every file of `files` ("sub/name", parents made), each
// holding its own name.
inline bool make_tree(const QString& base, const QStringList& files) {
  if (!QDir().mkpath(base))
    return false;
  for (const QString& name : files) {
    const QString path = base + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(name.toUtf8()) != name.toUtf8().size())
      return false;
  }
  return true;
}

// Writes `bytes` as the whole file, parents made.
inline bool write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray read_file(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline bool is_link(const QString& path) { return QFileInfo(path).isSymLink(); }

// A file's identity and modification time, to tell a rewrite from no write.
struct Stamp {
  ino_t inode = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const Stamp&) const = default;
};
inline Stamp stamp_of(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return {};
  return {st.st_ino, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// A folder `name` in `temp` holding `files`; empty when it cannot be made.
inline QString made_folder(const QTemporaryDir& temp, const QString& name,
                           const QStringList& files = {QStringLiteral("a.txt")}) {
  const QString path = temp.path() + QLatin1Char('/') + name;
  return make_tree(path, files) ? path : QString();
}

// A scan of a test's small tree ends well within this, even on a loaded machine.
constexpr int kScanTimeoutMs = 20000;

// How many of the spy's signals carry `root` as their argument.
inline int count_of(const QSignalSpy& spy, const QString& root) {
  int count = 0;
  for (const auto& arguments : spy) {
    if (arguments.value(0).toString() == root)
      ++count;
  }
  return count;
}

// Registers `roots` for `requester` and waits until each finished a check.
inline bool registered(Service& service, const QObject& requester, const QList<Service::Root>& roots) {
  QSignalSpy finished(&service, &Service::reconcileFinished);
  service.set_roots(&requester, roots);
  return QTest::qWaitFor(
      [&] {
        for (const Service::Root& root : roots) {
          if (count_of(finished, root.path) == 0)
            return false;
        }
        return true;
      },
      kScanTimeoutMs);
}

inline Service::Root free_root(const QString& path) { return {path, {}, nullptr}; }

// The worker has run everything queued so far.
inline bool settled(const Service& service) {
  return QTest::qWaitFor([&] { return service.queued_jobs().empty() && service.progress().current.isEmpty(); },
                         kScanTimeoutMs);
}

// Rules that leave out files matching `excludes` (gitignore lines).
inline std::shared_ptr<const editor::RootRules> excluding(std::vector<std::string> excludes) {
  editor::RulesConfig config;
  config.excludes = std::move(excludes);
  return std::make_shared<const editor::RootRules>(std::move(config));
}

// The names of the table's files, in table order ("sub/name").
inline QStringList file_names(const editor::FileTable& table) {
  QStringList names;
  for (std::size_t d = 0; d < table.dir_count(); ++d) {
    const QString dir = QString::fromStdString(table.dir_paths()[d]);
    for (std::uint64_t f = table.dir_first_file()[d]; f < table.dir_first_file()[d + 1]; ++f) {
      const auto name = table.file_name(f);
      const QString file = QString::fromUtf8(name.data(), qsizetype(name.size()));
      names << (dir.isEmpty() ? file : dir + QLatin1Char('/') + file);
    }
  }
  return names;
}

inline QStringList file_names(const editor::FileTableSnapshot& snapshot) {
  return snapshot.table ? file_names(*snapshot.table) : QStringList();
}

// Kinds and roots of queued jobs, "Load:/a", for one comparison.
inline QStringList describe(const std::vector<Service::Job>& jobs) {
  static const char* const names[] = {"Load", "Reconcile", "Save", "RemoveForgotten", "Apply", "SaveReleased"};
  QStringList out;
  for (const auto& job : jobs)
    out << QLatin1String(names[int(job.kind)]) + QLatin1Char(':') + job.root;
  return out;
}

// Places where the worker stops or fails. Each stop catches the first job
// of its kind and root that reaches its point after the stop was added.
class Stops {
 public:
  // Returns the stop's number; with `throws` the job throws there instead.
  int add(JobKind kind, const QString& root, SeamPoint point, bool throws = false) {
    std::lock_guard lock(mutex_);
    Stop& stop = stops_.emplace_back();
    stop.kind = kind;
    stop.root = root;
    stop.point = point;
    stop.throws = throws;
    return int(stops_.size()) - 1;
  }
  bool reached(int stop) const {
    std::lock_guard lock(mutex_);
    return stops_[stop].reached;
  }
  // The job that reached the stop.
  Service::Job job_at(int stop) const {
    std::lock_guard lock(mutex_);
    return stops_[stop].job;
  }
  void let_go(int stop) {
    std::lock_guard lock(mutex_);
    stops_[stop].open = true;
    changed_.notify_all();
  }
  // Lets every stopped job go and stops nothing from now on.
  void let_all_go() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (auto& stop : stops_)
      stop.open = true;
    changed_.notify_all();
  }

  // The seam callback, on the worker.
  void at(const Service::Job& job, SeamPoint point) {
    std::unique_lock lock(mutex_);
    for (auto& stop : stops_) {
      if (stop.taken || stop.kind != job.kind || stop.root != job.root || stop.point != point)
        continue;
      stop.taken = true;
      stop.job = job;
      if (stop.throws) {
        stop.reached = true;
        throw std::runtime_error("a job made to fail");
      }
      stop.reached = true;
      changed_.wait(lock, [&] { return stop.open || closed_; });
      return;
    }
  }

 private:
  struct Stop {
    JobKind kind = JobKind::Load;
    QString root;
    SeamPoint point = SeamPoint::JobStarting;
    bool throws = false;
    bool taken = false;
    bool reached = false;
    bool open = false;
    Service::Job job;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Stop> stops_;  // a waiting job holds a reference across add()
  bool closed_ = false;
};

// The service's steady clock: the real one, moved on by advance(); once
// frozen it stands still between advances.
class TestClock {
 public:
  Service::Clock::time_point now() const {
    std::lock_guard lock(mutex_);
    return frozen_ ? at_ : Service::Clock::now() + offset_;
  }
  void freeze() {
    std::lock_guard lock(mutex_);
    at_ = Service::Clock::now() + offset_;
    frozen_ = true;
  }
  void advance(Service::Clock::duration by) {
    std::lock_guard lock(mutex_);
    if (frozen_)
      at_ += by;
    else
      offset_ += by;
  }

 private:
  mutable std::mutex mutex_;
  bool frozen_ = false;
  Service::Clock::time_point at_{};
  Service::Clock::duration offset_{};
};

// A service with stops on its seam and a clock of the test's. Stopped jobs
// are let go before the service shuts down, so a failed test never hangs in
// the join.
struct Rig {
  Stops stops;
  TestClock clock;
  Service service;

  explicit Rig(std::function<std::thread(std::function<void()>)> start_thread = {}) {
    service.set_seam({[this](const Service::Job& job, SeamPoint point) { stops.at(job, point); },
                      std::move(start_thread), [this] { return clock.now(); }});
  }
  ~Rig() { stops.let_all_go(); }
};

}  // namespace file_table_test
