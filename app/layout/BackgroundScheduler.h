// The background work of one editor tab, run on a private thread pool: the
// progressive line index, wrapped-row counting, paragraph layout and the
// syntax worker's jobs. The tab owns one scheduler and lends it to its text
// view and syntax worker; the scheduler knows nothing of documents, a task is
// an opaque function plus the bookkeeping fields of TaskSpec.
//
// On top of plain key order it keeps four rules: each task class has a
// generation and a shared cancel token; at most one exclusive task runs at a
// time; band-2000 (prefetch) tasks use at most half the threads; and
// `reprioritize` re-keys every queued task at once. Its single-shot 30 ms
// `tick` drives the view's viewport pump and the tab's syntax refresh.
//
//   BackgroundScheduler scheduler;
//   scheduler.submit({TaskClass::Layout, {PriorityBand::Visible, 3}, 0, false, 120,
//                     [copy](const BackgroundScheduler::CancelToken& cancel) { ... }});
//   scheduler.bump_generation(TaskClass::LineIndex, ++jobs);   // older index work is dropped
//   scheduler.drain_to_quiescent(TaskClass::LineIndex);        // blocks until none runs
//
// Every member is called on the GUI thread. Task functions run on pool
// threads and must not call the scheduler.
#pragma once

#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <QWaitCondition>

#include <array>
#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>

class QTimer;

namespace kiv_app {

enum class TaskClass : std::uint8_t {
  LineIndex = 0,
  RowCount = 1,
  Layout = 2,
  Syntax = 3,
  Spare = 4,  // submitted by nobody; drained with the others
};
inline constexpr int kTaskClassCount = 5;

// The bands callers put in a key's band. The scheduler itself only tests
// Prefetch; any other value orders like a band of its own.
struct PriorityBand {
  static constexpr std::int32_t Visible = 0;     // anchor inside the viewport
  static constexpr std::int32_t Near = 1000;     // within 400 lines of it, or the sweep while a reveal waits
  static constexpr std::int32_t Prefetch = 2000; // scroll-direction prefetch, at most prefetch_cap running
  static constexpr std::int32_t Far = 3000;      // the background sweep and anything further away
};

// Smallest first, field by field.
struct PriorityKey {
  std::int32_t band = PriorityBand::Visible;
  std::int32_t distance = 0;
  std::uint64_t seq = 0;  // set by submit: equal bands and distances run in submission order

  friend auto operator<=>(const PriorityKey&, const PriorityKey&) = default;
};

class BackgroundScheduler : public QObject {
  Q_OBJECT

 public:
  // Set to true when the task's class is bumped or drained; tasks poll it.
  using CancelToken = std::shared_ptr<std::atomic<bool>>;
  using Work = std::function<void(const CancelToken&)>;

  struct TaskSpec {
    TaskClass task_class = TaskClass::Spare;
    PriorityKey key;                 // seq is ignored on input
    std::uint64_t generation = 0;    // dropped unrun while below its class's generation
    bool exclusive = false;          // never runs beside another exclusive task
    std::int64_t anchor = 0;         // document line the task is about; reprioritize measures from it
    Work work;                       // called once on a pool thread; may be empty
  };

  struct Pending {
    TaskSpec spec;
    std::uint64_t seq = 0;  // equals spec.key.seq
  };

  static constexpr int kMaxDefaultThreads = 8;
  static constexpr int kTickMilliseconds = 30;

  // The default pool size for a machine reporting `hardware_concurrency`
  // threads: 1 below 2, else one less than reported, at most 8.
  static int default_thread_count(unsigned hardware_concurrency = std::thread::hardware_concurrency());

  explicit BackgroundScheduler(QObject* parent = nullptr);
  // `thread_count` below 2 gives 1.
  BackgroundScheduler(int thread_count, QObject* parent);
  // Drains every class (running tasks are waited for, queued ones dropped
  // unrun), then waits for the pool's threads.
  ~BackgroundScheduler() override;

  int max_threads() const { return max_threads_; }
  // max(1, max_threads / 2): the most band-2000 tasks that run at once.
  int prefetch_cap() const { return prefetch_cap_; }

  // (Re)starts the 30 ms timer: a burst of requests gives one tick 30 ms
  // after the last. Dispatches nothing.
  void request_tick();

  // Queues the task, starts what may start, and returns the task's sequence
  // number (1 for the first task).
  std::uint64_t submit(TaskSpec spec);

  // Sets the class's generation to `generation` (a lower value too), sets
  // the token running tasks of the class hold and gives later ones a fresh
  // one, and drops the class's queued tasks below the generation.
  void bump_generation(TaskClass task_class, std::uint64_t generation);

  // Re-keys every queued task with fn(spec); the seq part of fn's answer is
  // ignored, so ties keep submission order. fn runs under the scheduler's
  // lock, must be pure and is not called when nothing is queued.
  void reprioritize(const std::function<PriorityKey(const TaskSpec&)>& fn);

  // Sets the class's token, drops its queued tasks and blocks until none of
  // them runs; then installs a fresh unset token. The generation stays.
  void drain_to_quiescent(TaskClass task_class);
  // The same for every class under one lock: all are cancelled and their
  // queued tasks dropped first, then each is waited for in class order.
  void drain_all();

 signals:
  void tick();

 private:
  using Queue = std::multimap<PriorityKey, Pending>;

  void dispatch_locked();
  void start_locked(Pending pending);
  // Sets the class's token and drops its queued tasks.
  void cancel_class_locked(TaskClass task_class);
  void drain_class_locked(TaskClass task_class);
  // Removes (and destroys unrun) every queued task the predicate picks.
  template <class Predicate>
  void erase_queued_locked(Predicate&& drop);
  void finish(TaskClass task_class, bool exclusive, bool started_as_prefetch);
  CancelToken& token_locked(TaskClass task_class);

  QThreadPool pool_;
  QTimer* dispatch_timer_;
  int max_threads_;
  int prefetch_cap_;
  // Everything below is guarded by mutex_.
  int prefetch_running_ = 0;  // running tasks that started in band 2000
  QMutex mutex_;
  QWaitCondition idle_;  // woken whenever a task finishes
  // Keys are unique: each carries the task's own seq.
  Queue queue_;
  std::array<int, kTaskClassCount> running_by_class_{};
  int running_total_ = 0;
  bool exclusive_running_ = false;
  std::array<std::uint64_t, kTaskClassCount> class_generation_{};
  std::array<CancelToken, kTaskClassCount> cancel_token_{};  // made on first use
  std::uint64_t next_seq_ = 0;
};

}  // namespace kiv_app
