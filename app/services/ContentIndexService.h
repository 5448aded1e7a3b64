// The one process-wide keeper of trigram content indexes: one index folder
// per search root that belongs to a project (free folders get none), built
// and refreshed on one background thread of lowered priority, and handed to
// searches as shared, read-only editor::cidx::SearchIndex objects.
//
//   auto& indexes = ContentIndexService::instance();   // at start-up
//   indexes.set_extractor(rich_text_extractor);          // the first one stays
//   auto index = indexes.search_index(root);             // null: search without
//
// The file-table service drives it: a reconciled or reassigned root is
// offered for indexing, a released root is forgotten, and its forget-index
// hook deletes a folder that left its project. Roots, tables, rules and index
// folders all come from that service; the verdicts a build learns go back to
// it.
//
// Two mutexes: `lock_` for the jobs and the published progress, and
// `searches_lock_` for the indexes handed out. `lock_` may be taken while
// `searches_lock_` is held, never the other way round. No file is read or
// written and no signal is emitted under either, with one exception: an
// index is opened for a search under `searches_lock_`, so that no deletion
// can come between its opening and its being counted as handed out.
//
// Sources by concern: ContentIndexService.cpp (jobs, offers, releases,
// shutdown), ContentIndexWorker.cpp (the build thread and one build),
// ContentIndexSearches.cpp (handing indexes out and deleting folders).
#pragma once

#include "app/services/FileTableService.h"
#include "editor/cidx/ContentIndexBuild.h"
#include "editor/cidx/SearchIndex.h"
#include "editor/search/TextExtractor.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kiv_app {

class ContentIndexService : public QObject {
  Q_OBJECT

 public:
  // One queued build.
  struct Job {
    QString root;          // exactly as the file-table service keys it
    QString project_file;  // the project that owned the root when the job was made
    bool force = false;    // throw the existing index away and build from nothing
  };

  // The running build, copied out whole. Inactive: root empty, counters 0.
  struct Progress {
    bool active = false;  // a build, or its final report step, runs
    QString root;
    std::uint64_t files_done = 0;
    std::uint64_t files_total = 0;
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
    bool finishing = false;  // the build is over and its report is being written
  };

  // The single service of the program, made on first use (GUI thread).
  static ContentIndexService& instance();

  // A service over `tables`, for tests; the program uses instance(). Follows
  // the signals of `tables` and installs its forget-index hook, last.
  explicit ContentIndexService(FileTableService& tables, QObject* parent = nullptr);
  // Shuts down, then clears the hook.
  ~ContentIndexService() override;

  // Takes the text extractor for rich documents, unless one with a
  // can-handle test is set already. GUI thread.
  void set_extractor(editor::TextExtractor extractor);
  // A copy of the extractor builds use; empty until set_extractor. Any thread.
  editor::TextExtractor extractor() const;
  // Queues a build of the root when it belongs to a project, has a table and
  // was not offered since it was last released. GUI thread.
  void offer(const QString& root);
  // Forces a rebuild of every folder of the project that is registered with
  // it: at once for offered roots, at their next offer for the others. A
  // project file that does not load does nothing. GUI thread.
  void rebuild_project(const QString& project_file);
  // The root's index for one search, shared and read-only; null tells the
  // caller to search without one. The same object while the folder's index
  // is unchanged; while it is being built, a new one per call. Any thread.
  std::shared_ptr<const editor::cidx::SearchIndex> search_index(const QString& root) const;
  // A copy of the published progress. Any thread.
  Progress progress() const;
  // Stops the build thread for good: cancels a running build and returns
  // once it stopped; pending deletions are dropped. Idempotent. GUI thread.
  void shutdown();

  // Connected to the file-table service's reconcileFinished and rootReleased.
  void on_reconciled(const QString& root);
  void on_released(const QString& root);
  // The forget-index hook: the index folder's queued jobs are dropped and its
  // running build is cancelled and awaited; then the folder is deleted (a
  // link as a link, never through one). While searches still hold its index
  // the call returns at once and the build thread deletes the folder once
  // they let go; until then no job of the folder runs and no search gets its
  // index. Any thread.
  void forget_index(const QString& folder);

  // Test seam; the program sets none of this.
  struct Seam {
    // Runs in place of editor::cidx::build_content_index, on the build thread.
    std::function<editor::cidx::BuildResult(const editor::FileTableSnapshot&, const editor::cidx::BuildOptions&)>
        build;
    // Every change of the published progress, on the thread that made it.
    std::function<void(const Progress&)> published;
  };
  // Before the first job.
  void set_seam(Seam seam);
  // No job is queued or running and no deletion is pending.
  bool idle() const;
  std::vector<Job> queued_jobs() const;

 signals:
  // The published progress changed; always through a queued call.
  void progressChanged();

 private:
  // A job waiting, with its index folder.
  struct Queued {
    Job job;
    QString folder;
  };

  // The indexes handed out from one index folder.
  struct Searches {
    QString root;  // the root this folder was last opened for
    std::shared_ptr<const editor::cidx::SearchIndex> cached;  // for the next search; null when none
    std::vector<std::weak_ptr<const editor::cidx::SearchIndex>> handed_out;
    bool erasing = false;  // while set, nothing is handed out
  };

  // What an index of the root is bound to: its table key, its rules'
  // fingerprint and the large-text threshold. Any change makes it stale.
  static editor::cidx::IndexBinding binding_for(const FileTableService::Root& root, const editor::RootRules& rules);
  void queue(Job job);
  void start_worker_locked();

  // Build thread.
  void run();
  void build(const Job& job, const QString& folder);
  void show_finishing(const QString& root);
  // Tells the seam and the GUI thread about a change of `state_`.
  void post_progress(const Progress& copy);

  // Handed-out indexes and deletions.
  // Makes `folder` erasing and waits until no search holds its index; false
  // (erasing ended) when the service stops or `stop` is set meanwhile.
  bool wait_searches_released(const QString& folder, const std::atomic<bool>* stop);
  void end_erase(const QString& folder);
  void drop_kept(const QString& folder);
  // Deletes the folders of `erase_pending_` that no search holds any more.
  void erase_released_folders();
  // Ends one forget_index call for each of `count` occurrences of `folder`.
  void end_forgetting(const QString& folder, int count);

  FileTableService& tables_;

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable build_done_;  // after every job, whatever its end
  std::deque<Queued> jobs_;             // at most one per root
  std::optional<Job> current_;
  QString building_dir_;     // index folder of the running job; empty otherwise
  QStringList forgetting_;   // one entry per forget_index call in flight
  QStringList erase_pending_;  // folders to delete once no search holds them
  QSet<QString> offered_;        // roots that got a job since they were last released
  QSet<QString> rebuild_pending_;  // roots to build with force at their next offer
  Progress state_;
  bool stopping_ = false;  // set once by shutdown; no job is accepted afterwards
  editor::TextExtractor extractor_;  // never changes once its can-handle test is set
  std::thread worker_;               // started by the first job or pending deletion
  bool worker_failure_logged_ = false;

  // Not guarded: the core's threads poll it. Cleared when a job starts.
  std::atomic<bool> cancel_{false};

  mutable std::mutex searches_lock_;
  mutable std::map<QString, Searches> searches_;  // by index folder; entries are never removed

  Seam seam_;  // set before the worker starts, then only read
};

}  // namespace kiv_app
