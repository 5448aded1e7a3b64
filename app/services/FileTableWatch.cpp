// Watching roots, collecting the watchers' batches, and folding them into
// each root's overlay.
#include "app/services/FileTableService.h"

#include "app/services/FileTableConstants.h"
#include "editor/files/ApplyChanges.h"

#include <QDir>
#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <new>

namespace kiv_app {
namespace {

// The project files `paths` touch, as absolute project-file paths in the
// order first touched: a change of ".kiv/.kivproject" or ".kiv/search.json"
// names the ".kiv/.kivproject" beside it.
QStringList touched_project_files(const QString& root, const std::vector<std::string>& paths) {
  QStringList projects;
  for (const std::string& path : paths) {
    const std::string_view view(path);
    if (!view.ends_with(file_tables::kProjectFileTail) && !view.ends_with(file_tables::kSearchRulesTail))
      continue;
    // One length serves both tails, so `head` is what stands before ".kiv/". For
    // "sub/.kiv/search.json" it is 4, the character before it is '/', and the result is
    // "sub/.kiv/.kivproject" under the root. "my.kiv/search.json" gives 2 and is rejected, because
    // its folder only ends in ".kiv".
    const std::size_t head = view.size() - file_tables::kProjectFileTail.size();
    if (head != 0 && view[head - 1] != '/')
      continue;
    const QString project = QDir::cleanPath(
        root + QLatin1Char('/') + QString::fromUtf8(path.data(), qsizetype(head)) +
        QString::fromUtf8(file_tables::kProjectFileTail.data(), qsizetype(file_tables::kProjectFileTail.size())));
    if (!projects.contains(project))
      projects << project;
  }
  return projects;
}

}  // namespace

// touched_project_files cuts either tail off with the length of the first; with unequal lengths
// `head` would point at the wrong character.
static_assert(file_tables::kProjectFileTail.size() == file_tables::kSearchRulesTail.size());

void FileTableService::start_watch(const Job& job) {
  std::shared_ptr<const editor::RootRules> rules;
  {
    std::lock_guard lock(mutex_);
    const State* state = state_for_locked(job);
    if (!state)
      return;
    rules = rules_of(state->root);
  }
  // Root and generation are captured by value, so a late batch from a watcher of an earlier
  // registration is recognised and dropped in on_changes.
  auto on_batch = [this, root = job.root, generation = job.generation](editor::DirWatcher::Batch batch) {
    on_changes(root, generation, std::move(batch));
  };
  std::string error;
  std::unique_ptr<editor::DirWatcher> watcher =
      editor::DirWatcher::start(fs_path(job.root).string(), rules, std::move(on_batch), &error);

  // Takes over the watcher being replaced, so that it is destroyed after the lock is released.
  // on_changes locks mutex_, so waiting for a callback while holding it would deadlock.
  Watchers taken;
  {
    std::lock_guard lock(mutex_);
    // The root may have been released or registered anew while the watcher was starting. The new
    // watcher then stays in the local pointer and is torn down below.
    State* state = stopping_ ? nullptr : state_for_locked(job);
    if (state) {
      take_watcher_locked(job.generation, taken);
      // The callback can report a failed watch before this lock is taken, so a watcher that
      // started may already be broken.
      state->watched = watcher && !state->watch_broken;
      if (watcher)
        watchers_[job.generation] = std::move(watcher);
    }
  }
  // Both go unlocked: tearing a watcher down waits for its callback.
  taken.clear();
  watcher.reset();
}

void FileTableService::on_changes(const QString& root, std::uint64_t generation, editor::DirWatcher::Batch batch) {
  // Any of these flags means the listed paths may not be the whole story, so they lead to a full
  // check instead of an apply.
  const bool doubtful = batch.rescan || batch.overflow || batch.watch_failed;
  const bool listable = doubtful && is_listable(root);
  QStringList projects;
  try {
    projects = touched_project_files(root, batch.paths);
  } catch (const std::exception&) {
    // Failing here costs only the projectFileChanged signals; the batch itself is still recorded
    // below.
    projects.clear();
  }

  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
    const auto it = states_.find(root);
    if (it == states_.end() || it->generation != generation)
      return;
    State& state = *it;
    if (batch.watch_failed) {
      state.watch_broken = true;
      state.watched = false;
    }
    // A root already known to be gone does not turn lost again.
    if (doubtful && (listable || !state.unlistable))
      state.lost = true;
    const Clock::time_point arrived = now();
    if (!state.lost) {
      // Set only when the list was empty, so it keeps the time of the oldest pending change, while
      // last_change moves with each batch. queue_due_changes_locked needs both.
      if (state.changed.empty())
        state.first_change = arrived;
      try {
        state.changed.insert(state.changed.end(), batch.paths.begin(), batch.paths.end());
        state.created.insert(state.created.end(), batch.created_or_moved.begin(), batch.created_or_moved.end());
        if (state.changed.size() > file_tables::kMaxPendingChanges)
          state.lost = true;
      } catch (const std::bad_alloc&) {
        // The first insert may have succeeded without the second, leaving paths that lack their
        // created mark. A full check makes the half-filled lists irrelevant.
        state.lost = true;
      }
    }
    if (state.lost) {
      state.changed.clear();
      state.created.clear();
    }
    state.last_change = arrived;
  }
  // This only nudges a running worker to work out its next due time again; unlike wake_worker it
  // never starts the thread.
  wake_.notify_one();

  if (!projects.isEmpty()) {
    QMetaObject::invokeMethod(
        this,
        [this, projects] {
          for (const QString& project : projects)
            emit projectFileChanged(project);
        },
        Qt::QueuedConnection);
  }
}

// Takes the pending paths under the lock, works out a new overlay without it, and publishes that
// overlay only if the table and overlay it was built on are still the current ones.
void FileTableService::apply(const Job& job) {
  editor::FileTableSnapshot snapshot;
  std::vector<std::string> changed;
  std::vector<std::string> created;
  std::shared_ptr<const editor::RootRules> rules;
  {
    std::lock_guard lock(mutex_);
    State* state = state_for_locked(job);
    if (!state || !state->table || state->lost || state->reconciling)
      return;
    snapshot = {state->table, state->overlay};
    changed = std::move(state->changed);
    created = std::move(state->created);
    // A moved-from vector has no guaranteed content, and new batches are appended to these, so
    // they are emptied explicitly.
    state->changed.clear();
    state->created.clear();
    rules = rules_of(state->root);
    try {
      // Keeps the paths on record while they are in neither pending list; end_apply_locked clears
      // them. If the copy fails, the paths are already taken, so the root is marked lost rather
      // than the changes being forgotten.
      state->applying = changed;
    } catch (const std::bad_alloc&) {
      state->lost = true;
      return;
    }
  }
  if (changed.empty())
    return;

  const editor::ApplyResult result = editor::apply_changes(snapshot, *rules, changed, created, cancel_);
  if (result.status == editor::ApplyResult::Stopped) {
    std::lock_guard lock(mutex_);
    end_apply_locked(job);
    return;
  }
  if (result.status == editor::ApplyResult::Failed) {
    const bool listable = is_listable(job.root);
    std::lock_guard lock(mutex_);
    State* state = end_apply_locked(job);
    if (!state)
      return;
    // As in on_changes, a root already known to be unlistable is not marked lost again while it
    // still can't be listed.
    if (listable || !state->unlistable)
      state->lost = true;
    state->changed.clear();
    state->created.clear();
    return;
  }

  std::uint64_t overlay_files = 0;
  std::uint64_t table_files = 0;
  {
    std::lock_guard lock(mutex_);
    State* state = end_apply_locked(job);
    if (!state)
      return;
    // A fold or another table may have been installed meanwhile; publishing an overlay built on
    // the old pair would undo that.
    if (state->table != snapshot.table || state->overlay != snapshot.overlay) {
      // The paths taken are in neither list any more.
      state->lost = true;
      return;
    }
    if (!result.changed)
      return;
    state->overlay = result.overlay;
    state->dirty = true;
    overlay_files = result.overlay ? result.overlay->file_count() : 0;
    table_files = state->table->file_count();
  }
  // Called after the lock is released, because fold_overlay takes mutex_ itself.
  if (file_tables::overlay_needs_fold(overlay_files, table_files) && !cancel_)
    fold_overlay(job.root, job.generation);
  schedule_save();
}

// The caller holds mutex_. The record of paths is cleared even for a newer generation, but null is
// then returned so that the caller drops its result.
FileTableService::State* FileTableService::end_apply_locked(const Job& job) {
  const auto it = states_.find(job.root);
  if (it == states_.end())
    return nullptr;
  it->applying.clear();
  return it->generation == job.generation ? &*it : nullptr;
}

// Merges the overlay into a new table without holding the lock. It returns false when there is
// nothing to fold, when either object was replaced during the merge, or when the merge failed; the
// state then keeps its current table and overlay.
bool FileTableService::fold_overlay(const QString& root, std::uint64_t generation) {
  editor::FileTableSnapshot snapshot;
  {
    std::lock_guard lock(mutex_);
    const auto it = states_.constFind(root);
    if (it == states_.cend() || it->generation != generation || !it->table || !it->overlay)
      return false;
    snapshot = {it->table, it->overlay};
  }
  std::optional<editor::FileTable> merged = editor::merge(snapshot);
  auto table = merged ? std::make_shared<const editor::FileTable>(std::move(*merged)) : nullptr;

  std::lock_guard lock(mutex_);
  const auto it = states_.find(root);
  if (it == states_.end() || it->generation != generation || it->table != snapshot.table ||
      it->overlay != snapshot.overlay)
    return false;
  if (!table) {
    it->lost = true;
    return false;
  }
  // `dirty` stays: the merged table is written by the next save.
  it->table = std::move(table);
  it->overlay.reset();
  // The old count belonged to the replaced table. Had 40 been kept, a new table reporting 3
  // learned verdicts would not look due in save_due.
  it->saved_learned = 0;
  return true;
}

// Feeds a batch in as if the root's current watcher had sent it. For an unknown root the default
// generation does no harm, since on_changes finds no state and returns.
void FileTableService::deliver_batch(const QString& root, editor::DirWatcher::Batch batch) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = states_.value(root).generation;
  }
  on_changes(root, generation, std::move(batch));
}

}  // namespace kiv_app
