// Handing indexes out to searches, and deleting index folders once no
// search holds them.
//
// Index folders sit in a project's ".kiv" folder, which may come with a
// cloned repository: a deletion removes a link as a link and never enters
// one (FileTableService::remove_index_dir).
#include "app/services/ContentIndexService.h"

#include "app/services/ContentIndexConstants.h"
#include "editor/cidx/OpenIndex.h"

#include <algorithm>
#include <thread>

namespace kiv_app {
namespace {

using SearchIndexPointer = std::shared_ptr<const editor::cidx::SearchIndex>;

// Forgets the handed-out indexes that no search holds any more; true when
// none is left.
bool none_held(std::vector<std::weak_ptr<const editor::cidx::SearchIndex>>& handed_out) {
  std::erase_if(handed_out, [](const auto& index) { return index.expired(); });
  return handed_out.empty();
}

}  // namespace

SearchIndexPointer ContentIndexService::search_index(const QString& root) const {
  const FileTableService::Root registration = tables_.root_of(root);
  if (registration.project_file.isEmpty())
    return {};
  const std::shared_ptr<const editor::RootRules> rules = tables_.rules(root);
  if (!rules)
    return {};
  const QString folder = FileTableService::index_dir_for(registration);
  const editor::cidx::IndexBinding binding = binding_for(registration, *rules);

  SearchIndexPointer replaced;  // let go of after the lock
  std::lock_guard searches(searches_lock_);
  Searches& entry = searches_[folder];
  if (entry.erasing)
    return {};
  entry.root = root;
  bool building = false;
  {
    std::lock_guard lock(lock_);
    building = building_dir_ == folder;
  }
  if (!building && entry.cached && entry.cached->index().manifest.matches(binding))
    return entry.cached;
  replaced = std::move(entry.cached);

  editor::cidx::OpenIndex opened = editor::cidx::OpenIndex::open(FileTableService::fs_path(folder), binding);
  if (!opened.ok || opened.views.empty())
    return {};
  auto index = std::make_shared<const editor::cidx::SearchIndex>(std::move(opened));
  none_held(entry.handed_out);
  entry.handed_out.push_back(index);
  // A folder being built changes under the search: it keeps its own copy.
  if (!building)
    entry.cached = index;
  return index;
}

void ContentIndexService::forget_index(const QString& folder) {
  {
    std::unique_lock lock(lock_);
    forgetting_ << folder;
    std::erase_if(jobs_, [&](const Queued& queued) { return queued.folder == folder; });
    if (building_dir_ == folder) {
      cancel_ = true;
      build_done_.wait(lock, [&] { return building_dir_ != folder; });
    }
  }

  bool released = false;
  {
    std::lock_guard searches(searches_lock_);
    Searches& entry = searches_[folder];
    entry.cached.reset();
    entry.erasing = true;
    released = none_held(entry.handed_out);
  }
  if (released) {
    FileTableService::remove_index_dir(folder);
    end_erase(folder);
    end_forgetting(folder, 1);
    return;
  }

  // A search holds the index: the caller (the file-table worker) does not
  // wait for it. The build thread deletes the folder once it is let go.
  bool stopped = false;
  {
    std::lock_guard lock(lock_);
    stopped = stopping_;
    if (!stopped) {
      erase_pending_ << folder;
      start_worker_locked();
    }
  }
  if (stopped) {
    end_erase(folder);
    end_forgetting(folder, 1);
    return;
  }
  wake_.notify_one();
}

void ContentIndexService::erase_released_folders() {
  QStringList pending;
  {
    std::lock_guard lock(lock_);
    pending = erase_pending_;
  }
  pending.removeDuplicates();
  for (const QString& folder : std::as_const(pending)) {
    bool released = false;
    {
      std::lock_guard searches(searches_lock_);
      released = none_held(searches_[folder].handed_out);
    }
    if (!released)
      continue;
    FileTableService::remove_index_dir(folder);
    end_erase(folder);
    int count = 0;
    {
      std::lock_guard lock(lock_);
      count = int(erase_pending_.removeAll(folder));
    }
    end_forgetting(folder, count);
  }
}

void ContentIndexService::end_forgetting(const QString& folder, int count) {
  {
    std::lock_guard lock(lock_);
    for (int i = 0; i < count; ++i)
      forgetting_.removeOne(folder);
  }
  // A job held back for the folder may run now.
  wake_.notify_one();
}

bool ContentIndexService::wait_searches_released(const QString& folder, const std::atomic<bool>* stop) {
  std::unique_lock searches(searches_lock_);
  Searches& entry = searches_[folder];
  entry.cached.reset();
  entry.erasing = true;
  for (;;) {
    if (none_held(entry.handed_out))
      return true;
    bool stopping = false;
    {
      std::lock_guard lock(lock_);
      stopping = stopping_;
    }
    if (stopping || (stop && stop->load())) {
      entry.erasing = false;
      return false;
    }
    searches.unlock();
    std::this_thread::sleep_for(content_index::kSearchReleasePoll);
    searches.lock();
  }
}

void ContentIndexService::end_erase(const QString& folder) {
  std::lock_guard searches(searches_lock_);
  searches_[folder].erasing = false;
}

void ContentIndexService::drop_kept(const QString& folder) {
  SearchIndexPointer cached;
  std::lock_guard searches(searches_lock_);
  const auto it = searches_.find(folder);
  if (it != searches_.end())
    cached = std::move(it->second.cached);
}

}  // namespace kiv_app
