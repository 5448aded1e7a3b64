// The build thread: it takes one job at a time, skips an index that is
// current, and otherwise builds or completes it with the core's builder.
#include "app/services/ContentIndexService.h"

#include "app/services/ContentIndexConstants.h"
#include "editor/cidx/BuildStats.h"
#include "editor/cidx/IndexFolder.h"
#include "editor/cidx/OpenIndex.h"
#include "editor/cidx/ThreadPriority.h"

#include <QFileInfo>
#include <QMetaObject>

#include <exception>
#include <system_error>

namespace kiv_app {
namespace {

namespace cidx = editor::cidx;
namespace fs = std::filesystem;

// Something stands at `dir` that a forced build clears away: a folder, or a
// link (to anything).
bool stands(const fs::path& dir) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(dir, error).type();
  return type == fs::file_type::directory || type == fs::file_type::symlink;
}

// The report says a finished build of a current builder.
bool reports_finished(const std::optional<cidx::RootStats>& report) {
  return report && report->outcome == cidx::outcome_text(cidx::BuildOutcome::Finished) &&
         report->builder >= content_index::kOldestCurrentBuilder;
}

}  // namespace

cidx::IndexBinding ContentIndexService::binding_for(const FileTableService::Root& root,
                                                    const editor::RootRules& rules) {
  return {FileTableService::table_key_for(root).toStdString(), rules.fingerprint, cidx::kDefaultPartSize};
}

void ContentIndexService::run() {
  cidx::lower_current_thread_priority();
  std::unique_lock lock(lock_);
  while (!stopping_) {
    if (!erase_pending_.isEmpty()) {
      lock.unlock();
      erase_released_folders();
      lock.lock();
      if (stopping_)
        break;
    }
    const auto next = std::find_if(jobs_.begin(), jobs_.end(),
                                   [&](const Queued& queued) { return !forgetting_.contains(queued.folder); });
    if (next == jobs_.end()) {
      if (erase_pending_.isEmpty())
        wake_.wait(lock);
      else
        wake_.wait_for(lock, content_index::kSearchReleasePoll);
      continue;
    }
    const Job job = next->job;
    const QString folder = next->folder;
    jobs_.erase(next);
    current_ = job;
    building_dir_ = folder;
    cancel_ = false;
    lock.unlock();

    drop_kept(folder);
    try {
      build(job, folder);
    } catch (const std::exception&) {
      // The index stays as the core left it, to be built again after the
      // root's next release or on a forced rebuild.
    }

    lock.lock();
    current_.reset();
    building_dir_.clear();
    state_ = {};
    lock.unlock();
    build_done_.notify_all();
    post_progress({});
    lock.lock();
  }
}

void ContentIndexService::build(const Job& job, const QString& folder) {
  const FileTableService::Root registration = tables_.root_of(job.root);
  if (registration.path.isEmpty() || registration.project_file != job.project_file)
    return;
  const editor::FileTableSnapshot snapshot = tables_.snapshot(job.root);
  const std::shared_ptr<const editor::RootRules> rules = tables_.rules(job.root);
  if (!snapshot.table || !rules)
    return;
  // Nothing is written into the ".kiv" folder unless it keeps our files out
  // of the repository.
  const QString kiv_dir = QFileInfo(job.project_file).absolutePath();
  const auto may_write = [&] { return FileTableService::ensure_kiv_gitignore(kiv_dir); };
  if (job.force && !may_write())
    return;

  const fs::path dir = FileTableService::fs_path(folder);
  const cidx::IndexBinding binding = binding_for(registration, *rules);

  if (job.force && stands(dir)) {
    if (!wait_searches_released(folder, &cancel_))
      return;
    FileTableService::remove_index_dir(folder);
    end_erase(folder);
  }

  if (!job.force) {
    const std::optional<cidx::RootStats> report = cidx::load_stats(dir);
    const cidx::OpenIndex index = cidx::OpenIndex::open(dir, binding);
    if (reports_finished(report) && index.ok && index.missing == 0) {
      // Current: at most the report's sizes need writing again.
      if (report->segments != index.views.size() && may_write()) {
        show_finishing(job.root);
        cidx::RootStats corrected = *report;
        cidx::fill_sizes(index.views, corrected);
        cidx::save_folder_stats(dir, corrected);
      }
      return;
    }
    if (!may_write())
      return;
    // An index that opens is completed in place and searches keep using it;
    // any other is replaced, once no search holds it.
    if (!index.ok) {
      if (!wait_searches_released(folder, &cancel_))
        return;
      end_erase(folder);
    }
  }

  cidx::BuildOptions options;
  options.index_dir = dir;
  options.binding = binding;
  {
    std::lock_guard lock(lock_);
    options.extractor = extractor_.handles ? &extractor_ : nullptr;
  }
  options.max_rich_bytes = cidx::kDefaultMaxRichBytes;
  options.threads = 0;
  options.pair_memory_bytes = cidx::kDefaultPairMemoryBytes;
  options.segment_text_bytes = cidx::kDefaultSegmentTextBytes;
  options.min_free_bytes = cidx::kDefaultMinFreeBytes;
  options.stop = &cancel_;
  options.progress = [this](const cidx::BuildProgress& counters) {
    Progress copy;
    {
      std::lock_guard lock(lock_);
      state_.files_done = counters.files_done;
      state_.files_total = counters.files_to_read;
      state_.bytes_done = counters.bytes_done;
      state_.bytes_total = counters.bytes_to_read;
      copy = state_;
    }
    post_progress(copy);
  };

  Progress started;
  {
    std::lock_guard lock(lock_);
    state_ = {true, job.root, 0, 0, 0, 0, false};
    started = state_;
  }
  post_progress(started);

  const cidx::BuildResult result =
      seam_.build ? seam_.build(snapshot, options) : cidx::build_content_index(snapshot, options);
  tables_.adopt_build_verdicts(registration, snapshot);
  show_finishing(job.root);

  // The report the core wrote lacks the segments' sizes.
  const cidx::OpenIndex built = cidx::OpenIndex::open(dir, binding);
  if (built.ok) {
    cidx::RootStats stats = result.stats;
    cidx::fill_sizes(built.views, stats);
    cidx::save_folder_stats(dir, stats);
  }
}

void ContentIndexService::show_finishing(const QString& root) {
  Progress copy;
  {
    std::lock_guard lock(lock_);
    state_.active = true;
    state_.root = root;
    state_.finishing = true;
    copy = state_;
  }
  post_progress(copy);
}

void ContentIndexService::post_progress(const Progress& copy) {
  if (seam_.published)
    seam_.published(copy);
  QMetaObject::invokeMethod(this, [this] { emit progressChanged(); }, Qt::QueuedConnection);
}

}  // namespace kiv_app
