// What the tests of the view's background work share: a scheduler whose
// threads are held so that queued work stays queued and can be read, a
// recorder of worker results on the GUI thread, and large sparse files.
#pragma once

#include <QObject>
#include <QSemaphore>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Gate.h"
#include "app/layout/BackgroundScheduler.h"

namespace pump_test {

using kiv_app::BackgroundScheduler;
using kiv_app::PriorityKey;
using kiv_app::TaskClass;

// A queued task as the scheduler keeps it.
struct Queued {
  TaskClass task_class = TaskClass::Spare;
  PriorityKey key;
  std::int64_t anchor = 0;
  std::uint64_t generation = 0;
};

// A scheduler of `threads` threads, each blocked by a task of the spare
// class until release(), so that what is submitted meanwhile stays queued.
class HeldScheduler {
 public:
  explicit HeldScheduler(int threads = 1) : scheduler_(threads, nullptr) {
    QSemaphore started;
    for (int i = 0; i < threads; ++i) {
      scheduler_.submit({TaskClass::Spare, PriorityKey{std::numeric_limits<std::int32_t>::min(), 0, 0}, 0, false, 0,
                         [this, &started](const BackgroundScheduler::CancelToken&) {
                           started.release();
                           gate_.wait();
                         }});
    }
    started.acquire(threads);
  }
  // The gate opens before the scheduler drains.
  ~HeldScheduler() { release(); }

  BackgroundScheduler& scheduler() { return scheduler_; }
  void release() { gate_.open(); }

  // Every queued task, in the order they would run.
  std::vector<Queued> queued() {
    std::vector<Queued> tasks;
    scheduler_.reprioritize([&tasks](const BackgroundScheduler::TaskSpec& spec) {
      tasks.push_back({spec.task_class, spec.key, spec.anchor, spec.generation});
      return spec.key;
    });
    return tasks;
  }
  std::vector<Queued> queued(TaskClass task_class) {
    std::vector<Queued> tasks;
    for (const Queued& task : queued())
      if (task.task_class == task_class) tasks.push_back(task);
    return tasks;
  }

 private:
  kiv_app_test::Gate gate_;
  BackgroundScheduler scheduler_;
};

// The results a worker delivers while the object lives, in arrival order on
// the GUI thread.
template <class Worker, class Result>
class Delivered {
 public:
  Delivered(const Worker& worker, void (Worker::*signal)(Result)) {
    QObject::connect(
        &worker, signal, &receiver_, [this](const Result& result) { results.push_back(result); },
        Qt::QueuedConnection);
  }
  std::vector<Result> results;

 private:
  QObject receiver_;  // ends the connection with the object
};

// `size` bytes at `path`: numbered lines of 64 bytes up to `text_bytes`,
// zeros (a hole) after them. Lines this long keep the line count a
// progressive index estimates from the first block small.
inline bool write_sparse_file(const std::string& path, std::uint64_t text_bytes, std::uint64_t size) {
  std::string text;
  for (int i = 0; text.size() < text_bytes; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(63, '-');
    text += line + "\n";
  }
  text.resize(text_bytes);
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                  ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  return ::close(fd) == 0 && ok;
}

}  // namespace pump_test
