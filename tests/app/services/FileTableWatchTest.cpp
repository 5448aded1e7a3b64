/*
 * Follows folder changes from the batch that reports them to the root's table, overlay, state and
 * signals. The cases register roots through a Rig, hand batches to the service or touch the disk,
 * and then inspect the queued jobs or wait for a check to end. Two controls make the timing exact:
 * a frozen clock that moves when a case advances it, and held jobs, which stay in the queue where
 * they can be counted. A case that looks at queued jobs or lost marks must hold the jobs first,
 * because a check that has already run clears what it wants to see.
 */
#include "AppTest.h"

#include "FileTableTestSupport.h"
#include "app/services/FileTableConstants.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

using namespace file_table_test;
using namespace std::chrono_literals;
namespace file_tables = kiv_app::file_tables;

namespace {

// How long a test waits to see that something does not happen.
constexpr int kQuietMs = 1000;

// Names paths and leaves the batch's flags at their defaults; a case that needs a flag sets it
// afterwards.
editor::DirWatcher::Batch changes(std::vector<std::string> paths) {
  editor::DirWatcher::Batch batch;
  batch.paths = std::move(paths);
  return batch;
}

// Gives distinct names, f0, f1 and f2 for a count of 3, so that each path counts as a pending
// change of its own.
std::vector<std::string> numbered(std::size_t count, const std::string& prefix) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i)
    paths.push_back(prefix + std::to_string(i));
  return paths;
}

// The worker has made a turn of its loop (due changes queued) since the call.
bool worker_turned(Service& service) {
  // The count is read before the wake-up, so a turn that ends right after it is still noticed. The
  // jobs remain held on return; callers rely on that to find due jobs in the queue, and must call
  // hold_jobs(false) to let them run.
  const std::uint64_t before = service.loop_turns();
  service.hold_jobs(true);  // wakes the worker; it still takes no job
  return QTest::qWaitFor([&] { return service.loop_turns() > before; }, 5000);
}

// Matches jobs by their printed description and keeps duplicates, so a size of 2 would show that
// the same job was queued twice.
QStringList queued(const Service& service, JobKind kind, const QString& root) {
  QStringList matching;
  for (const QString& job : describe(service.queued_jobs())) {
    if (job == describe({{kind, root, 0, nullptr}}).front())
      matching << job;
  }
  return matching;
}

// Whether the overlay lists `name` in the root folder.
bool overlay_lists(const editor::FileTableSnapshot& snapshot, const std::string& name) {
  if (!snapshot.overlay)
    return false;
  for (const auto& dir : snapshot.overlay->dirs()) {
    for (const auto& file : dir.files) {
      // A file of the same name in a subfolder does not count, as its folder entry has a non-empty
      // path.
      if (dir.path.empty() && file.name == name)
        return true;
    }
  }
  return false;
}

}  // namespace

class FileTableWatchTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;

  // All cases share temp_, so each needs folder names of its own.
  QString folder(const QString& name, const QStringList& files = {QStringLiteral("a.txt")}) {
    return made_folder(temp_, name, files);
  }

  // Registers free roots and waits for their first check.
  static bool registered(Rig& rig, const QObject& window, const QStringList& roots) {
    QList<Service::Root> list;
    for (const QString& root : roots)
      list.append(free_root(root));
    return file_table_test::registered(rig.service, window, list);
  }

 private slots:
  // Past the limit the service drops the single changes and marks the root lost, which one full
  // check then repairs. The cases sit on both sides of the limit: the second adds 25000 and the
  // limit less 24999, one more than allowed, so the sum counts and not the size of one batch.
  void tooManyPendingChangesMarkTheRootLost() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    rig.clock.freeze();  // no Apply comes due
    const struct {
      const char* what;
      std::vector<std::size_t> batches;
      bool lost;
    } cases[] = {
        {"one batch past the limit", {file_tables::kMaxPendingChanges + 1}, true},
        {"two batches past the limit", {25000, file_tables::kMaxPendingChanges - 25000 + 1}, true},
        {"at the limit", {file_tables::kMaxPendingChanges}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
      const QString root = folder(QStringLiteral("pending-%1").arg(n++));
      QVERIFY(registered(rig, window, {root}));
      // Holds the jobs before the batches arrive, so that the Reconcile they cause can be seen
      // waiting.
      QVERIFY(worker_turned(service));
      for (std::size_t size : c.batches)
        service.deliver_batch(root, changes(numbered(size, "f")));
      QVERIFY(worker_turned(service));
      QVERIFY2(service.has_lost_changes(root) == c.lost, c.what);
      // A lost root keeps no pending changes at all, while a root exactly at the limit keeps every
      // one.
      QCOMPARE(service.pending_changes(root).size(), c.lost ? 0u : file_tables::kMaxPendingChanges);
      QCOMPARE(queued(service, JobKind::Reconcile, root).size(), c.lost ? 1 : 0);
      // A further turn must not queue a second Reconcile for a root that is still marked lost.
      QVERIFY(worker_turned(service));
      QCOMPARE(queued(service, JobKind::Reconcile, root).size(), c.lost ? 1 : 0);
      // With jobs allowed again the check runs and clears the lost mark. In the case at the limit
      // no check is queued, and the wait ends at once.
      service.hold_jobs(false);
      QTRY_VERIFY_WITH_TIMEOUT(!service.is_reconciling(root), kScanTimeoutMs);
      QVERIFY(!service.has_lost_changes(root));
      service.release(&window);
    }
  }

  // A batch that cannot be relied on leads to a full check, but not for a root whose folder can't
  // be listed, where such a check would have nothing to read.
  void doubtfulBatchesMarkOnlyAListableRootLost() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString listable = folder("doubtful"), gone = folder("doubtful-gone");
    QSignalSpy finished(&service, &Service::reconcileFinished);
    QVERIFY(registered(rig, window, {listable, gone}));
    QVERIFY(QDir(gone).removeRecursively());
    // Waits until a check has seen the folder missing; before that the root still passes for
    // listable.
    QTRY_VERIFY_WITH_TIMEOUT(service.state_of(gone).unlistable && !service.is_reconciling(gone), kScanTimeoutMs);
    QVERIFY(service.state_of(gone).check_failed);

    // Held jobs keep the lost mark in place long enough to be tested; the check would clear it.
    service.hold_jobs(true);
    const struct {
      const char* what;
      bool editor::DirWatcher::Batch::*flag;
    } flags[] = {{"rescan", &editor::DirWatcher::Batch::rescan},
                 {"overflow", &editor::DirWatcher::Batch::overflow},
                 {"watch failed", &editor::DirWatcher::Batch::watch_failed}};
    for (const auto& f : flags) {
      // The batch names a path as well, to show that the flag outweighs it: nothing is left
      // pending for the listable root.
      editor::DirWatcher::Batch batch = changes({"a.txt"});
      batch.*(f.flag) = true;
      service.deliver_batch(gone, batch);
      QVERIFY2(!service.has_lost_changes(gone), f.what);
      service.deliver_batch(listable, batch);
      QVERIFY2(service.has_lost_changes(listable), f.what);
      QVERIFY(service.pending_changes(listable).empty());
      // Of the three flags, watch_failed alone ends the watching; after the other two the watcher
      // carries on.
      QCOMPARE(service.is_watched(listable), f.flag != &editor::DirWatcher::Batch::watch_failed);
      service.hold_jobs(false);
      QTRY_VERIFY_WITH_TIMEOUT(!service.has_lost_changes(listable) && !service.is_reconciling(listable),
                               kScanTimeoutMs);
      // A broken watcher is started again by that check.
      QVERIFY(service.is_watched(listable));
      service.hold_jobs(true);
    }
  }

  // The first failure of a watcher is answered by a check that starts it again, the second is not.
  // From then on the root depends on request_reconcile(), as does a root whose last check failed.
  void brokenWatcherIsRestartedOnceThenRequestedChecksTakeOver() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString healthy = folder("requested-healthy"), failing = folder("requested-failing"),
                  broken = folder("requested-broken");
    // This stop makes the check of the failing root end with check_failed set, although its
    // watcher runs.
    rig.stops.add(JobKind::Reconcile, failing, SeamPoint::JobStarting, true);
    QVERIFY(registered(rig, window, {healthy, failing, broken}));
    QVERIFY(service.state_of(failing).check_failed);
    QVERIFY(service.is_watched(healthy) && service.is_watched(failing));

    editor::DirWatcher::Batch failed;
    failed.watch_failed = true;
    // Round 0 ends with the root watched again, round 1 with it unwatched. Each round has a new
    // spy, so the expected count is 1 both times.
    for (int round = 0; round < 2; ++round) {
      QSignalSpy finished(&service, &Service::reconcileFinished);
      service.deliver_batch(broken, failed);
      QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, broken), 1, kScanTimeoutMs);
      QCOMPARE(service.is_watched(broken), round == 0);
    }
    const auto state = service.state_of(broken);
    QVERIFY(state.rewatched && !state.check_failed);

    rig.clock.freeze();
    service.hold_jobs(true);
    QSignalSpy progressed(&service, &Service::progressChanged);
    const QStringList all{healthy, failing, broken, temp_.path() + "/never-registered"};
    // One second short of the minimum age nothing is queued. That second also leaves room for the
    // real time between the last checks and the freeze.
    rig.clock.advance(file_tables::kRequestedReconcileMinAge - 1s);
    service.request_reconcile(all);
    QVERIFY(service.queued_jobs().empty());
    QCOMPARE(progressed.count(), 0);

    rig.clock.advance(1s);
    service.request_reconcile(all);
    // The healthy root is watched and its check succeeded, so it is left out, as is the path that
    // was never registered. Two jobs cause a single progress signal.
    QCOMPARE(describe(service.queued_jobs()), QStringList({"Reconcile:" + failing, "Reconcile:" + broken}));
    QCOMPARE(progressed.count(), 1);
    // Asking again while both jobs wait adds nothing.
    service.request_reconcile(all);
    QCOMPARE(service.queued_jobs().size(), 2u);
  }

  void projectFilesTouchedBelowTheRootAreReported() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString root = folder("projects", {"a.txt", ".kiv/.kivproject"});
    QVERIFY(registered(rig, window, {root}));
    QSignalSpy touched(&service, &Service::projectFileChanged);

    // Seven paths give two reports. Both files in a .kiv folder stand for its .kivproject, and
    // repeats within the batch collapse into one. The folder must be called exactly .kiv, so
    // x.kiv/.kivproject and a bare .kivproject are passed over.
    service.deliver_batch(root, changes({"sub/.kiv/.kivproject", "a.txt", ".kiv/search.json", "x.kiv/.kivproject",
                                         ".kiv/.kivproject", "sub/.kiv/search.json", ".kivproject"}));
    QTRY_COMPARE(touched.count(), 2);
    QCOMPARE(touched.at(0).at(0).toString(), root + "/sub/.kiv/.kivproject");
    QCOMPARE(touched.at(1).at(0).toString(), root + "/.kiv/.kivproject");

    // The same through the watcher.
    touched.clear();
    QVERIFY(make_tree(root, {".kiv/search.json"}));
    QTRY_COMPARE_WITH_TIMEOUT(touched.count(), 1, 5000);
    QCOMPARE(touched.at(0).at(0).toString(), root + "/.kiv/.kivproject");

    touched.clear();
    // The signal comes before the call returns, hence no wait, and the path need not lie in a
    // registered root.
    service.notify_project_file_changed("/p/.kiv/.kivproject");
    QCOMPARE(touched.count(), 1);
    QCOMPARE(touched.at(0).at(0).toString(), QStringLiteral("/p/.kiv/.kivproject"));
  }

  void changesApplyAfterAQuietTimeOrTheLongestWait() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString quiet = folder("quiet"), steady = folder("steady");
    QVERIFY(registered(rig, window, {quiet, steady}));
    rig.clock.freeze();
    QVERIFY(worker_turned(service));

    service.deliver_batch(quiet, changes({"one"}));
    // An Apply is due exactly at the quiet time: one millisecond earlier there is none, and a
    // further turn after it is due queues no second one.
    rig.clock.advance(file_tables::kApplyQuietTime - 1ms);
    QVERIFY(worker_turned(service));
    QVERIFY(queued(service, JobKind::Apply, quiet).isEmpty());
    rig.clock.advance(1ms);
    QVERIFY(worker_turned(service));
    QCOMPARE(queued(service, JobKind::Apply, quiet).size(), 1);
    QVERIFY(worker_turned(service));
    QCOMPARE(queued(service, JobKind::Apply, quiet).size(), 1);

    // A batch every 200 ms never lets the watcher fall quiet.
    const auto gap = 200ms;
    for (auto waited = 0ms; waited < file_tables::kApplyLongestWait; waited += gap) {
      service.deliver_batch(steady, changes({"steady"}));
      // The last pass advances 1 ms less, so the clock stops just short of the longest wait. Were
      // that 1000 ms, the steps would be 200 four times and then 199, 999 in all. This works out
      // only while the longest wait is a multiple of the gap.
      rig.clock.advance(waited + gap < file_tables::kApplyLongestWait ? gap : gap - 1ms);
      QVERIFY(worker_turned(service));
      QVERIFY(queued(service, JobKind::Apply, steady).isEmpty());
    }
    rig.clock.advance(1ms);
    QVERIFY(worker_turned(service));
    QCOMPARE(queued(service, JobKind::Apply, steady).size(), 1);

    service.hold_jobs(false);
    QTRY_VERIFY(service.pending_changes(quiet).empty() && service.pending_changes(steady).empty());
  }

  // An overlay folds when it holds more than 10,000 files and more than a hundredth of the table.
  // For 2,000,000 files the limit is 20,000, so 20,001 folds and 20,000 does not; for an empty
  // table the fixed minimum decides.
  void overlayFoldsPastTheLargerOfTenThousandAndAHundredth() {
    const struct {
      std::uint64_t overlay, table;
      bool folds;
    } cases[] = {
        {10001, 1000000, true}, {10000, 1000000, false}, {20001, 2000000, true},
        {20000, 2000000, false}, {20000, 2000099, false}, {10001, 0, true},
    };
    for (const auto& c : cases) {
      QVERIFY2(file_tables::overlay_needs_fold(c.overlay, c.table) == c.folds,
               qPrintable(QStringLiteral("%1 of %2").arg(c.overlay).arg(c.table)));
    }

    // A folder of 10,001 files moved into a watched root folds at once.
    Rig rig;
    QObject window;
    const QString root = folder("fold"), outside = temp_.path() + "/fold-outside";
    QVERIFY(registered(rig, window, {root}));
    QStringList many;
    for (std::uint64_t i = 0; i <= file_tables::kFoldMinimumFiles; ++i)
      many << QStringLiteral("f%1").arg(i);
    // The files are made outside the root and moved in with one rename, so they appear there
    // together and not one by one.
    QVERIFY(make_tree(outside + "/big", many));
    QVERIFY(QDir().rename(outside + "/big", root + "/big"));
    // The folder's own a.txt plus one file more than the minimum make the 2 in this sum.
    QTRY_VERIFY_WITH_TIMEOUT(rig.service.snapshot(root).table->file_count() == 2 + file_tables::kFoldMinimumFiles,
                             kScanTimeoutMs);
    QVERIFY(!rig.service.snapshot(root).overlay);
    QVERIFY(rig.service.state_of(root).dirty);
  }

  void aCheckThatFindsNothingNewWritesNothing() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString root = folder("unchanged");
    const QString table = Service::table_file_for(free_root(root));
    QVERIFY(registered(rig, window, {root}));
    // The stamp identifies the table file as written by the first check. If a later check rewrote
    // it, the comparison below would fail.
    const Stamp written = stamp_of(table);
    QVERIFY(written.inode != 0);

    editor::DirWatcher::Batch rescan;
    rescan.rescan = true;
    QSignalSpy finished(&service, &Service::reconcileFinished);
    service.deliver_batch(root, rescan);
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, root), 1, kScanTimeoutMs);
    QVERIFY(stamp_of(table) == written);

    // With the table file gone, the same check has to write it again even though the folder did
    // not change.
    QVERIFY(QFile::remove(table));
    service.deliver_batch(root, rescan);
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, root), 2, kScanTimeoutMs);
    QVERIFY(stamp_of(table).inode != 0);
  }

  void aWatchedRootStaysTrueToTheDisk() {
    const QString root = folder("end-to-end", {"a.txt", "sub/b.txt"});
    const QString table = Service::table_file_for(free_root(root));
    Rig rig;
    Service& service = rig.service;
    QObject window;
    QVERIFY(registered(rig, window, {root}));
    QVERIFY(QFileInfo::exists(table));
    QVERIFY(service.is_watched(root));

    QVERIFY(make_tree(root, {"new.txt"}));
    QTRY_VERIFY_WITH_TIMEOUT(overlay_lists(service.snapshot(root), "new.txt"), 2500);
    QTRY_VERIFY(service.pending_changes(root).empty());

    // A second service has the stored table before its own check ends.
    {
      // The second service is stopped before its scan, so what it shows can come only from the
      // stored table. That one lacks new.txt, which the first service still holds in its overlay.
      Rig second;
      QObject other;
      const int scan = second.stops.add(JobKind::Reconcile, root, SeamPoint::ScanStarting);
      second.service.set_roots(&other, {free_root(root)});
      QTRY_VERIFY_WITH_TIMEOUT(second.stops.reached(scan), kScanTimeoutMs);
      QCOMPARE(file_names(second.service.snapshot(root)), QStringList({"a.txt", "sub/b.txt"}));
      QVERIFY(!second.service.is_rebuilding(root));
    }

    // Deleting the root: its watcher reports the failure, and one check
    // finds the folder gone.
    QSignalSpy finished(&service, &Service::reconcileFinished);
    // Jobs are held until the watcher has failed, so that all reports of the deletion end in one
    // check.
    service.hold_jobs(true);
    QVERIFY(QDir(root).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(!service.is_watched(root), 5000);
    service.hold_jobs(false);
    QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, root), 1, kScanTimeoutMs);
    QTest::qWait(kQuietMs);
    QCOMPARE(count_of(finished, root), 1);
    const auto state = service.state_of(root);
    QVERIFY(state.check_failed && state.unlistable && !state.lost && !state.reconciling);
    // The last known table is kept although the folder can no longer be listed.
    QVERIFY(state.table);
  }

  void projectChangeWhileAStoredTableIsCheckedOnlyReleases() {
    const QString root = folder("stored-then-moved");
    {
      // This service stores the table and ends, so the next one starts from a stored table instead
      // of building its own.
      Rig first;
      QObject window;
      QVERIFY(registered(first, window, {root}));
    }
    Rig rig;
    Service& service = rig.service;
    QObject window;
    QStringList events;
    connect(&service, &Service::rootReleased, this, [&](const QString& path) { events << "released:" + path; });
    connect(&service, &Service::rootReassigned, this, [&](const QString& path) { events << "reassigned:" + path; });
    const int scan = rig.stops.add(JobKind::Reconcile, root, SeamPoint::ScanStarting);
    service.set_roots(&window, {free_root(root)});
    QTRY_VERIFY_WITH_TIMEOUT(rig.stops.reached(scan), kScanTimeoutMs);
    QVERIFY(service.snapshot(root).table);
    // The root moves from no project to a project while its check is stopped. The listeners hear
    // that it was released and get no reassigned signal.
    service.set_roots(&window, {{root, temp_.path() + "/p/.kiv/.kivproject", nullptr}});
    QCOMPARE(events, QStringList({"released:" + root}));
  }
};

KIV_APP_TEST_MAIN(FileTableWatchTest)
#include "FileTableWatchTest.moc"
