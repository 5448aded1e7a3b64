#include "app/layout/BackgroundScheduler.h"

#include <QMutexLocker>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>
#include <vector>

namespace kiv_app {
namespace {

std::size_t index_of(TaskClass task_class) {
  const auto index = static_cast<std::size_t>(task_class);
  Q_ASSERT(index < kTaskClassCount);
  return index;
}

BackgroundScheduler::CancelToken fresh_token() { return std::make_shared<std::atomic<bool>>(false); }

}  // namespace

template <class Predicate>
void BackgroundScheduler::erase_queued_locked(Predicate&& drop) {
  std::erase_if(queue_, [&](const Queue::value_type& entry) { return drop(entry.second); });
}

int BackgroundScheduler::default_thread_count(unsigned hardware_concurrency) {
  if (hardware_concurrency < 2) return 1;
  return static_cast<int>(std::min<unsigned>(hardware_concurrency - 1, kMaxDefaultThreads));
}

BackgroundScheduler::BackgroundScheduler(QObject* parent) : BackgroundScheduler(default_thread_count(), parent) {}

BackgroundScheduler::BackgroundScheduler(int thread_count, QObject* parent)
    : QObject(parent),
      dispatch_timer_(new QTimer(this)),
      max_threads_(thread_count < 2 ? 1 : thread_count),
      prefetch_cap_(std::max(1, max_threads_ / 2)) {
  pool_.setMaxThreadCount(max_threads_);
  dispatch_timer_->setSingleShot(true);
  dispatch_timer_->setInterval(kTickMilliseconds);
  connect(dispatch_timer_, &QTimer::timeout, this, &BackgroundScheduler::tick);
}

BackgroundScheduler::~BackgroundScheduler() { drain_all(); }

void BackgroundScheduler::request_tick() { dispatch_timer_->start(); }

std::uint64_t BackgroundScheduler::submit(TaskSpec spec) {
  QMutexLocker lock(&mutex_);
  const std::uint64_t seq = ++next_seq_;
  Pending pending{std::move(spec), seq};
  pending.spec.key.seq = seq;
  const PriorityKey key = pending.spec.key;
  queue_.emplace(key, std::move(pending));
  dispatch_locked();
  return seq;
}

void BackgroundScheduler::bump_generation(TaskClass task_class, std::uint64_t generation) {
  QMutexLocker lock(&mutex_);
  const std::size_t index = index_of(task_class);
  class_generation_[index] = generation;
  if (CancelToken& token = cancel_token_[index]) {
    token->store(true, std::memory_order_release);
    token = fresh_token();
  }
  erase_queued_locked([&](const Pending& pending) {
    return pending.spec.task_class == task_class && pending.spec.generation < generation;
  });
  dispatch_locked();
}

void BackgroundScheduler::reprioritize(const std::function<PriorityKey(const TaskSpec&)>& fn) {
  QMutexLocker lock(&mutex_);
  if (queue_.empty()) return;
  // The nodes move out, are re-keyed and sorted, and go back in order at the
  // end of the tree: no task is copied and the tree never searches.
  std::vector<Queue::node_type> nodes;
  nodes.reserve(queue_.size());
  while (!queue_.empty()) {
    Queue::node_type node = queue_.extract(queue_.begin());
    Pending& pending = node.mapped();
    const PriorityKey asked = fn(pending.spec);
    const PriorityKey key{asked.band, asked.distance, pending.seq};
    pending.spec.key = key;
    node.key() = key;
    nodes.push_back(std::move(node));
  }
  std::sort(nodes.begin(), nodes.end(),
            [](const Queue::node_type& a, const Queue::node_type& b) { return a.key() < b.key(); });
  for (Queue::node_type& node : nodes) queue_.insert(queue_.end(), std::move(node));
  dispatch_locked();
}

void BackgroundScheduler::drain_to_quiescent(TaskClass task_class) {
  QMutexLocker lock(&mutex_);
  drain_class_locked(task_class);
}

void BackgroundScheduler::drain_all() {
  QMutexLocker lock(&mutex_);
  // Every class is cancelled before any is waited for, so a task finishing
  // meanwhile cannot start queued work of a class not yet drained.
  for (int index = 0; index < kTaskClassCount; ++index) cancel_class_locked(static_cast<TaskClass>(index));
  for (int index = 0; index < kTaskClassCount; ++index) drain_class_locked(static_cast<TaskClass>(index));
}

void BackgroundScheduler::dispatch_locked() {
  erase_queued_locked([&](const Pending& pending) {
    return pending.spec.generation < class_generation_[index_of(pending.spec.task_class)];
  });
  while (running_total_ < max_threads_) {
    // An urgent exclusive task waiting for the exclusive slot keeps the
    // prefetch work behind it from taking the threads it will need.
    bool urgent_blocked = false;
    auto taken = queue_.end();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      const std::int32_t band = it->first.band;
      if (it->second.spec.exclusive && exclusive_running_) {
        if (band < PriorityBand::Prefetch) urgent_blocked = true;
        continue;
      }
      if (band == PriorityBand::Prefetch && (urgent_blocked || prefetch_running_ >= prefetch_cap_)) continue;
      taken = it;
      break;
    }
    if (taken == queue_.end()) return;
    Pending pending = std::move(taken->second);
    queue_.erase(taken);
    start_locked(std::move(pending));
  }
}

BackgroundScheduler::CancelToken& BackgroundScheduler::token_locked(TaskClass task_class) {
  CancelToken& token = cancel_token_[index_of(task_class)];
  if (!token) token = fresh_token();
  return token;
}

void BackgroundScheduler::start_locked(Pending pending) {
  const TaskClass task_class = pending.spec.task_class;
  const bool exclusive = pending.spec.exclusive;
  // The counters keep the band the task started with, whatever a later
  // re-keying would have made of it.
  const bool prefetch = pending.spec.key.band == PriorityBand::Prefetch;
  ++running_total_;
  ++running_by_class_[index_of(task_class)];
  if (prefetch) ++prefetch_running_;
  if (exclusive) exclusive_running_ = true;
  // Nothing reads the task's future: results leave through the task's own signals.
  (void)QtConcurrent::run(&pool_, [this, work = std::move(pending.spec.work), token = token_locked(task_class),
                             task_class, exclusive, prefetch]() mutable {
    if (work) {
      try {
        work(token);
      } catch (...) {
        // A failing task has nobody to tell; its slot is released all the same.
      }
    }
    // The task's copies of its input go now, before a drain can return.
    work = nullptr;
    finish(task_class, exclusive, prefetch);
  });
}

void BackgroundScheduler::finish(TaskClass task_class, bool exclusive, bool started_as_prefetch) {
  QMutexLocker lock(&mutex_);
  --running_total_;
  --running_by_class_[index_of(task_class)];
  if (started_as_prefetch) --prefetch_running_;
  if (exclusive) exclusive_running_ = false;
  idle_.wakeAll();
  dispatch_locked();
}

void BackgroundScheduler::cancel_class_locked(TaskClass task_class) {
  const std::size_t index = index_of(task_class);
  if (cancel_token_[index]) cancel_token_[index]->store(true, std::memory_order_release);
  erase_queued_locked([&](const Pending& pending) { return pending.spec.task_class == task_class; });
}

void BackgroundScheduler::drain_class_locked(TaskClass task_class) {
  const std::size_t index = index_of(task_class);
  cancel_class_locked(task_class);
  while (running_by_class_[index] > 0) idle_.wait(&mutex_);
  cancel_token_[index] = fresh_token();
}

}  // namespace kiv_app
