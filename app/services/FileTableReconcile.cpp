// The queries searches and the content-index service make, and keeping a
// root's table true to the disk.
#include "app/services/FileTableService.h"

#include "app/services/FileTableConstants.h"

#include <QFileInfo>

#include <exception>
#include <system_error>

namespace kiv_app {

// Answers questions about a root's table under the mutex and brings that table back in line with
// the folder by scanning it. reconcile works in three stages: it reads rules and seed table from
// the State under the mutex, scans with the mutex released, then locks again and stores the result
// if the State still has the job's generation. request_reconcile queues that work for roots that
// are unwatched or failed their last check, while mark_lost and settle_failed_check adjust the
// State when changes or a check come to nothing.
editor::FileTableSnapshot FileTableService::snapshot(const QString& root) const {
  std::lock_guard lock(mutex_);
  const auto it = states_.constFind(root);
  if (it == states_.cend())
    return {};
  return {it->table, it->overlay};
}

FileTableService::Root FileTableService::root_of(const QString& root) const {
  std::lock_guard lock(mutex_);
  const auto it = states_.constFind(root);
  return it == states_.cend() ? Root{} : it->root;
}

std::shared_ptr<const editor::RootRules> FileTableService::rules(const QString& root) const {
  std::lock_guard lock(mutex_);
  const auto it = states_.constFind(root);
  return it == states_.cend() ? nullptr : rules_of(it->root);
}

std::vector<std::string> FileTableService::pending_changes(const QString& root) const {
  std::lock_guard lock(mutex_);
  const auto it = states_.constFind(root);
  if (it == states_.cend())
    return {};
  std::vector<std::string> pending = it->changed;
  // Nothing removes duplicates here, so a path that is in both lists is returned twice.
  pending.insert(pending.end(), it->applying.begin(), it->applying.end());
  return pending;
}

bool FileTableService::flag_of(const QString& root, bool State::*flag) const {
  std::lock_guard lock(mutex_);
  const auto it = states_.constFind(root);
  return it != states_.cend() && (*it).*flag;
}

bool FileTableService::is_watched(const QString& root) const { return flag_of(root, &State::watched); }
bool FileTableService::is_reconciling(const QString& root) const { return flag_of(root, &State::reconciling); }
bool FileTableService::has_lost_changes(const QString& root) const { return flag_of(root, &State::lost); }
bool FileTableService::is_rebuilding(const QString& root) const { return flag_of(root, &State::rebuilding); }

FileTableService::State* FileTableService::state_for_locked(const Job& job) {
  const auto it = states_.find(job.root);
  // A job queued under generation 3 gets null once a restart has moved the root to 4, so stale
  // work cannot touch the new State. The pointer is good only while the mutex stays held, because
  // changes to the hash can move or erase the State.
  return it == states_.end() || it->generation != job.generation ? nullptr : &*it;
}

void FileTableService::reconcile(const Job& job) {
  Root root;
  std::shared_ptr<const editor::RootRules> rules;
  std::shared_ptr<const editor::FileTable> seed;
  bool rebuild = false;
  bool rewatch = false;
  Watchers taken;
  {
    std::lock_guard lock(mutex_);
    State* state = state_for_locked(job);
    if (!state)
      return;
    root = state->root;
    rules = rules_of(root);
    // After a rules change `table` is null and `prior` holds the old table, which then seeds the
    // scan and marks this as a rebuild. With neither, the scan starts from nothing.
    seed = state->table ? state->table : state->prior;
    rebuild = !state->table && state->prior;
    // Cleared before the scan, not after it: the scan sees what changed earlier, while a change
    // arriving during the scan is collected anew and still gets applied.
    state->lost = false;
    state->changed.clear();
    state->created.clear();
    // A broken watcher gets one restart; after a second break the root
    // relies on requested reconciles.
    if (state->watch_broken) {
      take_watcher_locked(job.generation, taken);
      if (!state->rewatched) {
        state->rewatched = true;
        state->watch_broken = false;
        rewatch = true;
      }
    }
  }
  // Destroying a watcher waits for its callbacks, so this happens with the mutex released and
  // before a replacement starts.
  taken.clear();
  if (rewatch)
    start_watch(job);

  reach_seam(job, SeamPoint::ScanStarting);
  scan_expected_ = seed ? seed->file_count() : 0;
  editor::ScanResult scanned =
      editor::scan_tree(fs_path(job.root), *rules, seed.get(), 0, scan_progress_, cancel_);
  reach_seam(job, SeamPoint::ScanDone);
  std::shared_ptr<const editor::FileTable> fresh;
  if (scanned.status == editor::kScanDone)
    fresh = std::make_shared<const editor::FileTable>(std::move(*scanned.table));
  // The folder is probed only after a failed scan; a cancelled or finished one leaves this false.
  const bool unlistable = scanned.status == editor::kScanFailed && !is_listable(job.root);

  const bool adopted = fresh != nullptr;

  bool save_needed = false;
  {
    std::lock_guard lock(mutex_);
    // The mutex was free during the scan, so the State is looked up again. If the root was
    // released or restarted meanwhile, the scan result is discarded.
    State* found = state_for_locked(job);
    if (!found)
      return;
    State& state = *found;
    if (adopted) {
      // Must be worked out before the old table is replaced, since it reads that table's count.
      // With 120 verdicts learned and 100 at the last save, a write is due even when the scan
      // found no change.
      save_needed = rebuild || scanned.changed || state.dirty ||
                    (state.table && state.table->verdicts_learned() > state.saved_learned);
      state.table = std::move(fresh);
      // The scan already covers what the overlay recorded, and the overlay belongs to the table
      // just replaced.
      state.overlay.reset();
      state.dirty = false;
      state.saved_learned = 0;
      state.prior.reset();
    }
    // A cancelled scan says nothing about the folder, so these flags keep their values and a
    // rebuild still counts as one.
    if (scanned.status != editor::kScanCancelled) {
      state.unlistable = unlistable;
      state.check_failed = !adopted;
      state.rebuilding = false;
    }
    state.reconciling = false;
    state.last_check = now();
  }
  // An unchanged table is not rewritten, unless its file went missing.
  if (adopted && !cancel_ && (save_needed || !QFileInfo::exists(table_file_for(root))))
    save(job);
}

void FileTableService::request_reconcile(const QStringList& roots) {
  bool queued = false;
  {
    std::lock_guard lock(mutex_);
    // Measured back from now: at second 1000 the limit is 400, so a root last checked at 401 is
    // skipped and one checked at 400 qualifies.
    const Clock::time_point checked_before = now() - file_tables::kRequestedReconcileMinAge;
    for (const QString& root : roots) {
      const auto it = states_.constFind(root);
      if (it == states_.cend() || it->reconciling || (it->watched && !it->check_failed) ||
          it->last_check > checked_before)
        continue;
      if (queue_locked(JobKind::Reconcile, root))
        queued = true;
    }
  }
  if (!queued)
    return;
  wake_worker();
  start_polling();
}

void FileTableService::notify_project_file_changed(const QString& project_file) {
  emit projectFileChanged(project_file);
}

void FileTableService::settle_failed_check(const Job& job) {
  std::lock_guard lock(mutex_);
  State* state = state_for_locked(job);
  if (!state)
    return;
  state->reconciling = false;
  state->check_failed = true;
  state->rebuilding = false;
  // A failed check counts as a check too, so requests do not retry the root before the minimum age
  // has passed.
  state->last_check = now();
}

void FileTableService::mark_lost(const Job& job) {
  std::lock_guard lock(mutex_);
  State* state = state_for_locked(job);
  if (!state)
    return;
  state->lost = true;
  // The single paths are no longer needed, because the next reconcile scans the whole root.
  state->changed.clear();
  state->created.clear();
}

FileTableService::Clock::time_point FileTableService::now() const { return seam_.now ? seam_.now() : Clock::now(); }

std::filesystem::path FileTableService::fs_path(const QString& path) { return std::filesystem::path(path.toStdString()); }

// Opening the directory is the whole test; no entry is read. An exception answers true, so the
// folder is reported as unlistable only on a real error code.
bool FileTableService::is_listable(const QString& root) {
  try {
    std::error_code error;
    const std::filesystem::directory_iterator listing(fs_path(root), error);
    return !error;
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace kiv_app
