/*
 * Drives the file table service through its real worker thread and checks the queue, the signals
 * and the tables it publishes. A test registers roots for a requester object; the service queues a
 * Load and a Reconcile job per new root, and the worker turns them into a snapshot. Two tools make
 * the timing repeatable: hold_jobs keeps queued jobs from starting, and the stops of the Rig halt
 * a chosen job at a named point until let_go. A stop has to be added before the job it should
 * catch can run. Signals are counted per root, since several roots often share one service.
 */
#include "AppTest.h"

#include "FileTableTestSupport.h"
#include "app/services/FileTableConstants.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <system_error>

using namespace file_table_test;

namespace {

// Leaving out the project file makes a free root, and leaving out the rules gives null, which the
// service reads as the shared default rules.
Service::Root root(const QString& path, const QString& project_file = {},
                   std::shared_ptr<const editor::RootRules> rules = {}) {
  return {path, project_file, std::move(rules)};
}

// The service's progress poll runs (the only timer this service starts).
bool polling(const Service& service) {
  // A stopped timer is still a child of the service, so finding one proves nothing until isActive
  // is asked as well.
  for (const QTimer* timer : service.findChildren<QTimer*>()) {
    if (timer->isActive() && timer->intervalAsDuration() == kiv_app::file_tables::kProgressPollInterval)
      return true;
  }
  return false;
}

}  // namespace

// One temporary folder serves all the slots, so each test picks folder names of its own and finds
// no files left by another.
class FileTableServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;

  QString folder(const QString& name, const QStringList& files = {QStringLiteral("a.txt")}) {
    return made_folder(temp_, name, files);
  }

 private slots:
  void requestersShareOneRootAndReleaseItTogether() {
    Rig rig;
    Service& service = rig.service;
    // With jobs held the worker takes nothing, so the queue can be compared as a whole without a
    // race.
    service.hold_jobs(true);
    QObject first, second;
    const QString a = folder("shared-a"), b = folder("shared-b");
    QSignalSpy released(&service, &Service::rootReleased);
    QSignalSpy reassigned(&service, &Service::rootReassigned);
    QSignalSpy progressed(&service, &Service::progressChanged);

    service.set_roots(&first, {root(a)});
    service.set_roots(&second, {root(a), root(b)});
    // The root registered last is loaded first, so b precedes a, while the checks keep
    // registration order. The second request for a adds no jobs, as a is already queued.
    const QStringList queued{"Load:" + b, "Load:" + a, "Reconcile:" + a, "Reconcile:" + b};
    QCOMPARE(describe(service.queued_jobs()), queued);
    QCOMPARE(service.state_of(a).requesters.size(), 2);

    progressed.clear();
    // Setting the same list again must change nothing: no job is queued twice and no progress
    // signal goes out.
    service.set_roots(&second, {root(a), root(b)});
    QCOMPARE(describe(service.queued_jobs()), queued);
    QCOMPARE(progressed.count(), 0);

    // The second requester still lists a, so the root stays and nothing is announced.
    service.release(&first);
    QCOMPARE(released.count(), 0);
    QCOMPARE(service.root_of(a).path, a);

    // An empty list drops the last request for both roots. Each is released once, and its waiting
    // jobs leave the queue with it.
    service.set_roots(&second, {});
    QCOMPARE(count_of(released, a), 1);
    QCOMPARE(count_of(released, b), 1);
    QCOMPARE(released.count(), 2);
    QCOMPARE(reassigned.count(), 0);
    QVERIFY(service.root_of(a).path.isEmpty());
    QVERIFY(!service.snapshot(b).table);
    QVERIFY(service.queued_jobs().empty());
  }

  void newRootsLoadFirstAndReconcileInListOrder() {
    Rig rig;
    Service& service = rig.service;
    service.hold_jobs(true);
    QObject window;
    const QString a = folder("order-a"), b = folder("order-b"), c = folder("order-c");
    service.set_roots(&window, {root(a), root(b), root(c)});

    const auto jobs = service.queued_jobs();
    QCOMPARE(describe(jobs), QStringList({"Load:" + c, "Load:" + b, "Load:" + a, "Reconcile:" + a,
                                          "Reconcile:" + b, "Reconcile:" + c}));
    // The Load and Reconcile of one root carry the same generation, so six jobs give three
    // distinct values. A root never gets 0 here, the value that a SaveReleased job carries.
    QSet<std::uint64_t> generations;
    for (const auto& job : jobs) {
      QCOMPARE(job.generation, service.state_of(job.root).generation);
      generations.insert(job.generation);
    }
    QCOMPARE(generations.size(), 3);
    QVERIFY(!generations.contains(0));
  }

  void releasedTableIsWrittenBeforeItIsReadAgain() {
    Rig rig;
    Service& service = rig.service;
    QObject first, second;
    const QString owing = folder("owing"), clean = folder("clean"), other = folder("other");
    QSignalSpy finished(&service, &Service::reconcileFinished);
    service.set_roots(&first, {root(owing), root(clean)});
    QTRY_VERIFY_WITH_TIMEOUT(count_of(finished, owing) == 1 && count_of(finished, clean) == 1, kScanTimeoutMs);
    const auto table = service.snapshot(owing).table;
    QVERIFY(table);
    // The verdict changes the table after it was saved, so releasing this root owes a write. The
    // root called clean is left alone and must owe none.
    table->set_verdict(0, editor::FileVerdict::Text);

    service.hold_jobs(true);
    service.set_roots(&second, {root(other)});
    service.set_roots(&first, {});
    auto jobs = service.queued_jobs();
    QCOMPARE(describe(jobs), QStringList({"Load:" + other, "Reconcile:" + other, "SaveReleased:" + owing}));
    // The root is gone by now, so the job belongs to no generation and carries all it needs
    // itself: the table, the root and the stamp of the rules.
    QCOMPARE(jobs[2].generation, 0u);
    QVERIFY(jobs[2].released);
    QCOMPARE(jobs[2].released->table, table);
    QCOMPARE(jobs[2].released->root.path, owing);
    QCOMPARE(jobs[2].released->stamp, editor::default_root_rules().fingerprint);
    QVERIFY(!jobs[2].released->verdicts_only);

    // A new Load would normally go to the front of the queue. Here it has to wait behind
    // SaveReleased for the same root, or it would read the old file and lose the verdict just set.
    service.set_roots(&first, {root(owing)});
    QCOMPARE(describe(service.queued_jobs()),
             QStringList({"Load:" + other, "Reconcile:" + other, "SaveReleased:" + owing, "Load:" + owing,
                          "Reconcile:" + owing}));
    service.hold_jobs(false);
    QTRY_VERIFY_WITH_TIMEOUT(count_of(finished, owing) == 2 && count_of(finished, other) == 1, kScanTimeoutMs);
  }

  void rulesChangeRestartsTheRootAndDropsTheOldScan() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString a = folder("rules", {"keep.txt", "drop.o", "also.log"});
    QSignalSpy released(&service, &Service::rootReleased);
    QSignalSpy finished(&service, &Service::reconcileFinished);
    // Both stops are added before the root is registered, so the worker cannot run past either of
    // them.
    const int first_start = rig.stops.add(JobKind::Reconcile, a, SeamPoint::ScanStarting);
    const int first_scan = rig.stops.add(JobKind::Reconcile, a, SeamPoint::ScanDone);
    service.set_roots(&window, {root(a)});
    QTRY_VERIFY(rig.stops.reached(first_start));
    const std::uint64_t first_generation = rig.stops.job_at(first_start).generation;

    // As the first scan starts: it is cancelled (it lists nothing), and the
    // root begins again under the new rules.
    service.set_roots(&window, {root(a, {}, excluding({"*.o"}))});
    // New rules make the old table invalid, so the root is released and queued again under a new
    // generation. The generation is how the result of the running scan can be told from the one
    // now wanted.
    QCOMPARE(count_of(released, a), 1);
    QVERIFY(service.is_rebuilding(a));
    const auto jobs = service.queued_jobs();
    QCOMPARE(describe(jobs), QStringList({"Load:" + a, "Reconcile:" + a}));
    QCOMPARE(jobs[0].generation, jobs[1].generation);
    QVERIFY(jobs[1].generation != first_generation);
    // Holding the queue keeps the new Load and Reconcile from starting once the old scan is let
    // go, so what follows shows the old job's effect alone.
    service.hold_jobs(true);
    rig.stops.let_go(first_start);
    QTRY_VERIFY(rig.stops.reached(first_scan));
    // The cancelled job is still the one running, so it is named as current, but it has counted no
    // files.
    QCOMPARE(service.progress().current, a);
    QCOMPARE(service.progress().scanned, 0u);
    rig.stops.let_go(first_scan);
    // A dropped scan still reports that it finished. Listeners therefore cannot take the signal as
    // a sign that a table is there.
    QTRY_COMPARE(count_of(finished, a), 1);
    QVERIFY(!service.snapshot(a).table);

    // A scan that finished under the old rules: its table is dropped.
    const int second_scan = rig.stops.add(JobKind::Reconcile, a, SeamPoint::ScanDone);
    service.hold_jobs(false);
    QTRY_VERIFY_WITH_TIMEOUT(rig.stops.reached(second_scan), kScanTimeoutMs);
    // This time the scan has already listed its files when the rules change, so cancelling comes
    // too late and the result itself has to be refused.
    service.set_roots(&window, {root(a, {}, excluding({"*.o", "*.log"}))});
    service.hold_jobs(true);
    rig.stops.let_go(second_scan);
    QTRY_COMPARE(count_of(finished, a), 2);
    QVERIFY(!service.snapshot(a).table);
    QVERIFY(service.is_rebuilding(a));

    service.hold_jobs(false);
    // The third finish is the first one under the current rules. Of the three files, drop.o and
    // also.log are excluded, which leaves keep.txt.
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, a), 3, kScanTimeoutMs);
    QCOMPARE(file_names(service.snapshot(a)), QStringList({"keep.txt"}));
    QVERIFY(!service.is_rebuilding(a));
    QCOMPARE(count_of(released, a), 2);
  }

  void projectChangeReassignsOnlyAReadyRoot() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString a = folder("project-a"), b = folder("project-b");
    const QString one = temp_.path() + "/one/.kiv/.kivproject", two = temp_.path() + "/two/.kiv/.kivproject";
    QStringList events;
    connect(&service, &Service::rootReleased, this, [&](const QString& path) { events << "released:" + path; });
    connect(&service, &Service::rootReassigned, this, [&](const QString& path) { events << "reassigned:" + path; });
    QSignalSpy finished(&service, &Service::reconcileFinished);
    service.set_roots(&window, {root(a, one)});
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, a), 1, kScanTimeoutMs);
    const auto table = service.snapshot(a).table;

    QSignalSpy progressed(&service, &Service::progressChanged);
    // Only the project file differs, so the listing is still right. The same table object is kept
    // and no job is queued, but listeners hear a release and then a reassignment.
    service.set_roots(&window, {root(a, two)});
    QCOMPARE(events, QStringList({"released:" + a, "reassigned:" + a}));
    QCOMPARE(service.root_of(a).project_file, two);
    QCOMPARE(service.snapshot(a).table, table);
    QVERIFY(service.queued_jobs().empty());
    QCOMPARE(progressed.count(), 0);

    events.clear();
    // Stopping b as its check starts leaves it without a finished table. Changing its project then
    // gives a release alone, with no reassignment to follow.
    const int checking = rig.stops.add(JobKind::Reconcile, b, SeamPoint::JobStarting);
    service.set_roots(&window, {root(a, two), root(b, one)});
    QTRY_VERIFY(rig.stops.reached(checking));
    service.set_roots(&window, {root(a, two), root(b, two)});
    QCOMPARE(events, QStringList({"released:" + b}));
  }

  void reconcileAdoptsTheScannedTable() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    // No rule is passed, so it is the default rules that leave build/out.o out of the result.
    const QString a = folder("scanned", {"a.txt", "sub/b.txt", "build/out.o"});
    QSignalSpy finished(&service, &Service::reconcileFinished);
    service.set_roots(&window, {root(a)});
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, a), 1, kScanTimeoutMs);

    const auto snapshot = service.snapshot(a);
    QCOMPARE(file_names(snapshot), QStringList({"a.txt", "sub/b.txt"}));
    QVERIFY(!snapshot.overlay);
    const auto state = service.state_of(a);
    QVERIFY(!state.reconciling);
    QVERIFY(!state.check_failed);
    QVERIFY(!state.unlistable);
    QVERIFY(state.last_check != Service::Clock::time_point{});
    QCOMPARE(service.rules(a), Service::rules_of({}));
  }

  void missingRootFailsItsCheck() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString missing = temp_.path() + "/never-made";
    QSignalSpy finished(&service, &Service::reconcileFinished);
    service.set_roots(&window, {root(missing)});
    // A root that cannot be listed still finishes its check, so a caller waiting for the signal is
    // not left hanging. The failure shows in the state, and busy goes back to false.
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, missing), 1, kScanTimeoutMs);

    const auto state = service.state_of(missing);
    QVERIFY(!state.table);
    QVERIFY(state.check_failed);
    QVERIFY(state.unlistable);
    QVERIFY(!state.reconciling);
    QVERIFY(!service.progress().busy);
  }

  void throwingReconcileSettlesTheCheckAndTheWorkerGoesOn() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString a = folder("throws", {"a.txt"}), b = folder("after", {"b.txt"});
    QSignalSpy finished(&service, &Service::reconcileFinished);
    service.set_roots(&window, {root(a)});
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, a), 1, kScanTimeoutMs);

    // The stop with true as its last argument makes the job fail as it starts. It is added after
    // the first check has finished, so only the rebuild meets it.
    rig.stops.add(JobKind::Reconcile, a, SeamPoint::JobStarting, true);
    service.hold_jobs(true);
    service.set_roots(&window, {root(a, {}, excluding({"*.o"})), root(b)});
    QVERIFY(service.is_rebuilding(a));
    service.hold_jobs(false);
    // Waiting for b is the real test: it comes after a in the queue, so its finish shows that the
    // worker outlived the failure.
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, b), 1, kScanTimeoutMs);
    QCOMPARE(count_of(finished, a), 2);

    const auto state = service.state_of(a);
    QVERIFY(!state.reconciling);
    QVERIFY(!state.rebuilding);
    QVERIFY(state.check_failed);
    QVERIFY(!state.table);
    // The table made under the old rules is kept as prior, while table stays empty because nothing
    // was built under the new ones.
    QVERIFY(state.prior);
    QCOMPARE(file_names(service.snapshot(b)), QStringList({"b.txt"}));
  }

  void progressFollowsTheRunningScan() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString a = folder("progress", {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"});
    QSignalSpy progressed(&service, &Service::progressChanged);
    QSignalSpy finished(&service, &Service::reconcileFinished);

    service.hold_jobs(true);
    service.set_roots(&window, {root(a)});
    auto progress = service.progress();
    QVERIFY(progress.busy);
    QCOMPARE(progress.checking, QStringList({a}));
    QVERIFY(progress.current.isEmpty());
    // Registering the root sends one signal at once, though the job is held and no scan is current
    // yet.
    QCOMPARE(progressed.count(), 1);
    QVERIFY(polling(service));

    const int scan = rig.stops.add(JobKind::Reconcile, a, SeamPoint::ScanDone);
    service.hold_jobs(false);
    QTRY_VERIFY_WITH_TIMEOUT(rig.stops.reached(scan), kScanTimeoutMs);
    progress = service.progress();
    QCOMPARE(progress.current, a);
    QCOMPARE(progress.scanned, 5u);
    // Nothing was known about this root before, so no total can be foretold and expected stays 0.
    QCOMPARE(progress.expected, 0u);
    const int before = progressed.count();
    // The scan stands still at its stop, so further signals can only come from the poll. Three of
    // them show that it repeats.
    QTRY_VERIFY(progressed.count() >= before + 3);
    rig.stops.let_go(scan);
    QTRY_COMPARE(count_of(finished, a), 1);
    // The finish can be seen a moment before the worker lets go of the job, so the current root is
    // waited for and not read once.
    QTRY_VERIFY(service.progress().current.isEmpty());
    progress = service.progress();
    QVERIFY(!progress.busy);
    QVERIFY(progress.checking.isEmpty());
    QCOMPARE(progress.scanned, 0u);
    QCOMPARE(progress.expected, 0u);
    QTRY_VERIFY(!polling(service));

    // A rebuild starts from the previous table: its files are expected.
    const int rebuild = rig.stops.add(JobKind::Reconcile, a, SeamPoint::ScanDone);
    service.set_roots(&window, {root(a, {}, excluding({"*.o"}))});
    QVERIFY(polling(service));
    QTRY_VERIFY_WITH_TIMEOUT(rig.stops.reached(rebuild), kScanTimeoutMs);
    // The old table held five files, and none of them matches *.o, so the new scan counts the same
    // five.
    QCOMPARE(service.progress().expected, 5u);
    QCOMPARE(service.progress().scanned, 5u);
  }

  void idleWorkerSleeps() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString a = folder("idle");
    QSignalSpy finished(&service, &Service::reconcileFinished);
    service.set_roots(&window, {root(a)});
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, a), 1, kScanTimeoutMs);
    QTRY_VERIFY(service.progress().current.isEmpty());
    // The turn count may not move for a full second, which a worker that woke up on a timeout to
    // look for jobs would fail.
    const std::uint64_t turns = service.loop_turns();
    QTest::qWait(1000);
    QCOMPARE(service.loop_turns(), turns);
  }

  void shutdownIsFinalAndIdempotent() {
    // The counters are declared before the Rig, so they outlive the thread that writes to them.
    std::atomic<int> threads{0};
    std::atomic<bool> ended{false};
    Rig rig([&](std::function<void()> run) {
      ++threads;
      return std::thread([run = std::move(run), &ended] {
        run();
        ended = true;
      });
    });
    Service& service = rig.service;
    QObject window;
    const QString a = folder("final-a"), b = folder("final-b");
    QSignalSpy finished(&service, &Service::reconcileFinished);
    service.set_roots(&window, {root(a)});
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, a), 1, kScanTimeoutMs);

    service.shutdown();
    // The flag is set as the thread's last step. Reading it without a wait shows that shutdown
    // returns only after the thread's work has ended.
    QVERIFY(ended);
    service.shutdown();

    QSignalSpy progressed(&service, &Service::progressChanged);
    // After shutdown the service still keeps its list of roots, but it queues no job, sends no
    // progress and starts no second thread.
    service.set_roots(&window, {root(a, {}, excluding({"*.o"})), root(b)});
    QCOMPARE(service.root_of(b).path, b);
    QVERIFY(!service.is_reconciling(b));
    QVERIFY(service.queued_jobs().empty());
    QCOMPARE(progressed.count(), 0);
    QCOMPARE(threads.load(), 1);
    service.release(&window);
    QVERIFY(service.root_of(a).path.isEmpty());
    QVERIFY(service.queued_jobs().empty());
  }

  void workerThreadFailureIsLoggedOnceAndRetried() {
    std::atomic<int> refusals{2};
    const std::system_error refusal(std::make_error_code(std::errc::resource_unavailable_try_again));
    Rig rig([&](std::function<void()> run) {
      // fetch_sub returns the value before the subtraction: 2 and 1 throw, 0 starts the thread.
      // The third attempt is thus the first to succeed.
      if (refusals.fetch_sub(1) > 0)
        throw refusal;
      return std::thread(std::move(run));
    });
    Service& service = rig.service;
    QObject window;
    const QString a = folder("thread-a"), b = folder("thread-b"), c = folder("thread-c");
    QSignalSpy finished(&service, &Service::reconcileFinished);

    // One expected warning is used up here, and failOnWarning turns a second one into a test
    // failure. Together they prove that two refusals are logged once.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QString::asprintf(kiv_app::file_tables::kWorkerStartFailed,
                                                                    refusal.what())));
    QTest::failOnWarning(QRegularExpression("worker thread"));
    service.set_roots(&window, {root(a)});
    service.set_roots(&window, {root(a), root(b)});
    QCOMPARE(service.root_of(a).path, a);
    QVERIFY(service.is_reconciling(b));
    // Without a worker the jobs simply wait: a Load and a Reconcile for each of the two roots make
    // four.
    QCOMPARE(service.queued_jobs().size(), 4u);
    QVERIFY(!service.snapshot(a).table);

    // Adding c leads to the third attempt. The thread then works off the jobs left from the
    // earlier calls too, so all three roots finish.
    service.set_roots(&window, {root(a), root(b), root(c)});
    QTRY_VERIFY_WITH_TIMEOUT(count_of(finished, a) == 1 && count_of(finished, b) == 1 && count_of(finished, c) == 1,
                             kScanTimeoutMs);
    for (const QString& path : {a, b, c})
      QCOMPARE(file_names(service.snapshot(path)), QStringList({"a.txt"}));
  }

  void defaultRulesAreOneSharedCopy() {
    // These comparisons are between pointers, so they show one shared object and not merely equal
    // rules. A root with rules of its own gets that very object back.
    const auto defaults = Service::rules_of({});
    QVERIFY(defaults);
    QCOMPARE(Service::rules_of(root("/x")), defaults);
    QCOMPARE(defaults->fingerprint, editor::default_root_rules().fingerprint);
    const auto own = excluding({"*.o"});
    QCOMPARE(Service::rules_of(root("/x", {}, own)), own);
    QVERIFY(own->fingerprint != defaults->fingerprint);
  }
};

KIV_APP_TEST_MAIN(FileTableServiceTest)
#include "FileTableServiceTest.moc"
