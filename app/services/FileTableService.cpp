// Registration of roots, the progress record and shutdown.
#include "app/services/FileTableService.h"

#include "app/services/FileTableConstants.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace kiv_app {

// Keeps the set of registered roots and turns changes to it into worker jobs and signals.
// set_roots and release edit the States under the mutex, move watchers into a local list, and
// after unlocking destroy those, wake the worker and emit. A new root gets a generation with a
// Load and a Reconcile; a root with changed rules gets the same, keeping its old table as seed; a
// root without requesters is erased, leaving a SaveReleased job if it owes a write. shutdown stops
// the worker first and then writes the owed tables itself.
FileTableService& FileTableService::instance() {
  static FileTableService service;
  return service;
}

FileTableService::FileTableService(QObject* parent) : QObject(parent) {
  poll_timer_ = new QTimer(this);
  poll_timer_->setInterval(file_tables::kProgressPollInterval);
  connect(poll_timer_, &QTimer::timeout, this, [this] {
    // Emitting before the check gives listeners one last call after the work has ended, when
    // `busy` is already false.
    emit progressChanged();
    if (!progress().busy)
      poll_timer_->stop();
  });
  save_timer_ = new QTimer(this);
  save_timer_->setSingleShot(true);
  connect(save_timer_, &QTimer::timeout, this, &FileTableService::save_learned_now);
  // shutdown writes tables only while the application object exists, so it has to run at
  // aboutToQuit; the destructor of the static service may come too late for that.
  if (auto* application = QCoreApplication::instance())
    connect(application, &QCoreApplication::aboutToQuit, this, &FileTableService::shutdown);
}

FileTableService::~FileTableService() { shutdown(); }

std::shared_ptr<const editor::RootRules> FileTableService::rules_of(const Root& root) {
  if (root.rules)
    return root.rules;
  static const auto defaults = std::make_shared<const editor::RootRules>(editor::default_root_rules());
  return defaults;
}

void FileTableService::set_roots(const QObject* requester, const QList<Root>& roots) {
  QSet<QString> wanted;
  for (const Root& root : roots)
    wanted.insert(root.path);

  QStringList released;
  QStringList reassigned;
  Watchers taken;
  bool woke = false;
  {
    std::lock_guard lock(mutex_);
    for (auto it = states_.begin(); it != states_.end(); ++it) {
      // remove is true only if this requester held the root, so roots kept by others stay. Paths
      // are collected first because dropping them here would erase from the hash being iterated.
      if (!wanted.contains(it.key()) && it->requesters.remove(requester) && it->requesters.isEmpty())
        released << it.key();
    }
    for (const QString& path : released) {
      if (drop_root_locked(path, taken))
        woke = true;
    }
    for (const Root& root : roots) {
      auto it = states_.find(root.path);
      const bool existed = it != states_.end();
      if (!existed)
        it = states_.insert(root.path, State{});
      State& state = *it;
      bool rules_changed = false;
      if (existed) {
        // Compared by fingerprint, so a new rules object with equal content does not trigger a
        // rebuild. Both comparisons need the old Root and must come before it is overwritten.
        rules_changed = rules_of(state.root)->fingerprint != rules_of(root)->fingerprint;
        const bool project_changed = state.root.project_file != root.project_file;
        if (rules_changed || project_changed)
          released << root.path;
        if (project_changed && !rules_changed && state.table && !state.reconciling)
          reassigned << root.path;
      }
      state.root = root;
      state.requesters.insert(requester);
      if (!existed) {
        // Set before queueing, because the jobs carry the generation they are queued for.
        state.generation = next_generation_++;
        // Two separate calls: joined directly by ||, a queued Load would keep the Reconcile from
        // being queued.
        const bool loading = queue_locked(JobKind::Load, root.path);
        const bool checking = queue_locked(JobKind::Reconcile, root.path);
        if (loading || checking)
          woke = true;
      } else if (rules_changed) {
        restart_root_locked(root.path, state, taken);
        // After shutdown the State is still reset, but there is no worker to wake.
        if (!stopping_)
          woke = true;
      }
    }
  }
  taken.clear();

  for (const QString& path : released)
    emit rootReleased(path);
  for (const QString& path : reassigned)
    emit rootReassigned(path);
  if (woke) {
    wake_worker();
    if (!poll_timer_->isActive())
      poll_timer_->start();
    emit progressChanged();
  }
}

void FileTableService::release(const QObject* requester) {
  QStringList released;
  Watchers taken;
  bool queued = false;
  {
    std::lock_guard lock(mutex_);
    for (auto it = states_.begin(); it != states_.end(); ++it) {
      if (it->requesters.remove(requester) && it->requesters.isEmpty())
        released << it.key();
    }
    for (const QString& path : released) {
      if (drop_root_locked(path, taken))
        queued = true;
    }
  }
  taken.clear();
  if (queued)
    wake_worker();
  for (const QString& path : released)
    emit rootReleased(path);
}

std::shared_ptr<const FileTableService::Released> FileTableService::released_record(const State& state) {
  // The record shares ownership of table and overlay, so they outlive the State that is about to
  // be erased.
  return std::make_shared<const Released>(
      Released{state.root, state.table, state.overlay, rules_of(state.root)->fingerprint, false});
}

void FileTableService::forget_jobs_locked(const QString& root) {
  // The two kinds kept here do not depend on a State: they delete or write files for roots that
  // may already be gone.
  std::erase_if(jobs_, [&](const Job& job) {
    return job.root == root && job.kind != JobKind::RemoveForgotten && job.kind != JobKind::SaveReleased;
  });
  if (current_root_ == root)
    cancel_ = true;
}

// True when a SaveReleased job was queued and the worker needs waking. The record is made before
// the State is erased, and pushed after the root's other jobs are removed.
bool FileTableService::drop_root_locked(const QString& root, Watchers& taken) {
  std::shared_ptr<const Released> record;
  const auto it = states_.find(root);
  if (it != states_.end()) {
    take_watcher_locked(it->generation, taken);
    if (!stopping_ && save_due(*it))
      record = released_record(*it);
    states_.erase(it);
  }
  forget_jobs_locked(root);
  if (!record)
    return false;
  jobs_.push_back(Job{JobKind::SaveReleased, root, 0, std::move(record)});
  return true;
}

bool FileTableService::restart_root_locked(const QString& root, State& state, Watchers& taken) {
  take_watcher_locked(state.generation, taken);
  // Old jobs go before the new ones are queued below; the other way round, the new Load and
  // Reconcile would be removed as well.
  forget_jobs_locked(root);
  // If the rules change again before the first rebuild has produced a table, `table` is null and
  // the earlier `prior` stays as the seed.
  if (state.table)
    state.prior = std::move(state.table);
  state.table.reset();
  state.overlay.reset();
  state.changed.clear();
  state.created.clear();
  state.lost = false;
  state.dirty = false;
  state.reconciling = false;
  state.watched = false;
  state.rewatched = false;
  state.watch_broken = false;
  state.unlistable = false;
  state.check_failed = false;
  state.saved_learned = 0;
  state.rebuilding = true;
  // The watcher was looked up by the old generation above. From here on, a job still running for
  // that generation finds no State and its result is dropped.
  state.generation = next_generation_++;
  queue_locked(JobKind::Load, root);
  return queue_locked(JobKind::Reconcile, root);
}

void FileTableService::take_watcher_locked(std::uint64_t generation, Watchers& taken) {
  const auto it = watchers_.find(generation);
  if (it == watchers_.end())
    return;
  taken.push_back(std::move(it->second));
  watchers_.erase(it);
}

FileTableService::Progress FileTableService::progress() const {
  Progress progress;
  std::lock_guard lock(mutex_);
  for (auto it = states_.cbegin(); it != states_.cend(); ++it) {
    if (it->reconciling)
      progress.checking << it.key();
  }
  progress.busy = !progress.checking.isEmpty();
  if (!current_root_.isEmpty()) {
    progress.current = current_root_;
    // Relaxed reads suffice: the counters are for display, and no other data is read on the
    // strength of them.
    progress.scanned = scan_progress_.files.load(std::memory_order_relaxed);
    progress.expected = scan_expected_.load(std::memory_order_relaxed);
  }
  return progress;
}

void FileTableService::shutdown() {
  std::vector<Job> owed_jobs;
  Watchers taken;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cancel_ = true;
    for (Job& job : jobs_) {
      // These jobs are still owed and are done below; the rest would only refresh or save States,
      // and the last pass covers unsaved tables.
      if (job.kind == JobKind::RemoveForgotten || job.kind == JobKind::SaveReleased)
        owed_jobs.push_back(std::move(job));
    }
    jobs_.clear();
    for (State& state : states_) {
      state.reconciling = false;
      state.watched = false;
    }
    for (auto& [generation, watcher] : watchers_)
      taken.push_back(std::move(watcher));
    watchers_.clear();
  }
  taken.clear();
  // Signalled after `stopping_` was set under the mutex, so a worker that wakes sees it. The join
  // then ends all worker activity before this thread touches files.
  wake_.notify_all();
  if (worker_.joinable())
    worker_.join();

  // What shutdown owes is written on a best effort: an exception leaves it
  // to the next run's reconcile.
  const auto deadline = Clock::now() + file_tables::kShutdownSaveBudget;
  // Checked before each write, not during one: with the 3 second budget, a write begun at 2.9
  // seconds runs to its end and the next is not started. The budget starts after the join.
  const auto may_write = [&] { return QCoreApplication::instance() != nullptr && Clock::now() < deadline; };
  const auto written = [this](const Released& record) {
    try {
      return save_owed(record);
    } catch (const std::exception&) {
      return false;
    }
  };
  for (const Job& job : owed_jobs) {
    if (job.kind == JobKind::RemoveForgotten) {
      try {
        // Deletions ignore the time budget, and one that throws does not stop the others.
        remove_forgotten(job.root);
      } catch (const std::exception&) {
      }
    } else if (may_write()) {
      written(*job.released);
    }
  }

  std::vector<std::shared_ptr<const Released>> records;
  {
    std::lock_guard lock(mutex_);
    // Records are gathered under the mutex and written after it is released, so queries are not
    // blocked by file work.
    for (const State& state : std::as_const(states_)) {
      if (save_due(state))
        records.push_back(released_record(state));
    }
  }
  for (const auto& record : records) {
    if (!may_write())
      break;
    // Read before the write, so verdicts learned during it remain owed: with 40 read here and 45
    // afterwards, 40 is stored and 5 still count as unsaved.
    const std::uint64_t learned = record->table->verdicts_learned();
    if (!written(*record))
      continue;
    std::lock_guard lock(mutex_);
    const auto it = states_.find(record->root.path);
    // The mutex was free during the write, so the count is stored only if the State still has the
    // very table that was written.
    if (it != states_.end() && it->table == record->table)
      it->saved_learned = learned;
  }

  poll_timer_->stop();
  save_timer_->stop();
}

void FileTableService::set_seam(Seam seam) { seam_ = std::move(seam); }

void FileTableService::hold_jobs(bool hold) {
  {
    std::lock_guard lock(mutex_);
    held_ = hold;
  }
  // Notified in both directions, so that a waiting worker looks at `held_` again.
  wake_.notify_all();
}

std::vector<FileTableService::Job> FileTableService::queued_jobs() const {
  std::lock_guard lock(mutex_);
  return {jobs_.begin(), jobs_.end()};
}

FileTableService::State FileTableService::state_of(const QString& root) const {
  std::lock_guard lock(mutex_);
  // The copy shares its table and overlay objects with the live State; its flags and lists are
  // detached from it.
  return states_.value(root);
}

std::uint64_t FileTableService::loop_turns() const { return turns_.load(); }

}  // namespace kiv_app
