/*
 * Pins down how BackgroundScheduler orders, limits, cancels and drops tasks, and how it merges
 * requests for a tick. The usual pattern is to hold a thread with a Gate, queue more tasks behind
 * it, open the gate, and then read a Journal or some flags to see what ran. Semaphores tell the
 * test that a task has started or got to its end. Tasks refer to the test's local variables, so
 * those are declared before the scheduler and outlive it. The last test mixes random operations
 * and checks the limits from inside the tasks.
 */
#include "AppTest.h"
#include "Gate.h"

#include "app/layout/BackgroundScheduler.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using kiv_app::BackgroundScheduler;
using kiv_app::PriorityBand;
using kiv_app::PriorityKey;
using kiv_app::TaskClass;
using CancelToken = BackgroundScheduler::CancelToken;

namespace {

// Limit for each wait on a task. A passing run never uses it up, so it can be generous.
constexpr int kWaitMs = 10000;

// Gates are declared before the scheduler and opened by a guard declared
// after it, so a failing check never leaves the scheduler's destructor
// waiting on a held task.
using kiv_app_test::Gate;

// Where tasks note what they did, in the order they did it.
class Journal {
 public:
  void note(int id) {
    std::lock_guard lock(mutex_);
    order_.push_back(id);
  }
  // Returns a copy made under the lock, so the caller can compare it while tasks may still be
  // adding notes.
  std::vector<int> order() const {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  // Mutable so that the const order() can lock it.
  mutable std::mutex mutex_;
  std::vector<int> order_;
};

// Fills a TaskSpec from its parts. The key's seq is left at 0 because the scheduler numbers tasks
// itself on submit. The defaults make a non-exclusive task of generation 0.
BackgroundScheduler::TaskSpec task(TaskClass task_class, std::int32_t band, std::int32_t distance,
                                   BackgroundScheduler::Work work, std::uint64_t generation = 0,
                                   bool exclusive = false, std::int64_t anchor = 0) {
  return {task_class, PriorityKey{band, distance, 0}, generation, exclusive, anchor, std::move(work)};
}

// A task that says it started and then holds its thread until `gate` opens.
BackgroundScheduler::Work holding(QSemaphore& started, Gate& gate) {
  // The captured parameters are themselves references, so the closure refers to the caller's
  // semaphore and gate, and both must outlive the task.
  return [&](const CancelToken&) {
    // Released before waiting, so the test knows that the thread is taken while the gate is still
    // closed.
    started.release();
    gate.wait();
  };
}

// A task that notes its id and releases `done`.
BackgroundScheduler::Work noting(Journal& journal, int id, QSemaphore& done) {
  // id is captured by value, since the parameter is gone by the time the task runs.
  return [&journal, id, &done](const CancelToken&) {
    // Noted before the release, so a test that has acquired `done` finds the entry in the journal.
    journal.note(id);
    done.release();
  };
}

}  // namespace

class BackgroundSchedulerTest : public QObject {
  Q_OBJECT

 private slots:
  // The default is one thread less than the hardware reports, kept between 1 and 8: 3 gives 2, 9
  // gives 8, 64 still gives 8. The prefetch cap is half the threads rounded down, but at least 1.
  void threadCountFollowsTheHardware_data() {
    QTest::addColumn<unsigned>("hardware");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("cap");
    QTest::newRow("none reported") << 0u << 1 << 1;
    QTest::newRow("one") << 1u << 1 << 1;
    QTest::newRow("two") << 2u << 1 << 1;
    QTest::newRow("three") << 3u << 2 << 1;
    QTest::newRow("nine") << 9u << 8 << 4;
    QTest::newRow("sixty-four") << 64u << 8 << 4;
  }
  void threadCountFollowsTheHardware() {
    QFETCH(unsigned, hardware);
    QFETCH(int, threads);
    QFETCH(int, cap);
    BackgroundScheduler scheduler(BackgroundScheduler::default_thread_count(hardware), nullptr);
    QCOMPARE(scheduler.max_threads(), threads);
    QCOMPARE(scheduler.prefetch_cap(), cap);
  }

  // A count asked for by the caller is raised to 1 but not cut to 8. The cap follows the same rule
  // as before: 5 threads give 2, 12 give 6.
  void explicitThreadCount_data() {
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("cap");
    QTest::newRow("zero") << 0 << 1 << 1;
    QTest::newRow("negative") << -5 << 1 << 1;
    QTest::newRow("five") << 5 << 5 << 2;
    QTest::newRow("twelve, above the default limit") << 12 << 12 << 6;
  }
  void explicitThreadCount() {
    QFETCH(int, asked);
    QFETCH(int, threads);
    QFETCH(int, cap);
    BackgroundScheduler scheduler(asked, nullptr);
    QCOMPARE(scheduler.max_threads(), threads);
    QCOMPARE(scheduler.prefetch_cap(), cap);
  }

  void queuedTasksRunInKeyOrderThenSubmissionOrder() {
    Gate gate;
    QSemaphore started, done;
    Journal journal;
    BackgroundScheduler scheduler(1, nullptr);
    const auto release = qScopeGuard([&] { gate.open(); });
    // Takes the only thread, so the five tasks below are all queued before the first of them is
    // picked.
    scheduler.submit(task(TaskClass::Layout, PriorityBand::Visible, 0, holding(started, gate)));
    QVERIFY(started.tryAcquire(1, kWaitMs));
    scheduler.submit(task(TaskClass::Layout, PriorityBand::Near, 0, noting(journal, 1, done)));
    scheduler.submit(task(TaskClass::RowCount, PriorityBand::Near, 0, noting(journal, 2, done)));
    scheduler.submit(task(TaskClass::Layout, PriorityBand::Far, -9, noting(journal, 3, done)));
    scheduler.submit(task(TaskClass::Layout, PriorityBand::Visible, 7, noting(journal, 4, done)));
    scheduler.submit(task(TaskClass::Layout, PriorityBand::Near, -1, noting(journal, 5, done)));
    gate.open();
    QVERIFY(done.tryAcquire(5, kWaitMs));
    // The band decides first, so 4 leads in spite of its distance of 7 and 3 comes last in spite
    // of -9. Within Near the smaller distance wins, so 5 precedes 1 and 2, which tie and keep
    // their submission order; the task class plays no part.
    QCOMPARE(journal.order(), (std::vector<int>{4, 5, 1, 2, 3}));
  }

  // submit returns the task's number, and a task with empty work gets one like any other.
  void submitNumbersTasksFromOne() {
    BackgroundScheduler scheduler(1, nullptr);
    QCOMPARE(scheduler.submit(task(TaskClass::Spare, 0, 0, {})), 1u);
    QCOMPARE(scheduler.submit(task(TaskClass::Spare, 0, 0, {})), 2u);
  }

  // Three threads give a prefetch cap of 1. The cap must hold back a second prefetch task without
  // blocking the Far task queued behind it, for which a thread is free.
  void prefetchCapHoldsBand2000WhileFarWorkStarts() {
    Gate prefetch_gate, far_gate;
    QSemaphore prefetch_started, far_started, second_started;
    std::atomic<bool> second_ran{false};
    BackgroundScheduler scheduler(3, nullptr);
    const auto release = qScopeGuard([&] {
      prefetch_gate.open();
      far_gate.open();
    });
    QCOMPARE(scheduler.prefetch_cap(), 1);
    scheduler.submit(task(TaskClass::Layout, PriorityBand::Prefetch, 0, holding(prefetch_started, prefetch_gate)));
    QVERIFY(prefetch_started.tryAcquire(1, kWaitMs));
    scheduler.submit(task(TaskClass::Layout, PriorityBand::Prefetch, 1, [&](const CancelToken&) {
      second_ran = true;
      second_started.release();
    }));
    scheduler.submit(task(TaskClass::Layout, PriorityBand::Far, 0, holding(far_started, far_gate)));
    QVERIFY2(far_started.tryAcquire(1, kWaitMs), "a band-3000 task waited for the prefetch cap");
    // The Far task sorts after the second prefetch task, so its start shows that the scheduler had
    // already passed that one over.
    QVERIFY2(!second_ran, "a second band-2000 task started beyond the prefetch cap of 1");
    // The end of the first prefetch task frees the cap, and the second may then start.
    prefetch_gate.open();
    QVERIFY(second_started.tryAcquire(1, kWaitMs));
  }

  void waitingExclusiveTaskDelaysOnlyWhatItMust_data() {
    QTest::addColumn<int>("waiting_band");
    QTest::addColumn<bool>("prefetch_held");
    QTest::newRow("urgent exclusive holds prefetch behind it") << int(PriorityBand::Visible) << true;
    QTest::newRow("far exclusive lets prefetch pass") << int(PriorityBand::Far) << false;
  }
  // One exclusive task runs and a second waits for it. Prefetch work is held back only when the
  // waiting task is the more urgent of the two; other work starts in both cases, as two of the
  // three threads are free.
  void waitingExclusiveTaskDelaysOnlyWhatItMust() {
    QFETCH(int, waiting_band);
    QFETCH(bool, prefetch_held);
    Gate first_gate, plain_gate;
    QSemaphore first_started, plain_started, prefetch_started, done;
    std::atomic<bool> first_finished{false}, second_ran_after_first{false}, prefetch_ran{false};
    BackgroundScheduler scheduler(3, nullptr);
    const auto release = qScopeGuard([&] {
      first_gate.open();
      plain_gate.open();
    });
    scheduler.submit(task(
        TaskClass::Syntax, PriorityBand::Visible, 0,
        [&](const CancelToken&) {
          first_started.release();
          first_gate.wait();
          // Set as the last act of the first task, so the second one reads true only if it started
          // after this.
          first_finished = true;
        },
        0, true));
    QVERIFY(first_started.tryAcquire(1, kWaitMs));
    scheduler.submit(task(
        TaskClass::Syntax, waiting_band, 0,
        [&](const CancelToken&) {
          second_ran_after_first = first_finished.load();
          done.release();
        },
        0, true));
    scheduler.submit(task(TaskClass::Layout, PriorityBand::Prefetch, 0, [&](const CancelToken&) {
      prefetch_ran = true;
      prefetch_started.release();
    }));
    // Once this has started, the scheduler has gone past the waiting tasks ahead of it, which
    // makes the check on prefetch_ran meaningful.
    scheduler.submit(task(TaskClass::RowCount, PriorityBand::Far, 0, holding(plain_started, plain_gate)));
    QVERIFY2(plain_started.tryAcquire(1, kWaitMs), "a waiting exclusive task delayed a non-exclusive one");
    if (prefetch_held)
      QVERIFY2(!prefetch_ran, "band 2000 overtook an urgent exclusive task waiting for its slot");
    else
      QVERIFY(prefetch_started.tryAcquire(1, kWaitMs));
    first_gate.open();
    QVERIFY(done.tryAcquire(1, kWaitMs));
    QVERIFY2(second_ran_after_first, "two exclusive tasks ran at once");
    // With the exclusive task done nothing holds prefetch back any longer, and a thread is free
    // although the plain task still has its own.
    if (prefetch_held) QVERIFY(prefetch_started.tryAcquire(1, kWaitMs));
  }

  // A task older than its class's generation is destroyed, not just skipped, whether it was old
  // when submitted or became old in the queue. Destroying it early frees what its closure holds.
  void staleTasksAreDestroyedUnrun() {
    Gate gate;
    QSemaphore started, done;
    Journal journal;
    auto stale_work = [&journal](int id) {
      auto capture = std::make_shared<int>(id);
      // The returned closure ends up as the sole owner of the integer, so the weak pointer expires
      // exactly when the closure is destroyed.
      std::weak_ptr<int> watch = capture;
      BackgroundScheduler::Work work = [&journal, capture](const CancelToken&) { journal.note(*capture); };
      return std::pair{std::move(work), watch};
    };
    BackgroundScheduler scheduler(1, nullptr);
    const auto release = qScopeGuard([&] { gate.open(); });

    scheduler.bump_generation(TaskClass::Syntax, 5);
    auto [below, below_watch] = stale_work(4);
    // Moved, not copied: a copy left in the local variable would keep the capture alive.
    // Generation 4 is below 5, so submit itself drops the task.
    scheduler.submit(task(TaskClass::Syntax, 0, 0, std::move(below), 4));
    QVERIFY2(below_watch.expired(), "a task below its class's generation was kept");

    scheduler.submit(task(TaskClass::LineIndex, 0, 0, holding(started, gate)));
    QVERIFY(started.tryAcquire(1, kWaitMs));
    auto [queued, queued_watch] = stale_work(7);
    scheduler.submit(task(TaskClass::LineIndex, 0, 0, std::move(queued), 0));
    QVERIFY(!queued_watch.expired());
    scheduler.bump_generation(TaskClass::LineIndex, 1);
    // The thread is still held at this point, so it is the bump that destroyed the task and not a
    // worker reaching it.
    QVERIFY2(queued_watch.expired(), "bump_generation kept an older queued task");
    gate.open();

    scheduler.bump_generation(TaskClass::Syntax, 2);  // lower than 5: stored as well
    // Generation 3 would be dropped under 5 but is accepted under 2.
    scheduler.submit(task(TaskClass::Syntax, 0, 0, noting(journal, 3, done), 3));
    QVERIFY(done.tryAcquire(1, kWaitMs));
    QCOMPARE(journal.order(), std::vector<int>{3});
  }

  // Tasks of a class share a cancel token. A bump sets the one given out so far and replaces it,
  // so running tasks learn that they are outdated while later ones start with a clear token.
  void bumpSetsTheRunningTasksTokenAndInstallsAFreshOne() {
    Gate gate;
    QSemaphore started, done;
    CancelToken first_token, second_token;
    bool seen_at_end = false;
    BackgroundScheduler scheduler(1, nullptr);
    const auto release = qScopeGuard([&] { gate.open(); });
    scheduler.submit(task(TaskClass::LineIndex, 0, 0, [&](const CancelToken& token) {
      // Stored before `started` is released, so the test thread may read it after acquiring.
      // Keeping the pointer also keeps the old token alive, so the comparison further down can't
      // be misled by a reused address.
      first_token = token;
      started.release();
      gate.wait();
      seen_at_end = token->load(std::memory_order_acquire);
      done.release();
    }));
    QVERIFY(started.tryAcquire(1, kWaitMs));
    QVERIFY(!first_token->load());
    scheduler.bump_generation(TaskClass::LineIndex, 1);
    gate.open();
    QVERIFY(done.tryAcquire(1, kWaitMs));
    QVERIFY2(seen_at_end, "the running task did not see its token set");
    scheduler.submit(task(
        TaskClass::LineIndex, 0, 0,
        [&](const CancelToken& token) {
          second_token = token;
          done.release();
        },
        1));
    QVERIFY(done.tryAcquire(1, kWaitMs));
    // With the same token the new task would begin already cancelled.
    QVERIFY(second_token != first_token);
    QVERIFY(!second_token->load());
  }

  void reprioritizeOnAnEmptyQueueCallsNothing() {
    BackgroundScheduler scheduler(1, nullptr);
    int calls = 0;
    scheduler.reprioritize([&](const BackgroundScheduler::TaskSpec&) {
      ++calls;
      return PriorityKey{};
    });
    QCOMPARE(calls, 0);
  }

  // Reprioritizing changes band and distance of queued tasks, but each keeps the seq it got on
  // submission, so ties still resolve in that order.
  void reprioritizeRekeysQueuedTasksAndKeepsTheirSeq() {
    Gate gate;
    QSemaphore started, done;
    Journal journal;
    BackgroundScheduler scheduler(1, nullptr);
    const auto release = qScopeGuard([&] { gate.open(); });
    scheduler.submit(task(TaskClass::Layout, 0, 0, holding(started, gate)));
    QVERIFY(started.tryAcquire(1, kWaitMs));
    std::vector<std::uint64_t> seqs;
    for (int id = 1; id <= 3; ++id)
      seqs.push_back(scheduler.submit(task(TaskClass::Layout, PriorityBand::Far, 0, noting(journal, id, done), 0,
                                           false, id)));
    // Task 2 moves ahead; 1 and 3 tie and must keep submission order whatever
    // seq the function hands back.
    scheduler.reprioritize([](const BackgroundScheduler::TaskSpec& spec) {
      return PriorityKey{PriorityBand::Visible, spec.anchor == 2 ? -1 : 0, 999};
    });
    std::vector<std::uint64_t> seen_seqs;
    std::vector<std::int32_t> seen_bands;
    // Used as a way to look into the queue: handing back each key unchanged leaves the order alone
    // while the specs are recorded.
    scheduler.reprioritize([&](const BackgroundScheduler::TaskSpec& spec) {
      seen_seqs.push_back(spec.key.seq);
      seen_bands.push_back(spec.key.band);
      return spec.key;
    });
    // The specs are visited in queue order: task 2 with distance -1, then 1 and 3, with their own
    // seqs and not 999.
    QCOMPARE(seen_seqs, (std::vector<std::uint64_t>{seqs[1], seqs[0], seqs[2]}));
    QCOMPARE(seen_bands, (std::vector<std::int32_t>(3, PriorityBand::Visible)));
    gate.open();
    QVERIFY(done.tryAcquire(3, kWaitMs));
    QCOMPARE(journal.order(), (std::vector<int>{2, 1, 3}));
  }

  // Draining a class with nothing running must not wait for other classes. It still sets the
  // class's token and installs a new one, and it leaves the generation as it was.
  void drainReturnsAtOnceWhileOnlyOtherClassesRun() {
    Gate gate;
    QSemaphore started, done;
    Journal journal;
    CancelToken old_token, new_token;
    BackgroundScheduler scheduler(2, nullptr);
    const auto release = qScopeGuard([&] { gate.open(); });
    scheduler.bump_generation(TaskClass::RowCount, 7);
    // Runs only to get hold of the token that is current before the drain.
    scheduler.submit(task(
        TaskClass::RowCount, 0, 0,
        [&](const CancelToken& token) {
          old_token = token;
          done.release();
        },
        7));
    QVERIFY(done.tryAcquire(1, kWaitMs));
    scheduler.submit(task(TaskClass::Layout, 0, 0, holding(started, gate)));
    QVERIFY(started.tryAcquire(1, kWaitMs));

    // Should the drain wait for the layout task, this opens its gate, late.
    std::atomic<bool> drained{false}, watchdog_opened{false};
    // Without this thread, a drain that waited for the held Layout task would hang the test for
    // good. After kWaitMs it opens the gate, so the drain returns and the flag reports the
    // failure.
    std::thread watchdog([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
      while (!drained && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!drained) {
        watchdog_opened = true;
        gate.open();
      }
    });
    scheduler.drain_to_quiescent(TaskClass::RowCount);
    drained = true;
    // Joined before any check, because a check that fails returns from the test, and destroying a
    // joinable thread ends the process.
    watchdog.join();
    QVERIFY2(!watchdog_opened, "draining one class waited for a task of another");
    QVERIFY(old_token->load());

    // Below generation 7, so it must neither run nor release `done`; the single acquire that
    // follows belongs to the task of generation 7.
    scheduler.submit(task(TaskClass::RowCount, 0, 0, noting(journal, 6, done), 6));
    scheduler.submit(task(
        TaskClass::RowCount, 0, 0,
        [&](const CancelToken& token) {
          new_token = token;
          journal.note(7);
          done.release();
        },
        7));
    QVERIFY(done.tryAcquire(1, kWaitMs));
    QCOMPARE(journal.order(), std::vector<int>{7});  // the drain left the generation at 7
    QVERIFY(new_token != old_token);
    QVERIFY(!new_token->load());
  }

  void drainWaitsForItsClassAndDropsWhatIsQueued() {
    QSemaphore started;
    std::atomic<bool> finished{false}, queued_ran{false};
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = capture;
    BackgroundScheduler scheduler(1, nullptr);
    // This task ends only when its token is set, so the drain has to cancel first and wait
    // afterwards; the other way round it would never return.
    scheduler.submit(task(TaskClass::LineIndex, 0, 0, [&](const CancelToken& token) {
      started.release();
      while (!token->load(std::memory_order_acquire)) std::this_thread::yield();
      finished = true;
    }));
    QVERIFY(started.tryAcquire(1, kWaitMs));
    scheduler.submit(task(TaskClass::LineIndex, 0, 0, [&queued_ran, capture](const CancelToken&) { queued_ran = true; }));
    // Gives up the test's own reference, so the weak pointer follows the queued closure alone.
    capture.reset();
    scheduler.drain_to_quiescent(TaskClass::LineIndex);
    QVERIFY2(finished, "the drain returned while a task of its class still ran");
    QVERIFY(watch.expired());
    QVERIFY(!queued_ran);
  }

  // A standard exception, a thrown integer and empty work in turn. With a single thread, one slot
  // not given back would keep the fourth task from running.
  void failingAndEmptyTasksReleaseTheirSlot() {
    QSemaphore done;
    Journal journal;
    BackgroundScheduler scheduler(1, nullptr);
    scheduler.submit(task(TaskClass::Layout, 0, 0, [](const CancelToken&) { throw std::runtime_error("layout failed"); }));
    scheduler.submit(task(TaskClass::Layout, 0, 0, [](const CancelToken&) { throw 42; }));
    scheduler.submit(task(TaskClass::Layout, 0, 0, {}));
    scheduler.submit(task(TaskClass::Layout, 0, 0, noting(journal, 1, done)));
    QVERIFY(done.tryAcquire(1, kWaitMs));
    QCOMPARE(journal.order(), std::vector<int>{1});
    // Returns only if none of the failed tasks still counts as running.
    scheduler.drain_all();
  }

  // The destructor behaves like a drain of all classes: it sets the token the running task spins
  // on, waits for that task, and destroys the queued one without running it. The unique_ptr lets
  // the test choose the moment.
  void destructorWaitsForRunningTasksAndDropsQueuedOnes() {
    QSemaphore started;
    std::atomic<bool> saw_cancel{false}, queued_ran{false};
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = capture;
    auto scheduler = std::make_unique<BackgroundScheduler>(1, nullptr);
    scheduler->submit(task(TaskClass::RowCount, 0, 0, [&](const CancelToken& token) {
      started.release();
      while (!token->load(std::memory_order_acquire)) std::this_thread::yield();
      saw_cancel = true;
    }));
    QVERIFY(started.tryAcquire(1, kWaitMs));
    scheduler->submit(task(TaskClass::Layout, 0, 0, [&queued_ran, capture](const CancelToken&) { queued_ran = true; }));
    capture.reset();
    scheduler.reset();
    QVERIFY(saw_cancel);
    QVERIFY(watch.expired());
    QVERIFY(!queued_ran);
  }

  // Each request puts the tick off again. With requests every 10 ms for a second no tick may come,
  // and after the last request there is exactly one.
  void tickBurstGivesOneTickAfterTheLastRequest() {
    BackgroundScheduler scheduler(1, nullptr);
    QSignalSpy ticks(&scheduler, &BackgroundScheduler::tick);
    QElapsedTimer clock;
    clock.start();
    qint64 last_request_ms = 0;
    qint64 tick_ms = -1;
    connect(&scheduler, &BackgroundScheduler::tick, this, [&] { tick_ms = clock.elapsed(); });
    QTimer driver;
    // A coarse timer may shift its timeouts to save wakeups; the burst needs gaps that stay well
    // below the tick's delay.
    driver.setTimerType(Qt::PreciseTimer);
    driver.setInterval(10);
    int requests = 0;
    qsizetype ticks_during_burst = -1;
    connect(&driver, &QTimer::timeout, this, [&] {
      if (clock.elapsed() >= 1000) {
        // Read before the driver stops, so a tick that comes during the burst can't be mistaken
        // for the one after it.
        ticks_during_burst = ticks.count();
        driver.stop();
        return;
      }
      scheduler.request_tick();
      last_request_ms = clock.elapsed();
      ++requests;
    });
    driver.start();
    QTRY_VERIFY_WITH_TIMEOUT(!driver.isActive(), 5000);
    QCOMPARE(ticks_during_burst, 0);
    QTRY_COMPARE(ticks.count(), 1);
    // Waits a further 200 ms to make sure that the burst left no second tick behind.
    QVERIFY(!ticks.wait(200));
    // About 100 requests fit into the second. With far fewer the gaps would be too long to count
    // as a burst, and the result would say little.
    QVERIFY2(requests >= 50, qPrintable(QStringLiteral("only %1 requests in a second").arg(requests)));
    const qint64 delay = tick_ms - last_request_ms;
    // Both times are whole milliseconds, so the delay may read slightly short, which the 2 ms
    // allow for. The upper bound leaves room for a busy machine.
    QVERIFY2(delay >= BackgroundScheduler::kTickMilliseconds - 2 && delay < 250,
             qPrintable(QStringLiteral("tick came %1 ms after the last request").arg(delay)));
  }

  // Run under the test build's sanitizers: any race on the bookkeeping or a
  // task outliving its slot shows there.
  void stressOfSubmitsBumpsAndDrainsWhileTasksRun() {
    constexpr int kOperations = 4000;
    // Counts destroyed closures. It is held by a shared pointer, so copies of one closure count
    // once, whether the task ran or was dropped.
    struct Probe {
      std::atomic<int>& destroyed;
      ~Probe() { ++destroyed; }
    };
    std::atomic<int> running{0}, exclusive_running{0}, violations{0}, destroyed{0}, calls{0};
    BackgroundScheduler scheduler(4, nullptr);
    std::mt19937 random(20240611);
    // The test's own record of each class's generation, used to submit both current and outdated
    // tasks. Drains leave generations alone, so only a bump changes it.
    std::uint64_t generation[5] = {};
    int submitted = 0;
    for (int op = 0; op < kOperations; ++op) {
      const auto task_class = static_cast<TaskClass>(random() % 5);
      const int index = static_cast<int>(task_class);
      // Of 16 equally likely values three are a bump, a drain and a new ordering; the other 13
      // submit, which makes about 3250 of the 4000 operations.
      switch (random() % 16) {
        case 0:
          scheduler.bump_generation(task_class, ++generation[index]);
          break;
        case 1:
          scheduler.drain_to_quiescent(task_class);
          break;
        case 2:
          scheduler.reprioritize([&](const BackgroundScheduler::TaskSpec& spec) {
            // Spreads the queue over the four bands anew each time. With op at 9, anchor 5 gives
            // 44 % 4 = 0 and band 0, while anchor 6 gives 51 % 4 = 3 and band 3000.
            return PriorityKey{static_cast<std::int32_t>((spec.anchor * 7 + op) % 4) * 1000, 0, 0};
          });
          break;
        default: {
          const bool exclusive = random() % 4 == 0;
          const std::int32_t band = static_cast<std::int32_t>(random() % 4) * 1000;
          // About one task in three is a generation behind and will be dropped. The test for a
          // generation above 0 keeps the unsigned value from wrapping around to a huge number.
          const std::uint64_t task_generation = generation[index] - (random() % 3 == 0 && generation[index] > 0);
          auto probe = std::make_shared<Probe>(destroyed);
          ++submitted;
          // The anchor is the number of the operation, which the reordering above turns into a
          // band.
          scheduler.submit(task(
              task_class, band, static_cast<std::int32_t>(random() % 100),
              [&, probe, exclusive](const CancelToken& token) {
                ++calls;
                // The count includes this task, so a value above max_threads means that one task
                // too many is running.
                if (++running > scheduler.max_threads()) ++violations;
                // The increment is reached only by exclusive tasks, so the counter exceeds 1 only
                // when two of them overlap.
                if (exclusive && ++exclusive_running > 1) ++violations;
                // Spins briefly to make overlaps likely, and stops early when the task is
                // cancelled.
                for (int spin = 0; spin < 200 && !token->load(std::memory_order_acquire); ++spin) {
                }
                if (exclusive) --exclusive_running;
                --running;
              },
              task_generation, exclusive, op));
        }
      }
    }
    scheduler.drain_all();
    QCOMPARE(violations.load(), 0);
    // After the drain each closure has been destroyed exactly once, run or not: a lower count
    // means that the scheduler still holds one.
    QCOMPARE(destroyed.load(), submitted);
    // Makes sure that some tasks did run; with all of them dropped, the check for violations would
    // prove nothing.
    QVERIFY(calls.load() > 0);
  }
};

KIV_APP_TEST_MAIN(BackgroundSchedulerTest)
#include "BackgroundSchedulerTest.moc"
