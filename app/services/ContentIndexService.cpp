// The job queue: offers, forced rebuilds, releases, and shutdown.
#include "app/services/ContentIndexService.h"

#include "app/projects/ProjectFile.h"
#include "app/services/ContentIndexConstants.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <system_error>

namespace kiv_app {

// The service is made on first use. The file-table service is fetched first, because the
// constructor connects to its signals and installs a hook in it.
ContentIndexService& ContentIndexService::instance() {
  static ContentIndexService service(FileTableService::instance());
  return service;
}

ContentIndexService::ContentIndexService(FileTableService& tables, QObject* parent)
    : QObject(parent), tables_(tables) {
  // Stopping at aboutToQuit joins the build thread while the application object still exists,
  // instead of leaving that to static destruction.
  if (auto* application = QCoreApplication::instance())
    connect(application, &QCoreApplication::aboutToQuit, this, &ContentIndexService::shutdown);
  connect(&tables_, &FileTableService::reconcileFinished, this, &ContentIndexService::on_reconciled);
  connect(&tables_, &FileTableService::rootReleased, this, &ContentIndexService::on_released);
  connect(&tables_, &FileTableService::rootReassigned, this, [this](const QString& root) { offer(root); });
  tables_.set_forget_index_hook([this](const QString& folder) { forget_index(folder); });
}

// After an earlier shutdown the second call finds no thread to join. The hook captures this
// object, so it must be cleared before the object goes.
ContentIndexService::~ContentIndexService() {
  shutdown();
  tables_.set_forget_index_hook({});
}

void ContentIndexService::set_extractor(editor::TextExtractor extractor) {
  std::lock_guard lock(lock_);
  // The first extractor with a set handles member stays; later calls change nothing.
  if (extractor_.handles)
    return;
  extractor_ = std::move(extractor);
}

editor::TextExtractor ContentIndexService::extractor() const {
  std::lock_guard lock(lock_);
  return extractor_;
}

void ContentIndexService::on_reconciled(const QString& root) { offer(root); }

// Queues a root at most once until on_released takes it out of offered_. It needs a project file
// and an existing table, so a root that comes too early is skipped and can be offered again by a
// later signal.
void ContentIndexService::offer(const QString& root) {
  const FileTableService::Root registration = tables_.root_of(root);
  if (registration.path.isEmpty() || registration.project_file.isEmpty())
    return;
  if (!tables_.snapshot(root).table)
    return;
  bool force = false;
  {
    std::lock_guard lock(lock_);
    if (offered_.contains(root))
      return;
    // remove() returns true if rebuild_project left a request for this root, and uses that request
    // up in the same step.
    force = rebuild_pending_.remove(root);
  }
  queue({root, registration.project_file, force});
}

void ContentIndexService::queue(Job job) {
  // The folder is worked out before the job is moved into the queue, and is kept beside it so that
  // forget_index can drop jobs by folder.
  QString folder = FileTableService::index_dir_for({job.root, job.project_file, nullptr});
  {
    std::lock_guard lock(lock_);
    if (stopping_)
      return;
    offered_.insert(job.root);
    // A newer job replaces a waiting one of the same root: an ordinary job for A followed by a
    // forced one leaves just the forced one.
    std::erase_if(jobs_, [&](const Queued& queued) { return queued.job.root == job.root; });
    // The running build of the root stops, and the forced job follows.
    if (job.force && current_ && current_->root == job.root)
      cancel_ = true;
    jobs_.push_back({std::move(job), std::move(folder)});
    start_worker_locked();
  }
  wake_.notify_one();
}

// The caller holds lock_, which guards worker_ and stopping_. A thread that is already joinable is
// kept, so repeated calls do not start a second one.
void ContentIndexService::start_worker_locked() {
  if (worker_.joinable() || stopping_)
    return;
  // Without a thread the jobs wait; the next job or deletion tries again.
  try {
    worker_ = std::thread([this] { run(); });
  } catch (const std::system_error& error) {
    if (!worker_failure_logged_) {
      worker_failure_logged_ = true;
      qWarning(content_index::kWorkerStartFailed, error.what());
    }
  }
}

void ContentIndexService::rebuild_project(const QString& project_file) {
  if (project_file.isEmpty())
    return;
  const project::Result project = project::load(project_file);
  if (project.error != project::Error::None)
    return;
  QStringList roots;
  for (const QString& folder : project.folders) {
    // A folder listed in the project file counts only while it is registered under that same file;
    // one held by another project is left alone.
    if (tables_.root_of(folder).project_file == project_file)
      roots << folder;
  }
  QStringList now;
  {
    std::lock_guard lock(lock_);
    for (const QString& root : std::as_const(roots)) {
      // A root already offered is queued at once. Another waits in rebuild_pending_ until offer()
      // accepts it and turns its first build into a forced one.
      if (offered_.contains(root))
        now << root;
      else
        rebuild_pending_.insert(root);
    }
  }
  for (const QString& root : std::as_const(now))
    queue({root, project_file, true});
}

void ContentIndexService::on_released(const QString& root) {
  {
    std::lock_guard lock(lock_);
    offered_.remove(root);
    std::erase_if(jobs_, [&](const Queued& queued) { return queued.job.root == root; });
    if (current_ && current_->root == root)
      cancel_ = true;
  }
  // The indexes are let go of unlocked: the last reference unmaps them.
  std::vector<std::shared_ptr<const editor::cidx::SearchIndex>> dropped;
  {
    // lock_ is released before searches_lock_ is taken. search_index takes searches_lock_ first
    // and lock_ inside it, so nesting them the other way round here could deadlock.
    std::lock_guard searches(searches_lock_);
    for (auto& [folder, entry] : searches_) {
      if (entry.root == root && entry.cached)
        dropped.push_back(std::move(entry.cached));
    }
  }
}

ContentIndexService::Progress ContentIndexService::progress() const {
  std::lock_guard lock(lock_);
  return state_;
}

void ContentIndexService::shutdown() {
  QStringList dropped;
  {
    std::lock_guard lock(lock_);
    // Set under the lock, so a later queue() or start_worker_locked() sees it and adds no job or
    // thread.
    stopping_ = true;
    cancel_ = true;
    jobs_.clear();
    dropped.swap(erase_pending_);
  }
  wake_.notify_all();
  QStringList folders = dropped;
  folders.removeDuplicates();
  // Deletions still waiting are given up, and their marks are cleared. forgetting_ holds one entry
  // per request, so pending A, A, B ends two entries for A and one for B. Both calls take locks
  // themselves, hence the closed block above.
  for (const QString& folder : std::as_const(folders)) {
    end_erase(folder);
    end_forgetting(folder, int(dropped.count(folder)));
  }
  if (worker_.joinable())
    worker_.join();
}

void ContentIndexService::set_seam(Seam seam) { seam_ = std::move(seam); }

bool ContentIndexService::idle() const {
  std::lock_guard lock(lock_);
  // A folder waiting for deletion counts as work, so this stays false while a search still holds
  // its index.
  return jobs_.empty() && !current_ && erase_pending_.isEmpty();
}

std::vector<ContentIndexService::Job> ContentIndexService::queued_jobs() const {
  std::vector<Job> jobs;
  std::lock_guard lock(lock_);
  for (const Queued& queued : jobs_)
    jobs.push_back(queued.job);
  return jobs;
}

}  // namespace kiv_app
