// The job queue and the worker thread that runs it.
#include "app/services/FileTableService.h"

#include "app/services/FileTableConstants.h"

#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <system_error>

namespace kiv_app {

// The caller holds mutex_ and wakes the worker itself. The job carries the root's current
// generation, so run() skips it if the root has been released or registered anew by then.
bool FileTableService::queue_locked(JobKind kind, const QString& root) {
  if (stopping_)
    return false;
  const auto it = states_.find(root);
  if (it == states_.end())
    return false;
  Job job{kind, root, it->generation, nullptr};
  switch (kind) {
    case JobKind::Reconcile:
      // Set when queued, not when started, so that no second reconcile is queued and no changes
      // are applied in between.
      it->reconciling = true;
      jobs_.push_back(std::move(job));
      break;
    case JobKind::Load: {
      // Behind the last SaveReleased of this root, so a released table is
      // written before it is read back; otherwise before all older work.
      const auto last_save = std::find_if(jobs_.rbegin(), jobs_.rend(), [&](const Job& queued) {
        return queued.kind == JobKind::SaveReleased && queued.root == root;
      });
      // base() of a reverse iterator points one past the element found. With Save A, SaveReleased
      // A, Apply B queued, a Load of A lands between the last two.
      jobs_.insert(last_save == jobs_.rend() ? jobs_.begin() : last_save.base(), std::move(job));
      break;
    }
    default:
      jobs_.push_back(std::move(job));
      break;
  }
  return true;
}

// Queues what is due and returns when the next waiting change falls due, or max() if none is
// waiting; run() sleeps until then. The caller holds mutex_.
FileTableService::Clock::time_point FileTableService::queue_due_changes_locked(Clock::time_point now,
                                                                                bool& queued_reconcile) {
  auto earliest = Clock::time_point::max();
  for (auto it = states_.begin(); it != states_.end(); ++it) {
    State& state = *it;
    if (state.lost) {
      // The flag is only ever set, never cleared here, so it survives several turns of the inner
      // loop in run().
      if (!state.reconciling && queue_locked(JobKind::Reconcile, it.key()))
        queued_reconcile = true;
      continue;
    }
    if (state.changed.empty() || state.reconciling)
      continue;
    if (!state.table) {
      // The coming scan sees these changes.
      state.changed.clear();
      state.created.clear();
      continue;
    }
    // One queued Apply is enough, since it takes whatever is pending when it starts. A running one
    // has left the queue and does not count.
    const bool apply_queued = std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& job) {
      return job.kind == JobKind::Apply && job.root == it.key();
    });
    if (apply_queued)
      continue;
    // With quiet time Q and longest wait L, changes at 0 and t are due at t + Q, but no later than
    // L, so a steady stream of changes can't put off the apply forever.
    const auto due = std::min(state.first_change + file_tables::kApplyLongestWait,
                              state.last_change + file_tables::kApplyQuietTime);
    if (due <= now)
      queue_locked(JobKind::Apply, it.key());
    else
      earliest = std::min(earliest, due);
  }
  return earliest;
}

// Starts the thread on first need. It takes mutex_, so it must be called without it; worker_
// itself is used outside the lock, and adopt_build_verdicts therefore posts its call to the
// object's thread.
void FileTableService::wake_worker() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
  }
  if (!worker_.joinable()) {
    // Without a thread the roots stay registered and answer queries; nothing
    // is scanned until a later wake manages to start one.
    try {
      worker_ = seam_.start_thread ? seam_.start_thread([this] { run(); }) : std::thread([this] { run(); });
    } catch (const std::system_error& error) {
      if (!worker_failure_logged_) {
        worker_failure_logged_ = true;
        qWarning(file_tables::kWorkerStartFailed, error.what());
      }
      return;
    }
  }
  // A notification sent before a new thread waits is not missed, because run() looks at the queue
  // before it sleeps.
  wake_.notify_one();
}

void FileTableService::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The end of the previous job and the next turn share one hold of the
    // lock, so whoever sees no current root also sees the turn counted.
    current_root_.clear();
    Job job;
    bool skipped = false;
    bool queued_reconcile = false;
    for (;;) {
      turns_.fetch_add(1, std::memory_order_relaxed);
      if (stopping_)
        return;
      const auto turn_began = now();
      const auto due = queue_due_changes_locked(turn_began, queued_reconcile);
      if (jobs_.empty() || held_) {
        // max() means no deadline. Turned into a duration and added to the clock again, it could
        // overflow, so this case waits without a timeout.
        if (due == Clock::time_point::max())
          wake_.wait(lock);
        else
          wake_.wait_for(lock, due - turn_began);
        continue;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
      const auto it = states_.constFind(job.root);
      // These jobs carry what they need and are queued with generation 0, often for roots no
      // longer registered, so the generation check would wrongly drop them.
      const bool always_runs = job.kind == JobKind::RemoveForgotten || job.kind == JobKind::SaveReleased;
      if (!always_runs && (it == states_.cend() || it->generation != job.generation)) {
        skipped = true;
      } else {
        current_root_ = job.root;
        // Reset under the lock together with current_root_, so a cancel meant for the previous job
        // does not stop this one.
        cancel_ = false;
        scan_progress_.files = 0;
        scan_expected_ = 0;
      }
      break;
    }
    lock.unlock();

    // The poll timer belongs to the object's thread, so the worker posts the call instead of
    // starting the timer itself.
    if (queued_reconcile)
      QMetaObject::invokeMethod(this, [this] { start_polling(); }, Qt::QueuedConnection);
    if (!skipped) {
      try {
        reach_seam(job, SeamPoint::JobStarting);
        run_job(job);
      } catch (const std::exception&) {
        // An exception must not end the worker. A failed Apply may already have taken its paths,
        // so the root is marked lost and checked in full; other kinds need no such repair here.
        if (job.kind == JobKind::Reconcile)
          settle_failed_check(job);
        else if (job.kind == JobKind::Apply)
          mark_lost(job);
      }
      if (job.kind == JobKind::Reconcile) {
        // Posted after a failed reconcile as well, so listeners are not left waiting for the end
        // of one.
        QMetaObject::invokeMethod(
            this,
            [this, root = job.root] {
              emit reconcileFinished(root);
              emit progressChanged();
            },
            Qt::QueuedConnection);
      }
    }
    job = {};  // a released table is freed unlocked
    lock.lock();
  }
}

void FileTableService::run_job(const Job& job) {
  switch (job.kind) {
    case JobKind::Load:
      load(job);
      break;
    case JobKind::Reconcile:
      reconcile(job);
      break;
    case JobKind::Save:
      save(job);
      break;
    case JobKind::RemoveForgotten:
      remove_forgotten(job.root);
      break;
    case JobKind::Apply:
      apply(job);
      break;
    case JobKind::SaveReleased:
      save_released(job);
      break;
  }
}

void FileTableService::reach_seam(const Job& job, SeamPoint point) const {
  if (seam_.at)
    seam_.at(job, point);
}

void FileTableService::start_polling() {
  if (!poll_timer_->isActive())
    poll_timer_->start();
  emit progressChanged();
}

}  // namespace kiv_app
