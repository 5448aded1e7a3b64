// Verdicts that searches and index builds learn, and when they are saved.
//
// Searches learn verdicts in bursts, so their writes wait for the save timer;
// watched changes re-arm it, but never past the longest delay after it was
// first armed. Verdicts an index build learned are written at once.
#include "app/services/FileTableService.h"

#include "app/services/FileTableConstants.h"
#include "app/services/VerdictCarry.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace kiv_app {

bool FileTableService::save_due(const State& state) {
  if (!state.table)
    return false;
  return state.dirty || state.table->verdicts_learned() > state.saved_learned ||
         (state.overlay && state.overlay->verdicts_learned() != 0);
}

void FileTableService::save_learned_now() {
  bool queued = false;
  {
    std::lock_guard lock(mutex_);
    for (auto it = states_.cbegin(); it != states_.cend(); ++it) {
      if (save_due(*it) && queue_locked(JobKind::Save, it.key()))
        queued = true;
    }
  }
  if (queued)
    wake_worker();
}

void FileTableService::note_search_finished() {
  bool due = false;
  {
    std::lock_guard lock(mutex_);
    due = std::any_of(states_.cbegin(), states_.cend(), [](const State& state) { return save_due(state); });
  }
  // An armed timer stays as it is: a series of searches saves after the first.
  if (!due || save_timer_->isActive())
    return;
  save_armed_at_ = now();
  save_timer_->start(file_tables::kSaveDelay);
}

void FileTableService::arm_save_timer(bool restart) {
  const Clock::time_point at = now();
  Clock::duration remaining = file_tables::kLongestSaveDelay;
  if (!save_timer_->isActive())
    save_armed_at_ = at;
  else if (restart)
    remaining = save_armed_at_ + file_tables::kLongestSaveDelay - at;
  else
    return;
  // An overdue save runs at once.
  const auto interval = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(remaining),
                                   std::chrono::milliseconds(0), file_tables::kSaveDelay);
  save_timer_->start(interval);
}

void FileTableService::schedule_save() {
  QMetaObject::invokeMethod(this, [this] { arm_save_timer(true); }, Qt::QueuedConnection);
}

void FileTableService::adopt_build_verdicts(const Root& root, const editor::FileTableSnapshot& built) {
  if (!built.table)
    return;
  bool queued = false;
  editor::FileTableSnapshot current;
  {
    std::lock_guard lock(mutex_);
    const auto it = states_.constFind(root.path);
    if (it == states_.cend()) {
      // Released during the build: what it learned goes into the stored table.
      if (!stopping_) {
        auto record = std::make_shared<const Released>(
            Released{root, built.table, built.overlay, rules_of(root)->fingerprint, true});
        jobs_.push_back(Job{JobKind::SaveReleased, root.path, 0, std::move(record)});
        queued = true;
      }
    } else {
      current = {it->table, it->overlay};
    }
  }
  // When the build read the current objects, it set its verdicts in them.
  if (current.table && (current.table != built.table || current.overlay != built.overlay))
    carry_verdicts(built, current);

  QMetaObject::invokeMethod(
      this,
      [this, queued] {
        bool wake = false;
        {
          std::lock_guard lock(mutex_);
          wake = queued && !stopping_;
        }
        if (wake)
          wake_worker();
        save_learned_now();
      },
      Qt::QueuedConnection);
}

const QTimer& FileTableService::save_timer() const { return *save_timer_; }

}  // namespace kiv_app
