// The one process-wide keeper of file tables: for every folder some window
// registered as a search root it holds an editor::FileTable of the folder's
// files, with the overlay of changes seen since, checks it against the disk
// with a full scan, and hands read-only snapshots to searches and index
// builds.
//
//   auto& tables = FileTableService::instance();
//   tables.set_roots(window, {{"/home/me/src", project_file, rules}});
//   connect(&tables, &FileTableService::reconcileFinished, ...);
//   editor::FileTableSnapshot snap = tables.snapshot("/home/me/src");  // any thread
//   tables.release(window);  // the window closes
//
// All file-system work runs on one worker thread the service owns, as a
// queue of jobs; it is started on the first registration. One mutex guards
// the roots' states, the queue and the watchers, and is held only for
// bookkeeping: never while a file is read or written, a folder is scanned, a
// watcher is torn down or a signal is emitted. Results reach the GUI thread
// as queued calls on the service, which emits every signal there.
//
// Every root's State carries a generation; each job carries the generation it
// was queued for and is dropped when the root was released or restarted
// meanwhile. Sources by concern: FileTableService.cpp (registration,
// progress, shutdown), FileTableWorker.cpp (queue and worker loop),
// FileTableReconcile.cpp (queries and checking against the disk),
// FileTableWatch.cpp (watchers and applying their changes),
// FileTableStorage.cpp (table files), FileTableVerdicts.cpp (learned
// verdicts and save timing).
#pragma once

#include "editor/files/DirWatcher.h"
#include "editor/files/FileTable.h"
#include "editor/files/FileTableOverlay.h"
#include "editor/files/ScanTree.h"
#include "editor/rules/RootRules.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class QTimer;

namespace kiv_app {

class FileTableService : public QObject {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;

  // A search root as a window registers it.
  struct Root {
    QString path;          // absolute; the key of its State, compared as an exact string
    QString project_file;  // the .kivproject of the project listing it; empty for a free folder
    std::shared_ptr<const editor::RootRules> rules;  // null: the shared default rules
  };

  // What must still be written for a root that is no longer registered.
  struct Released {
    Root root;
    std::shared_ptr<const editor::FileTable> table;
    std::shared_ptr<const editor::FileTableOverlay> overlay;  // may be null
    std::uint64_t stamp = 0;     // fingerprint of rules_of(root) when the record was made
    bool verdicts_only = false;  // merge learned verdicts only; else write `table` unchanged
  };

  enum class JobKind : std::int32_t {
    Load = 0,
    Reconcile = 1,
    Save = 2,
    RemoveForgotten = 3,
    Apply = 4,
    SaveReleased = 5,
  };

  struct Job {
    JobKind kind = JobKind::Load;
    QString root;  // the root path; for RemoveForgotten the file or folder to delete
    // The State's generation when queued; 0 for RemoveForgotten and
    // SaveReleased, which always run.
    std::uint64_t generation = 0;
    std::shared_ptr<const Released> released;  // SaveReleased only
  };

  // scanned, expected and current stay zero and empty while no job runs.
  struct Progress {
    bool busy = false;            // some root is reconciling
    std::uint64_t scanned = 0;    // files listed so far by the running job's scan
    std::uint64_t expected = 0;   // files of the table that scan started from; 0 when none
    QStringList checking;         // the reconciling roots, in hash order
    QString current;              // root of the running job; empty when idle
  };

  // One registered root. A new State starts all zero, false, null or empty.
  struct State {
    Root root;
    QSet<const QObject*> requesters;
    std::shared_ptr<const editor::FileTable> table;  // null until loaded or scanned
    std::uint64_t generation = 0;  // this incarnation; jobs and watchers carry it
    bool reconciling = false;      // a Reconcile is queued or running
    std::uint64_t saved_learned = 0;  // table's verdicts_learned() at its last save
    Clock::time_point last_check{};   // end of the last reconcile; zero when never
    std::shared_ptr<const editor::FileTableOverlay> overlay;  // changes over `table`
    bool watched = false;       // a watcher runs and has not failed
    bool rewatched = false;     // a broken watcher was restarted once
    bool watch_broken = false;  // the watcher can no longer deliver changes
    bool unlistable = false;    // the last finished scan failed and the folder cannot be listed
    bool check_failed = false;  // the last reconcile produced no table
    std::vector<std::string> changed;   // watched changed paths not yet taken by an Apply
    std::vector<std::string> created;   // of those, created or moved
    std::vector<std::string> applying;  // the changed paths the running Apply took
    bool lost = false;   // the table may miss changes; the next reconcile clears it
    bool dirty = false;  // table or overlay changed since the last save
    Clock::time_point first_change{};  // when `changed` last became non-empty
    Clock::time_point last_change{};   // when the last watcher batch arrived
    std::shared_ptr<const editor::FileTable> prior;  // table before a rules change; seeds the rebuild
    bool rebuilding = false;  // rebuilt because the rules changed
  };

  // The single service of the program, made on first use (GUI thread).
  static FileTableService& instance();

  // A service of its own, for tests; the program uses instance().
  explicit FileTableService(QObject* parent = nullptr);
  // Shuts down (see shutdown), then frees everything.
  ~FileTableService() override;

  // `roots` becomes the requester's complete set of roots. New roots are
  // loaded and checked on the worker; roots whose rules changed are rebuilt;
  // roots that lost their last requester are dropped. GUI thread.
  void set_roots(const QObject* requester, const QList<Root>& roots);
  // Drops every registration of the requester. GUI thread.
  void release(const QObject* requester);
  // The reconciling roots and the running job's scan counters. GUI thread.
  Progress progress() const;
  // Stops the worker for good and writes what is owed within
  // file_tables::kShutdownSaveBudget. Idempotent; afterwards roots still
  // register and answer queries, but nothing is queued or scanned. GUI thread.
  void shutdown();

  // The root's rules, or one shared copy of editor::default_root_rules().
  static std::shared_ptr<const editor::RootRules> rules_of(const Root& root);
  // A path for the core: the UTF-8 form of `path`.
  static std::filesystem::path fs_path(const QString& path);

  // Queries, any thread; a path that is not registered answers null, empty
  // or false.
  editor::FileTableSnapshot snapshot(const QString& root) const;
  Root root_of(const QString& root) const;
  std::shared_ptr<const editor::RootRules> rules(const QString& root) const;
  // Watched changes not yet in the overlay: those waiting, then those the
  // running Apply took.
  std::vector<std::string> pending_changes(const QString& root) const;
  bool is_watched(const QString& root) const;
  bool is_reconciling(const QString& root) const;
  bool has_lost_changes(const QString& root) const;
  bool is_rebuilding(const QString& root) const;

  // Re-checks those of `roots` that are not reliably watched (no watcher, or
  // the last check failed), each at most once per
  // file_tables::kRequestedReconcileMinAge. GUI thread.
  void request_reconcile(const QStringList& roots);
  // Emits projectFileChanged with the path. GUI thread.
  void notify_project_file_changed(const QString& project_file);

  // Learned verdicts. Searches and index builds set verdicts on the shared
  // table and overlay objects; these decide when they are written.
  //
  // True when the State has a table that owes a write: it is dirty, its
  // table learned verdicts since its last save, or its overlay learned any.
  static bool save_due(const State& state);
  // A search finished: when some root owes a write and the save timer is
  // idle, it fires file_tables::kSaveDelay from now. GUI thread.
  void note_search_finished();
  // An index build read `built` for `root`: its verdicts are carried into the
  // root's current snapshot, or, when the root was released meanwhile, into
  // its stored table by a SaveReleased job; then every owed write is queued
  // at once. Any thread.
  void adopt_build_verdicts(const Root& root, const editor::FileTableSnapshot& built);
  // Queues a Save job for every root that owes a write. The save timer's
  // slot. GUI thread.
  void save_learned_now();
  // Arms the save timer: an idle timer fires file_tables::kSaveDelay from
  // now; with `restart` an armed one is started again with that delay, but
  // never past file_tables::kLongestSaveDelay after it was first armed.
  // GUI thread.
  void arm_save_timer(bool restart);

  // Storage of tables. A project root's table lives in the project's ".kiv"
  // folder, named for the root's path relative to the project folder, so it
  // survives moving the whole project; a free root's lives in
  // free_tables_dir(), named for its absolute path. Any thread.
  static QString table_key_for(const Root& root);
  static QString table_file_for(const Root& root);
  // The root's content-index folder beside its table; empty for a free root.
  static QString index_dir_for(const Root& root);
  // Where free roots' tables live. Any thread.
  static QString free_tables_dir();
  // The total size of the table files directly in free_tables_dir(), and
  // their removal; nothing else there and no project's tables. GUI thread.
  static qint64 free_tables_size();
  static void clear_free_tables();
  // Makes the ".gitignore" of the ".kiv" folder `kiv_dir` hold the entries
  // of file_tables::kKivGitignoreEntries, appending missing ones and leaving
  // every other line alone. False when it cannot: the file cannot be read or
  // appended to, or it is a link and lacks an entry (a planted link never
  // redirects the append). Any thread.
  static bool ensure_kiv_gitignore(const QString& kiv_dir);
  // Deletes the table file and index folder that `project_file` keeps for
  // `folder` (on the worker; at once after shutdown). The folder's State,
  // when another project still lists it, is not touched. GUI thread.
  void forget_project_folder(const QString& project_file, const QString& folder);
  // The deleter of index folders that forgetting uses instead of removing
  // them itself; an empty function removes it. Any thread.
  void set_forget_index_hook(std::function<void(const QString&)> hook);
  // Deletes what stands at an index folder's path without ever following a
  // link: a link goes as a link, a real folder with all it holds (links in it
  // as links). Errors are ignored. Any thread.
  static void remove_index_dir(const QString& folder);

  // Test seam; the program sets none of this.
  enum class SeamPoint {
    JobStarting,   // on the worker before a job's handler runs; throwing fails the job
    ScanStarting,  // in a Reconcile of a current root, just before its scan
    ScanDone,      // in a Reconcile, after the scan returned and before its result is stored
  };
  struct Seam {
    std::function<void(const Job&, SeamPoint)> at;                    // called unlocked
    std::function<std::thread(std::function<void()>)> start_thread;  // makes the worker thread
    std::function<Clock::time_point()> now;  // the steady clock of every timed rule
  };
  // Before the first registration.
  void set_seam(Seam seam);
  // While held, the worker takes no job (it still stops at shutdown).
  void hold_jobs(bool hold);
  std::vector<Job> queued_jobs() const;
  // A copy of the root's State; a new State when it is not registered.
  State state_of(const QString& root) const;
  // Turns of the worker loop so far: one per job taken or wake-up.
  std::uint64_t loop_turns() const;
  // Hands `batch` to the root as its watcher would, under the root's current
  // generation.
  void deliver_batch(const QString& root, editor::DirWatcher::Batch batch);
  // The single-shot timer of save_learned_now.
  const QTimer& save_timer() const;

 signals:
  // Every poll interval while a root reconciles, and after work was queued
  // or a Reconcile ended.
  void progressChanged();
  // After every Reconcile job, successful or not.
  void reconcileFinished(const QString& root);
  // The first failed save of the root's table in this run.
  void saveFailed(const QString& root);
  // The root lost its last requester, or changed its rules or project file.
  void rootReleased(const QString& root);
  // The root changed only its project file, while its table was ready and
  // not being checked.
  void rootReassigned(const QString& root);
  // A watched project file or search-rules file changed.
  void projectFileChanged(const QString& project_file);

 private:
  using Watchers = std::vector<std::unique_ptr<editor::DirWatcher>>;

  // Bookkeeping, with the mutex held. `taken` collects watchers the caller
  // destroys after unlocking (tearing one down waits for its callbacks).
  bool queue_locked(JobKind kind, const QString& root);
  Clock::time_point queue_due_changes_locked(Clock::time_point now, bool& queued_reconcile);
  void take_watcher_locked(std::uint64_t generation, Watchers& taken);
  // Removes the root's queued jobs but RemoveForgotten and SaveReleased, and
  // cancels its running job.
  void forget_jobs_locked(const QString& root);
  bool drop_root_locked(const QString& root, Watchers& taken);
  bool restart_root_locked(const QString& root, State& state, Watchers& taken);
  // The job's State while it still has the job's generation, else null.
  State* state_for_locked(const Job& job);
  // What drop and shutdown owe a State for which save_due holds.
  static std::shared_ptr<const Released> released_record(const State& state);

  // Worker.
  void wake_worker();
  void run();
  void run_job(const Job& job);
  void reach_seam(const Job& job, SeamPoint point) const;
  void start_polling();

  // Checking against the disk and watched changes.
  Clock::time_point now() const;
  bool flag_of(const QString& root, bool State::*flag) const;
  void reconcile(const Job& job);
  void settle_failed_check(const Job& job);
  void mark_lost(const Job& job);
  void start_watch(const Job& job);
  // On the watcher's thread.
  void on_changes(const QString& root, std::uint64_t generation, editor::DirWatcher::Batch batch);
  void apply(const Job& job);
  // Clears the root's `applying`; the job's State while it has the job's
  // generation, else null. Mutex held.
  State* end_apply_locked(const Job& job);
  // Merges the overlay into a new table; true when it did.
  bool fold_overlay(const QString& root, std::uint64_t generation);
  static bool is_listable(const QString& root);

  // Table files.
  void load(const Job& job);
  void save(const Job& job);
  void save_released(const Job& job);
  void remove_forgotten(const QString& path);
  bool save_table(const Root& root, const editor::FileTable& table, std::uint64_t stamp);
  bool save_owed(const Released& record);
  void report_failed_save(const QString& root);
  static void sweep_free_tables(const QDateTime& now);

  // Arms the save timer from the worker (a queued arm_save_timer(true)).
  void schedule_save();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  QHash<QString, State> states_;
  std::deque<Job> jobs_;
  QString current_root_;  // root of the running job; empty between jobs
  std::uint64_t next_generation_ = 1;
  bool stopping_ = false;  // set for good by shutdown: nothing is queued from then on
  bool held_ = false;      // hold_jobs
  std::unordered_map<std::uint64_t, std::unique_ptr<editor::DirWatcher>> watchers_;  // by generation
  std::function<void(const QString&)> forget_index_hook_;

  // Not guarded. `cancel_` stops the running scan or apply and is cleared
  // when the next job starts; the scan counters are zeroed then too.
  std::atomic<bool> cancel_{false};
  editor::ScanProgress scan_progress_;
  std::atomic<std::uint64_t> scan_expected_{0};
  std::atomic<std::uint64_t> turns_{0};

  Seam seam_;  // set before the worker starts, then only read

  // GUI thread only.
  std::thread worker_;
  bool worker_failure_logged_ = false;
  QSet<QString> failed_saves_;    // roots whose failed save was reported in this run
  QTimer* poll_timer_ = nullptr;  // progressChanged while a root reconciles
  QTimer* save_timer_ = nullptr;  // single shot: the delayed save of learned verdicts
  Clock::time_point save_armed_at_{};  // when save_timer_ was last started while idle
};

}  // namespace kiv_app
