/*
 * Checks when a project folder's content index is built, rebuilt, deleted and handed to searches,
 * on real folders in a temporary directory. Roots are registered with the file-table service,
 * which offers them to the index once they are reconciled; the index then queues jobs whose builds
 * are recorded in rig.builds. Holding the builds or stopping a file-table job at a seam point
 * fixes the moment at which a test acts, and settled() waits for the work to end. What one Rig
 * leaves on disk is what the next one finds, so a second Rig in a test plays the restarted
 * program.
 */
#include "AppTest.h"

#include "ContentIndexTestSupport.h"
#include "app/services/ContentIndexConstants.h"

#include <QElapsedTimer>
#include <QThread>

#include <thread>

using namespace content_index_test;
using file_table_test::count_of;
using file_table_test::free_root;
using file_table_test::JobKind;
using file_table_test::kScanTimeoutMs;
using file_table_test::registered;
using file_table_test::SeamPoint;
namespace content_index = kiv_app::content_index;

namespace {

// How long a test waits to see that something does not happen.
constexpr int kQuietMs = 500;

// The same folder with the same rules under another project file. The index folder depends on the
// project file too, so the moved root has a different one.
Service::Root moved(const Service::Root& root, const QString& project_file) {
  return {root.path, project_file, root.rules};
}

// Compares field by field. The braced values in the tests list the fields in declaration order:
// active, root, the four counts, finishing. Plain {} is the idle state.
bool same_progress(const Index::Progress& a, const Index::Progress& b) {
  return a.active == b.active && a.root == b.root && a.finishing == b.finishing && a.files_done == b.files_done &&
         a.files_total == b.files_total && a.bytes_done == b.bytes_done && a.bytes_total == b.bytes_total;
}

bool any_active(const std::vector<Index::Progress>& published) {
  return std::any_of(published.begin(), published.end(), [](const Index::Progress& p) { return p.active; });
}

// Rewrites the report of the root's index with `change` applied.
template <class Change>
bool edit_report(const Service::Root& root, Change change) {
  // Edits the report the builder wrote instead of making a new one, so that a test departs from a
  // current index in just the field it changes. False when there is no report to load.
  const fs::path dir = Service::fs_path(index_dir(root));
  std::optional<cidx::RootStats> stats = cidx::load_stats(dir);
  if (!stats)
    return false;
  change(*stats);
  return cidx::save_stats(dir, *stats);
}

QString stats_file(const Service::Root& root) { return index_dir(root) + "/build-stats.txt"; }

// A folder holding what an index folder holds, and more.
bool make_full_folder(const QString& path) {
  return file_table_test::make_tree(path, {"manifest", "1.seg", "build-stats.txt", "keep.txt", "deep/keep.txt"});
}
// Each file is expected to hold its own relative path as content, so one that was emptied or
// overwritten is noticed as well as one that was deleted. The names must match those in
// make_full_folder.
bool full_folder_intact(const QString& path) {
  for (const char* name : {"manifest", "1.seg", "build-stats.txt", "keep.txt", "deep/keep.txt"}) {
    if (file_table_test::read_file(path + "/" + name) != QByteArray(name))
      return false;
  }
  return true;
}

}  // namespace

class ContentIndexServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;

  // The temporary folder is shared by all tests of the class, so each test picks names of its own
  // below it.
  QString path(const QString& name) const { return temp_.path() + QLatin1Char('/') + name; }

 private slots:
  void onlyProjectFoldersAreIndexed() {
    Rig rig;
    QObject window;
    const Project project = make_project(path("only"), {"src"}, {"a.txt"});
    const QString free = file_table_test::made_folder(temp_, "only-free");
    // A project whose ".kiv" cannot keep its files out of the repository.
    const Project refusing = make_project(path("only-refusing"), {"src"}, {"a.txt"});
    // A folder takes the place of the ignore file, so no file of that name can be written there.
    QVERIFY(QDir().mkpath(QFileInfo(refusing.file).absolutePath() + "/.gitignore"));
    QVERIFY(registered(rig.tables.service, window, {project.root(0), free_root(free), refusing.root(0)}));
    QVERIFY(settled(rig.index));
    QCOMPARE(rig.builds.index_dirs(), QStringList({index_dir(project.root(0))}));

    rig.index.offer(free);
    rig.index.offer(path("never-registered"));
    // Asked right after the offers, without waiting: nothing may have been queued for a folder
    // outside a project or for one nobody registered.
    QVERIFY(rig.index.idle());
    QVERIFY(!rig.index.search_index(free));
    QVERIFY(rig.index.search_index(project.folders[0]));
  }

  void aRootIsOfferedOnceUntilItIsReleased() {
    Rig rig;
    QObject first, second;
    const Project project = make_project(path("once"), {"src", "lib"}, {"a.txt"});
    const QString lib = project.folders[1];
    // The held build of "src" keeps the build thread busy, so the job for "lib" stays in the queue
    // where it can be counted.
    rig.builds.hold(true);
    QVERIFY(registered(rig.tables.service, first, {project.root(0)}));
    QTRY_COMPARE(rig.builds.count(), 1);
    QVERIFY(registered(rig.tables.service, second, {project.root(1)}));
    rig.index.offer(lib);
    // "lib" was offered by its registration and again by hand, yet stands in the queue once. The
    // running job for "src" is not counted among the queued ones.
    QCOMPARE(rig.index.queued_jobs().size(), 1u);
    rig.builds.hold(false);
    QVERIFY(settled(rig.index));
    QCOMPARE(rig.builds.count(), 2);

    // Built once, it is not built again: not even with its index gone.
    QVERIFY(QDir(index_dir(project.root(1))).removeRecursively());
    rig.index.offer(lib);
    QVERIFY(rig.index.idle());

    // Releasing the root ends its "already offered" state. Registered again, it is looked at
    // afresh, and its missing index is built as the third build.
    rig.tables.service.release(&second);
    QVERIFY(registered(rig.tables.service, second, {project.root(1)}));
    QVERIFY(settled(rig.index));
    QCOMPARE(rig.builds.index_dirs().mid(2), QStringList({index_dir(project.root(1))}));
  }

  void rebuildingAProjectForcesEachOfItsRegisteredFolders() {
    Rig rig;
    Service& tables = rig.tables.service;
    QObject first, second;
    const Project project = make_project(path("rebuild"), {"src", "lib"}, {"a.txt"});
    const QString lib = project.folders[1];
    QVERIFY(registered(tables, first, {project.root(0)}));
    QVERIFY(registered(tables, second, {project.root(1)}));
    QVERIFY(settled(rig.index));
    QCOMPARE(rig.builds.count(), 2);

    // Offered folders are built again at once, from an empty folder.
    rig.index.rebuild_project(project.file);
    QVERIFY(settled(rig.index));
    QCOMPARE(rig.builds.index_dirs().mid(2), QStringList({index_dir(project.root(0)), index_dir(project.root(1))}));
    // Calls count from 0, so 2 and 3 are the two rebuilds. A folder that did not exist when the
    // builder was called shows that the old index was deleted first.
    QVERIFY(!rig.builds.call(2).folder_existed && !rig.builds.call(3).folder_existed);

    // A folder registered but not offered yet is marked and built with
    // force at its offer; a project file that does not load marks nothing.
    for (const bool damaged : {true, false}) {
      const int before = rig.builds.count();
      tables.release(&second);
      // Stops the check of "lib" at its start, which leaves the folder registered but not yet
      // offered. The stop must be in place before set_roots, or the job could run past it.
      const int check = rig.tables.stops.add(JobKind::Reconcile, lib, SeamPoint::JobStarting);
      QSignalSpy finished(&tables, &Service::reconcileFinished);
      tables.set_roots(&second, {project.root(1)});
      QTRY_VERIFY(rig.tables.stops.reached(check));
      const QByteArray kept = file_table_test::read_file(project.file);
      if (damaged)
        QVERIFY(file_table_test::write_file(project.file, "{"));
      rig.index.rebuild_project(project.file);
      // Put back right after the call, so the outcome depends on what rebuild_project itself read.
      // It also gives the second round a project file that loads.
      QVERIFY(file_table_test::write_file(project.file, kept));
      rig.tables.stops.let_go(check);
      QTRY_COMPARE_WITH_TIMEOUT(count_of(finished, lib), 1, kScanTimeoutMs);
      QVERIFY(settled(rig.index));
      if (damaged) {
        // With the damaged file "src" was not rebuilt, and "lib", offered after its check, still
        // had a current index and needed no build.
        QCOMPARE(rig.builds.count(), before);
      } else {
        // "src" was already offered and is rebuilt at once; "lib" follows when its check ends. Its
        // call, before + 1, must have started from a deleted folder although its index was
        // current.
        QCOMPARE(rig.builds.index_dirs().mid(before),
                 QStringList({index_dir(project.root(0)), index_dir(project.root(1))}));
        QVERIFY(!rig.builds.call(before + 1).folder_existed);
      }
    }
    // An empty project path marks nothing and queues nothing.
    rig.index.rebuild_project({});
    QVERIFY(rig.index.idle());
  }

  void searchesDuringOrdinaryAndForcedBuilds() {
    const Project project = make_project(path("searches"), {"src"}, {"a.txt", "b.txt"});
    const Service::Root root = project.root(0);
    const QString src = root.path;
    {
      Rig rig;
      QObject window;
      QVERIFY(registered(rig.tables.service, window, {root}));
      QVERIFY(settled(rig.index));
      const auto idle = rig.index.search_index(src);
      QVERIFY(idle);
      // Between builds the opened index is kept, so searches share one object.
      QCOMPARE(rig.index.search_index(src), idle);
    }
    // An incomplete index is completed in place. A search before the build
    // gets the index as it stands, which is not handed out after the build.
    QVERIFY(edit_report(root, [](cidx::RootStats& stats) { stats.outcome = "interrupted"; }));
    Rig rig;
    QObject window;
    // Holds the check at its start, so that the search below surely comes before the offer that
    // leads to the build.
    const int check = rig.tables.stops.add(JobKind::Reconcile, src, SeamPoint::JobStarting);
    rig.tables.service.set_roots(&window, {root});
    QTRY_VERIFY(rig.tables.stops.reached(check));
    auto before = rig.index.search_index(src);
    QVERIFY(before);
    rig.tables.stops.let_go(check);
    QTRY_COMPARE_WITH_TIMEOUT(rig.builds.count(), 1, kScanTimeoutMs);
    QVERIFY(rig.builds.call(0).folder_existed);
    QVERIFY(settled(rig.index));
    auto after = rig.index.search_index(src);
    // `before` is still held, so the new object cannot have been given its address, and different
    // pointers do mean different objects. The later comparisons rely on this too.
    QVERIFY(after && after != before);

    // Searches during a build get a fresh index each, and none is kept.
    QVERIFY(edit_report(root, [](cidx::RootStats& stats) { stats.outcome = "interrupted"; }));
    // A root is offered once per registration, so it has to be released and registered again
    // before the edited report is looked at.
    rig.tables.service.release(&window);
    rig.builds.hold(true);
    QVERIFY(registered(rig.tables.service, window, {root}));
    QTRY_COMPARE(rig.builds.count(), 2);
    auto during = rig.index.search_index(src), again = rig.index.search_index(src);
    QVERIFY(during && again && during != again && during != after);
    rig.builds.hold(false);
    QVERIFY(settled(rig.index));
    auto finished = rig.index.search_index(src);
    QVERIFY(finished && finished != during && finished != again);
    // The first search after the build opened this index, and from then on it is shared again.
    QCOMPARE(rig.index.search_index(src), finished);

    // A forced rebuild waits for the searches to let go, and searches
    // meanwhile get nothing; then it deletes the folder first.
    rig.builds.hold(true);
    rig.index.rebuild_project(project.file);
    QTRY_VERIFY(!rig.index.search_index(src));
    // Five references are still held, so the count has to stay at the 2 builds made so far for the
    // whole quiet time.
    QVERIFY(!QTest::qWaitFor([&] { return rig.builds.count() > 2; }, kQuietMs));
    // One reference left here would keep the forced build from starting.
    for (auto* held : {&before, &after, &during, &again, &finished})
      held->reset();
    QTRY_COMPARE(rig.builds.count(), 3);
    QVERIFY(!rig.builds.call(2).folder_existed);
    // Unlike the ordinary build above, a forced one started from a deleted folder, so there is no
    // earlier index to hand out while it runs.
    QVERIFY(!rig.index.search_index(src));

    // Another forced job for the root stops that build and runs next.
    rig.index.rebuild_project(project.file);
    QTRY_COMPARE(rig.builds.count(), 4);
    // Builds are still on hold, so the third one can only have returned because it was told to
    // stop.
    QVERIFY(rig.builds.call(2).returned && rig.builds.call(2).stopped);
    QVERIFY(!rig.builds.call(3).folder_existed);
    rig.builds.hold(false);
    QVERIFY(settled(rig.index));
    const auto rebuilt = rig.index.search_index(src);
    QVERIFY(rebuilt);
    QCOMPARE(rig.index.search_index(src), rebuilt);
  }

  void anIndexThatIsNotCurrentIsBuilt_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("no report") << 0;
    QTest::newRow("interrupted") << 1;
    QTest::newRow("older builder") << 2;
    QTest::newRow("a segment missing") << 3;
    QTest::newRow("other rules") << 4;
  }
  void anIndexThatIsNotCurrentIsBuilt() {
    QFETCH(int, change);
    const Project project =
        make_project(path(QStringLiteral("stale/%1").arg(change)), {"src"}, {"a.txt", "b.txt"});
    // Not const, since the last case changes the rules. The other cases change what is on disk.
    Service::Root root = project.root(0);
    {
      Rig rig;
      QObject window;
      QVERIFY(registered(rig.tables.service, window, {root}));
      QVERIFY(settled(rig.index));
    }
    const QString dir = index_dir(root);
    switch (change) {
      case 0:
        QVERIFY(QFile::remove(stats_file(root)));
        break;
      case 1:
        // Another text than the "interrupted" used elsewhere, so that more than one unfinished
        // outcome is seen to lead to a build.
        QVERIFY(edit_report(root, [](cidx::RootStats& stats) { stats.outcome = "stopped: disk space"; }));
        break;
      case 2:
        // One below the oldest builder still accepted, the nearest value that must count as
        // outdated.
        QVERIFY(edit_report(root, [](cidx::RootStats& stats) { stats.builder = content_index::kOldestCurrentBuilder - 1; }));
        break;
      case 3:
        // With no segment in the folder value(0) is an empty name, the removal fails and the test
        // stops here instead of passing without having changed anything.
        QVERIFY(QFile::remove(dir + "/" + QDir(dir).entryList({"*.seg"}).value(0)));
        break;
      default:
        // The index on disk stays as it was built; the root is registered with rules that no
        // longer fit it.
        root.rules = file_table_test::excluding({"*.o"});
        break;
    }
    Rig rig;
    QObject window;
    QVERIFY(registered(rig.tables.service, window, {root}));
    QVERIFY(settled(rig.index));
    // This Rig counts only its own builds, so the first build in the inner scope is not included.
    QCOMPARE(rig.builds.count(), 1);
    QCOMPARE(cidx::load_stats(Service::fs_path(dir))->outcome, std::string("finished"));
    QVERIFY(segments_of(root) > 0);
  }

  void jobsOfAMovedOrUnregisteredRootAreDropped_data() {
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("signals_seen");
    QTest::newRow("unregistered") << false << true;
    QTest::newRow("moved") << true << true;
    // The service here is the content index: it is cut off from the file-table signals and does
    // not hear of the move.
    QTest::newRow("moved, unseen by the service") << true << false;
  }
  void jobsOfAMovedOrUnregisteredRootAreDropped() {
    QFETCH(bool, move);
    QFETCH(bool, signals_seen);
    const QString base = path(QStringLiteral("moved/%1").arg(QTest::currentDataTag()));
    // Its held build occupies the build thread, so the job under test is still waiting when its
    // root is moved or unregistered.
    const Project blocker = make_project(base + "/blocker", {"src"}, {"a.txt"});
    const QString shared = file_table_test::made_folder(temp_, QStringLiteral("moved/%1/shared").arg(QTest::currentDataTag()));
    const Project owner = make_project(base + "/owner", {"own"}, {"a.txt"});
    const Project taker = make_project(base + "/taker", {"own"}, {"a.txt"});
    const Service::Root root{shared, owner.file, nullptr};

    Rig rig;
    Service& tables = rig.tables.service;
    QObject first, second;
    rig.builds.hold(true);
    QVERIFY(registered(tables, first, {blocker.root(0)}));
    QTRY_COMPARE(rig.builds.count(), 1);
    QVERIFY(registered(tables, second, {root}));
    QVERIFY(!rig.index.idle());
    // With no signal to remove the job, it can only be dropped by a look at the current
    // registration when its turn comes.
    if (!signals_seen)
      QObject::disconnect(&tables, nullptr, &rig.index, nullptr);
    tables.set_roots(&second, move ? QList<Service::Root>{moved(root, taker.file)} : QList<Service::Root>{});
    rig.builds.hold(false);
    QVERIFY(settled(rig.index));

    // The folder under its first owner must not appear in any row. The new owner's index is built
    // only where the signals arrive, because the offer for it comes by signal as well.
    QStringList expected{index_dir(blocker.root(0))};
    if (move && signals_seen)
      expected << index_dir(moved(root, taker.file));
    QCOMPARE(rig.builds.index_dirs(), expected);
  }

  void releasingTheRunningRootStopsItsBuildAndHandsBackItsVerdicts() {
    Rig rig;
    QObject window;
    const Project project = make_project(path("released"), {"src"}, {"a.txt"});
    rig.builds.hold(true);
    QVERIFY(registered(rig.tables.service, window, {project.root(0)}));
    QTRY_COMPARE(rig.builds.count(), 1);
    // Halts the save job before it does anything, so the job can be inspected. It must carry
    // verdicts only, and by then the build must have been stopped.
    const int saved = rig.tables.stops.add(JobKind::SaveReleased, project.folders[0], SeamPoint::JobStarting);
    rig.tables.service.release(&window);
    QTRY_VERIFY(rig.tables.stops.reached(saved));
    QVERIFY(rig.tables.stops.job_at(saved).released->verdicts_only);
    QVERIFY(rig.builds.call(0).stopped);
    rig.tables.stops.let_go(saved);
    QVERIFY(settled(rig.index));
    QCOMPARE(rig.builds.count(), 1);
  }

  void aBuildLeavesAFinishedReportAndARestartSkipsACurrentIndex() {
    const Project project = make_project(path("report"), {"src"}, {"a.txt", "b.txt"});
    const Service::Root root = project.root(0);
    const auto rules = Service::rules_of(root);
    // Has no test for the paths it handles, which makes it unusable. It is set first, to show that
    // it does not take the place of the usable ones that follow.
    const editor::TextExtractor no_test{{}, [](auto&&...) { return std::optional<std::string>(); }};
    const editor::TextExtractor first{[](const fs::path& p) { return p.extension() == ".first"; }, no_test.extract};
    const editor::TextExtractor second{[](const fs::path& p) { return p.extension() == ".second"; }, no_test.extract};
    {
      Rig rig;
      QObject window;
      rig.index.set_extractor(no_test);
      rig.index.set_extractor(first);
      rig.index.set_extractor(second);
      QList<bool> on_gui_thread;
      connect(&rig.index, &Index::progressChanged, this,
              [&] { on_gui_thread << (QThread::currentThread() == qApp->thread()); });
      QVERIFY(registered(rig.tables.service, window, {root}));
      QVERIFY(settled(rig.index));
      QCOMPARE(rig.builds.count(), 1);

      const cidx::BuildOptions options = rig.builds.call(0).options;
      QCOMPARE(QString::fromStdString(options.index_dir.string()), index_dir(root));
      QCOMPARE(options.binding.key, std::string("src"));
      // The stamp is the fingerprint of the root's rules. What a change of rules leads to is
      // covered by anIndexThatIsNotCurrentIsBuilt.
      QCOMPARE(options.binding.stamp, rules->fingerprint);
      QCOMPARE(options.binding.part_size, 4'194'304u);
      // Of the two usable extractors the one set first stays; setting `second` has no effect.
      QVERIFY(options.extractor && options.extractor->handles("x.first") && !options.extractor->handles("x.second"));
      // The byte limits that follow are 64 MiB, 1 GiB and 256 MiB, while the free space to keep is
      // 5 decimal gigabytes.
      QCOMPARE(options.max_rich_bytes, 67'108'864u);
      QCOMPARE(options.threads, 0u);
      QCOMPARE(options.pair_memory_bytes, 1'073'741'824u);
      QCOMPARE(options.segment_text_bytes, 268'435'456u);
      QCOMPARE(options.min_free_bytes, 5'000'000'000u);
      QVERIFY(!options.free_space);
      QVERIFY(options.stop && options.progress);
      QVERIFY(options.max_segments == 0 && !options.peak_memory && !options.before_recheck);

      const std::vector<Index::Progress> published = rig.builds.published();
      // At least three states: the start with all counts at 0, the finishing state next to last,
      // and idle at the end. Counts may be published in between, so the size is not fixed.
      QVERIFY(published.size() >= 3);
      QVERIFY(same_progress(published.front(), {true, root.path, 0, 0, 0, 0, false}));
      QVERIFY(published[published.size() - 2].active && published[published.size() - 2].finishing);
      QVERIFY(same_progress(published.back(), {}));
      QVERIFY(same_progress(rig.index.progress(), {}));
      // The signal may still be waiting in the event loop after the index has settled, so this
      // waits for it.
      QTRY_VERIFY(!on_gui_thread.isEmpty());
      QVERIFY(!on_gui_thread.contains(false));
    }
    const std::optional<cidx::RootStats> report = cidx::load_stats(Service::fs_path(index_dir(root)));
    QVERIFY(report);
    QCOMPARE(report->outcome, std::string("finished"));
    QVERIFY(report->builder >= content_index::kOldestCurrentBuilder);
    QVERIFY(report->segments > 0);
    QCOMPARE(report->segments, segments_of(root));

    // A restart builds nothing and shows nothing.
    {
      Rig rig;
      QObject window;
      QVERIFY(registered(rig.tables.service, window, {root}));
      QVERIFY(settled(rig.index));
      QCOMPARE(rig.builds.count(), 0);
      QVERIFY(!any_active(rig.builds.published()));
    }

    // Another segment count: only the finishing state, and the report is
    // written again.
    QVERIFY(edit_report(root, [](cidx::RootStats& stats) { stats.segments += 1; }));
    Rig rig;
    QObject window;
    QVERIFY(registered(rig.tables.service, window, {root}));
    QVERIFY(settled(rig.index));
    QCOMPARE(rig.builds.count(), 0);
    const std::vector<Index::Progress> published = rig.builds.published();
    QCOMPARE(published.size(), 2u);
    // Finishing is set from the start and the counts stay 0, because no files are read.
    QVERIFY(same_progress(published[0], {true, root.path, 0, 0, 0, 0, true}));
    QVERIFY(same_progress(published[1], {}));
    // Equal to the report saved before the edit, so the count was taken from the folder again and
    // the other fields were kept.
    QCOMPARE(cidx::load_stats(Service::fs_path(index_dir(root))), report);
  }

  void forgettingLeavesAHeldIndexToTheBuildThread() {
    Rig rig;
    QObject window;
    const Project project = make_project(path("forget"), {"src"}, {"a.txt"});
    const Service::Root root = project.root(0);
    const QString dir = index_dir(root);
    QVERIFY(registered(rig.tables.service, window, {root}));
    QVERIFY(settled(rig.index));

    auto held = rig.index.search_index(root.path);
    QVERIFY(held);
    qint64 took_ms = -1;
    // Forgets from a thread other than the GUI thread. The join comes before took_ms is read, so
    // the two threads do not touch it at the same time.
    std::thread forgetting([&] {
      QElapsedTimer timer;
      timer.start();
      rig.index.forget_index(dir);
      took_ms = timer.elapsed();
    });
    forgetting.join();
    // Returning in less than one poll interval shows that the call did not wait for the search to
    // let go. The folder is still there, but new searches get nothing from it.
    QVERIFY2(took_ms < content_index::kSearchReleasePoll.count(), qPrintable(QString::number(took_ms)));
    QVERIFY(QFileInfo(dir).isDir());
    QVERIFY(!rig.index.search_index(root.path));

    // The folder's next job waits for the deletion.
    rig.tables.service.release(&window);
    QVERIFY(registered(rig.tables.service, window, {root}));
    // The count stays at the one build made so far: building now would fill a folder that is still
    // to be deleted.
    QVERIFY(!QTest::qWaitFor([&] { return rig.builds.count() > 1; }, kQuietMs));
    QVERIFY(QFileInfo(dir).isDir());

    held.reset();
    QTRY_COMPARE_WITH_TIMEOUT(rig.builds.count(), 2, kScanTimeoutMs);
    QVERIFY(!rig.builds.call(1).folder_existed);
    QVERIFY(settled(rig.index));
    QVERIFY(rig.index.search_index(root.path));

    // The folder being built: its build is stopped and ended first.
    rig.builds.hold(true);
    rig.index.rebuild_project(project.file);
    QTRY_COMPARE(rig.builds.count(), 3);
    rig.index.forget_index(dir);
    QVERIFY(rig.builds.call(2).returned && rig.builds.call(2).stopped);
    // No search holds the index this time, so the folder is gone when the call returns. The checks
    // here do not wait.
    QVERIFY(!QFileInfo::exists(dir));
    QVERIFY(rig.index.idle());

    // The file-table service forgets a folder through the service.
    rig.builds.hold(false);
    rig.index.rebuild_project(project.file);
    QVERIFY(settled(rig.index));
    QVERIFY(QFileInfo(dir).isDir());
    rig.tables.service.forget_project_folder(project.file, root.path);
    // This way goes through the file-table service's own jobs, so the deletion has to be waited
    // for.
    QTRY_VERIFY(!QFileInfo::exists(dir));
  }

  void shutdownWaitsForTheRunningBuildAndDropsPendingDeletions() {
    Rig rig;
    QObject first, second;
    const Project project = make_project(path("shutdown"), {"src", "lib"}, {"a.txt"});
    QVERIFY(registered(rig.tables.service, first, {project.root(0)}));
    QVERIFY(settled(rig.index));
    auto held = rig.index.search_index(project.folders[0]);
    QVERIFY(held);
    // The held search keeps this deletion pending until the shutdown.
    rig.index.forget_index(index_dir(project.root(0)));

    rig.builds.hold(true);
    QVERIFY(registered(rig.tables.service, second, {project.root(1)}));
    QTRY_COMPARE(rig.builds.count(), 2);
    rig.index.shutdown();
    // Checked without waiting: shutdown must stop the held build and return only after the build
    // has.
    QVERIFY(rig.builds.call(1).returned && rig.builds.call(1).stopped);
    QVERIFY(same_progress(rig.index.progress(), {}));

    held.reset();
    // With the last search gone the deletion could have gone ahead. The folder is still there
    // because shutdown dropped it.
    QVERIFY(QFileInfo(index_dir(project.root(0))).isDir());
    // After the shutdown a request queues nothing, and a second shutdown returns at once with
    // nothing to wait for.
    rig.index.rebuild_project(project.file);
    QVERIFY(rig.index.idle());
    rig.index.shutdown();
  }

  void linksAtIndexPathsAreNeverFollowed() {
    const Project project = make_project(path("links"), {"src"}, {"a.txt"});
    const Service::Root root = project.root(0);
    const QString dir = index_dir(root);
    const QString full = path("links-full");
    QVERIFY(make_full_folder(full));
    Rig rig;
    QObject window;

    // Forgotten: the link goes, what it names stays.
    QVERIFY(QFile::link(full, dir));
    rig.tables.service.forget_project_folder(project.file, root.path);
    // exists() follows links and would report a dangling one as gone, so the link itself is
    // checked separately.
    QTRY_VERIFY(!file_table_test::is_link(dir));
    QVERIFY(!QFileInfo::exists(dir));
    QVERIFY(full_folder_intact(full));

    // Rebuilt with force: the link makes way for a real index folder.
    QVERIFY(registered(rig.tables.service, window, {root}));
    QVERIFY(settled(rig.index));
    QVERIFY(QDir(dir).removeRecursively());
    QVERIFY(QFile::link(full, dir));
    rig.index.rebuild_project(project.file);
    QVERIFY(settled(rig.index));
    QVERIFY(!file_table_test::is_link(dir) && QFileInfo(dir).isDir());
    QVERIFY(segments_of(root) > 0);
    QVERIFY(full_folder_intact(full));

    // A link at a report that needs rewriting: the report is written in its
    // place.
    QVERIFY(edit_report(root, [](cidx::RootStats& stats) { stats.segments += 1; }));
    const QString theirs = path("links-report.txt");
    QVERIFY(QFile::rename(stats_file(root), theirs));
    QVERIFY(QFile::link(theirs, stats_file(root)));
    const QByteArray target = file_table_test::read_file(theirs);
    rig.tables.service.release(&window);
    QVERIFY(registered(rig.tables.service, window, {root}));
    QVERIFY(settled(rig.index));
    // Unchanged bytes, wrong count included, show that nothing was written through the link. The
    // corrected report is a new file in the index folder.
    QCOMPARE(file_table_test::read_file(theirs), target);
    QVERIFY(!file_table_test::is_link(stats_file(root)));
    const std::optional<cidx::RootStats> report = cidx::load_stats(Service::fs_path(dir));
    QVERIFY(report);
    QCOMPARE(report->segments, segments_of(root));
  }
};

KIV_APP_TEST_MAIN(ContentIndexServiceTest)
#include "ContentIndexServiceTest.moc"
