/*
 * Checks how a verdict (text or binary) learned for one file of a table gets from memory into the
 * stored table. Verdicts are set on a snapshot's table or overlay; the service counts them, arms a
 * timer or queues a job, and its worker writes the table, which the tests load back from disk to
 * compare. For a build that used an older snapshot or a released root, verdicts are first matched
 * file by file against the table that is to take them. Timer tests freeze the rig's clock so that
 * intervals come out exact, and job tests hold the worker or the queue to look at a state between
 * two steps.
 */
#include "AppTest.h"

#include "FileTableTestSupport.h"
#include "app/services/FileTableConstants.h"
#include "app/services/VerdictCarry.h"

#include <QTimer>

#include <chrono>

using namespace file_table_test;
using namespace std::chrono_literals;
namespace file_tables = kiv_app::file_tables;
using editor::FileVerdict;

namespace {

// Scans `root` directly, without a service and with no rules. Each call gives a separate table
// with no verdicts learned yet, or null when the scan yields none. The table is const, yet
// verdicts can still be set through the pointer.
std::shared_ptr<const editor::FileTable> scanned(const QString& root) {
  editor::ScanProgress progress;
  const std::atomic<bool> cancel{false};
  editor::ScanResult result = editor::scan_tree(Service::fs_path(root), nullptr, 0, progress, cancel);
  return result.table ? std::make_shared<const editor::FileTable>(std::move(*result.table)) : nullptr;
}

// The table's index of "folder/name".
std::size_t index_of(const editor::FileTable& table, const QString& file) {
  // The file must be in the table: indexOf gives -1 for an unknown name, which turns into a huge
  // index here.
  return std::size_t(file_names(table).indexOf(file));
}

std::size_t folder_of(const editor::FileTable& table, const std::string& path) {
  const auto& paths = table.dir_paths();
  // A folder that is not in the table gives the number of folders, one past the last valid index.
  return std::size_t(std::find(paths.begin(), paths.end(), path) - paths.begin());
}

// An overlay entry for a file of `table`. With both changes left at zero it has the size and time
// of the table's own entry and so counts as the same file; any other value makes it a changed one.
editor::OverlayFile listed(const editor::FileTable& table, const QString& file, std::int64_t size_change = 0,
                           std::int64_t mtime_change = 0) {
  const std::size_t i = index_of(table, file);
  return {std::string(table.file_name(i)), table.data().file_size[i] + size_change,
          table.data().file_mtime[i] + mtime_change};
}

// Loads the table from disk under the key, rules fingerprint and path that belong to `root`, so a
// test sees what was really written and not what the service holds in memory.
std::optional<editor::FileTable> stored_table(const Service::Root& root) {
  const std::string key = Service::table_key_for(root).toStdString();
  return editor::load_file_table(Service::fs_path(Service::table_file_for(root)), key,
                                 Service::rules_of(root)->fingerprint, Service::fs_path(root.path));
}

// A batch that names no paths and only asks for a rescan, which makes the service check the whole
// root again.
editor::DirWatcher::Batch rescan() {
  editor::DirWatcher::Batch batch;
  batch.rescan = true;
  return batch;
}

}  // namespace

// The tests share one temporary folder, so each test, and each data row, needs a folder name of
// its own; otherwise it would find files left by another.
class FileTableVerdictsTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;

  QString folder(const QString& name, const QStringList& files = {QStringLiteral("a.txt")}) {
    return made_folder(temp_, name, files);
  }

 private slots:
  // Asks the rule directly on states built by hand, with no service running. A save needs a table,
  // and then either the dirty flag, a learned count that differs from the saved one, or an overlay
  // that learned something. For example, 2 learned against 1 saved is due, while 1 against 1 is
  // not.
  void saveIsDueForUnsavedChangesOrLearnedVerdicts() {
    const QString root = folder("due", {"a.txt", "b.txt"});
    const struct {
      const char* what;
      bool table;
      bool dirty;
      int table_learned;
      std::uint64_t saved_learned;
      bool overlay;
      int overlay_learned;
      bool due;
    } cases[] = {
        {"no table, dirty", false, true, 0, 0, false, 0, false},
        {"clean table", true, false, 0, 0, false, 0, false},
        {"dirty table", true, true, 0, 0, false, 0, true},
        {"learned since its save", true, false, 2, 1, false, 0, true},
        {"learned what was saved", true, false, 1, 1, false, 0, false},
        {"overlay without verdicts", true, false, 0, 0, true, 0, false},
        {"overlay that learned", true, false, 0, 0, true, 1, true},
    };
    for (const auto& c : cases) {
      Service::State state;
      state.dirty = c.dirty;
      state.saved_learned = c.saved_learned;
      if (c.table) {
        // Scanned anew for each case, so that verdicts set in an earlier case do not count in this
        // one. The folder's two files allow for the largest learned count used above.
        state.table = scanned(root);
        QVERIFY(state.table);
        for (int i = 0; i < c.table_learned; ++i)
          state.table->set_verdict(std::size_t(i), FileVerdict::Text);
      }
      if (c.overlay) {
        // The overlay replaces folder 0, the root, with a listing of one file and no verdicts.
        // Only a set_verdict call makes it count as having learned.
        state.overlay = std::make_shared<const editor::FileTableOverlay>(
            std::vector<std::uint32_t>{0}, std::vector<editor::OverlayDir>{{"", {{"c.txt", 1, 1}}}},
            std::vector<std::uint8_t>{});
        for (int i = 0; i < c.overlay_learned; ++i)
          state.overlay->set_verdict(std::size_t(i), FileVerdict::Binary);
      }
      QVERIFY2(Service::save_due(state) == c.due, c.what);
    }
  }

  void aFinishedSearchArmsTheSaveOnce() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString root = folder("search");
    QVERIFY(registered(service, window, {free_root(root)}));
    // Frozen only once the scan is over; from here on time moves by advance() alone, so the
    // intervals can be compared exactly.
    rig.clock.freeze();
    const QTimer& timer = service.save_timer();

    service.note_search_finished();
    QVERIFY2(!timer.isActive(), "nothing is owed");

    service.snapshot(root).table->set_verdict(0, FileVerdict::Text);
    service.note_search_finished();
    QVERIFY(timer.isActive());
    QCOMPARE(std::chrono::milliseconds(timer.interval()), file_tables::kSaveDelay);

    // A later search leaves the timer armed from the first one.
    rig.clock.advance(290s);
    service.note_search_finished();
    // Restarting shows where the cap is counted from: 300 s after the first arming, of which 290 s
    // are gone, leaves 10 s. Had the second search started a new cap, this would be the full 30 s.
    service.arm_save_timer(true);
    QCOMPARE(timer.interval(), 10000);

    // Overdue: the save runs at once and writes what the search learned.
    rig.clock.advance(11s);
    service.arm_save_timer(true);
    // The timer itself runs on real time, so an interval of 0 fires on the next pass of the event
    // loop although the test's clock stands still.
    QCOMPARE(timer.interval(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(service.state_of(root).saved_learned, 1u, kScanTimeoutMs);
    QVERIFY(!timer.isActive());
    const auto stored = stored_table(free_root(root));
    QVERIFY(stored);
    QCOMPARE(stored->verdict(0), FileVerdict::Text);
  }

  // Each arming asks for 30 s, but never for more than what is left of the 300 s since the first
  // one. No root is registered, so only the timer's arithmetic is at work.
  void reArmingSavesAfterTheLastRequestButNeverPastTheCap() {
    Rig rig;
    Service& service = rig.service;
    rig.clock.freeze();
    const QTimer& timer = service.save_timer();
    const struct {
      std::chrono::microseconds at;  // since the first arming
      bool restart;
      int interval;
    } steps[] = {
        {0s, false, 30000},  // idle: armed now, for the delay
        {280s, false, 30000},  // armed and not restarted: left alone
        {280s, true, 20000},   // restarted: what is left before the cap
        {299'999'500us, true, 0},  // half a millisecond left: truncated
        {301s, true, 0},           // overdue
    };
    auto at = 0us;
    for (const auto& step : steps) {
      // Steps give times since the first arming, while the clock moves by differences: the second
      // step at 280 s advances it by nothing. Microseconds are needed to express the step just
      // short of the cap.
      rig.clock.advance(step.at - at);
      at = step.at;
      service.arm_save_timer(step.restart);
      // Holds even for an interval of 0, because no event loop runs inside this loop and the timer
      // cannot fire yet.
      QVERIFY(timer.isActive());
      QCOMPARE(timer.interval(), step.interval);
    }
    // Once it has fired, the next arming starts a new cap.
    QTRY_VERIFY(!timer.isActive());
    rig.clock.advance(100s);
    service.arm_save_timer(false);
    // The clock now stands at 401 s. Under the old cap this would be 0, so the full delay proves
    // that firing has cleared it.
    QCOMPARE(timer.interval(), 30000);
    rig.clock.advance(290s);
    service.arm_save_timer(true);
    QCOMPARE(timer.interval(), 10000);
  }

  void watchedChangesArmTheSaveAndTheSaveFoldsThem() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString root = folder("changes");
    QVERIFY(registered(service, window, {free_root(root)}));
    // The file is made before the batch that names it is delivered, so that disk and batch agree
    // when the worker handles the change.
    QVERIFY(make_tree(root, {"b.txt"}));
    editor::DirWatcher::Batch batch;
    batch.paths = {"b.txt"};
    service.deliver_batch(root, batch);
    QTRY_VERIFY_WITH_TIMEOUT(service.save_timer().isActive(), kScanTimeoutMs);
    // interval() is the time the timer was set to, not what remains, so the value is exact even
    // though this clock is running.
    QCOMPARE(service.save_timer().interval(), 30000);
    QVERIFY(service.snapshot(root).overlay);
    QVERIFY(service.state_of(root).dirty);

    service.save_learned_now();
    QTRY_VERIFY_WITH_TIMEOUT(!service.state_of(root).dirty, kScanTimeoutMs);
    // The save has merged the overlay into a new base table, so b.txt must now come from the table
    // itself, in memory and on disk.
    QVERIFY(!service.snapshot(root).overlay);
    const auto stored = stored_table(free_root(root));
    QVERIFY(stored);
    QCOMPARE(file_names(*stored), QStringList({"a.txt", "b.txt"}));
  }

  void saveJobsWriteOnlyWhatIsNew() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString root = folder("new");
    QVERIFY(registered(service, window, {free_root(root)}));
    const QString table = Service::table_file_for(free_root(root));
    const Stamp before = stamp_of(table);
    // Registration has already stored the table. A zero inode would mean the file is missing, and
    // the comparisons below would prove nothing.
    QVERIFY(before.inode != 0);

    service.save_learned_now();
    QVERIFY(service.queued_jobs().empty());

    service.snapshot(root).table->set_verdict(0, FileVerdict::Binary);
    // Two equal stops catch two jobs in turn, since a stop is taken by the first job that matches
    // it. Both must be in place before the jobs are queued.
    const int first = rig.stops.add(JobKind::Save, root, SeamPoint::JobStarting);
    const int second = rig.stops.add(JobKind::Save, root, SeamPoint::JobStarting);
    service.save_learned_now();
    service.save_learned_now();
    QTRY_VERIFY(rig.stops.reached(first));
    rig.stops.let_go(first);
    QTRY_VERIFY(rig.stops.reached(second));
    // Read while the second job is held at its start: the first one has ended and nothing else can
    // write, so the stamp shows the first job's work alone.
    const Stamp written = stamp_of(table);
    QVERIFY(!(written == before));
    rig.stops.let_go(second);
    QVERIFY(settled(service));
    QVERIFY2(stamp_of(table) == written, "a Save job with nothing new writes nothing");
  }

  void aReleasedRootGetsOnlyWhatItsBuildLearned_data() {
    QTest::addColumn<bool>("matching");
    QTest::newRow("no file matches") << false;
    QTest::newRow("one file matches") << true;
  }
  void aReleasedRootGetsOnlyWhatItsBuildLearned() {
    QFETCH(bool, matching);
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString root = folder(QStringLiteral("released-%1").arg(matching), {"a.txt", "b.txt"});
    QVERIFY(registered(service, window, {free_root(root)}));
    // Taken before the release; the snapshot's shared pointers keep the table alive after the
    // service has let the root go.
    const editor::FileTableSnapshot read = service.snapshot(root);
    service.release(&window);
    QVERIFY(settled(service));
    const QString table = Service::table_file_for(free_root(root));
    // Taken only after the release has settled, so that a write caused by the release itself is
    // not mistaken for one caused by the verdicts.
    const Stamp before = stamp_of(table);

    // The build saw a.txt with another size, or as it is stored.
    editor::FileTableSnapshot built{read.table, nullptr};
    if (matching) {
      read.table->set_verdict(index_of(*read.table, "a.txt"), FileVerdict::Text);
    } else {
      // Lists the root folder anew: a.txt is one byte larger and has the verdict Text, b.txt is
      // unchanged but has none. Neither gives the stored table anything to take.
      built.overlay = std::make_shared<const editor::FileTableOverlay>(
          std::vector<std::uint32_t>{0},
          std::vector<editor::OverlayDir>{{"", {listed(*read.table, "a.txt", 1), listed(*read.table, "b.txt")}}},
          std::vector<std::uint8_t>{std::uint8_t(FileVerdict::Text)});
    }
    // Jobs are held so that the queued one can be inspected before the worker takes it.
    service.hold_jobs(true);
    service.adopt_build_verdicts(free_root(root), built);
    const std::vector<Service::Job> jobs = service.queued_jobs();
    QCOMPARE(describe(jobs), QStringList({"SaveReleased:" + root}));
    QVERIFY(jobs.front().released->verdicts_only);
    service.hold_jobs(false);
    QVERIFY(settled(service));

    // The file is rewritten exactly when a verdict could be carried; with no match its inode and
    // time stay as they were.
    QCOMPARE(stamp_of(table) == before, !matching);
    const auto stored = stored_table(free_root(root));
    QVERIFY(stored);
    QCOMPARE(stored->verdict(index_of(*stored, "a.txt")), matching ? FileVerdict::Text : FileVerdict::Unknown);
    QCOMPARE(stored->verdict(index_of(*stored, "b.txt")), FileVerdict::Unknown);
  }

  void aBuildOnAReplacedSnapshotCarriesItsVerdictsAndSavesAtOnce() {
    Rig rig;
    Service& service = rig.service;
    QObject window;
    const QString root = folder("replaced", {"a.txt", "b.txt"});
    QVERIFY(registered(service, window, {free_root(root)}));
    const editor::FileTableSnapshot read = service.snapshot(root);
    QSignalSpy finished(&service, &Service::reconcileFinished);
    service.deliver_batch(root, rescan());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kScanTimeoutMs);
    const editor::FileTableSnapshot current = service.snapshot(root);
    QVERIFY(current.table != read.table);

    // Set only after the rescan has replaced the table, so the verdict can reach the current table
    // through the adoption alone.
    read.table->set_verdict(index_of(*read.table, "b.txt"), FileVerdict::Binary);
    service.adopt_build_verdicts(free_root(root), read);
    QCOMPARE(current.table->verdict(index_of(*current.table, "b.txt")), FileVerdict::Binary);
    // No timer is moved on and no save is requested here; the adoption has to queue the save by
    // itself.
    QTRY_COMPARE_WITH_TIMEOUT(service.state_of(root).saved_learned, 1u, kScanTimeoutMs);
    const auto stored = stored_table(free_root(root));
    QVERIFY(stored);
    QCOMPARE(stored->verdict(index_of(*stored, "b.txt")), FileVerdict::Binary);
  }

  void carriedVerdictsNeedAnUnchangedFileAndNoKnownVerdict() {
    const QString root = folder("carry", {"d/f1", "d/f2", "d/f3", "d/f4", "e/g1"});
    // Two scans of an unchanged tree agree on every size and time, so only the overlays below make
    // files differ.
    const auto from_table = scanned(root), to_table = scanned(root);
    QVERIFY(from_table && to_table);

    // From: its own table, with folder e hidden by an overlay that lists e again.
    for (const auto& [file, verdict] : {std::pair{"d/f1", FileVerdict::Text},
                                        {"d/f2", FileVerdict::Text},
                                        {"d/f3", FileVerdict::Binary},
                                        {"d/f4", FileVerdict::Text},
                                        {"e/g1", FileVerdict::Text}})
      from_table->set_verdict(index_of(*from_table, file), verdict);
    // The source knows e/g1 twice: Text in its hidden table folder, Binary in the overlay. The
    // overlay's g0 exists nowhere in the target and must be passed over.
    const auto from_overlay = std::make_shared<const editor::FileTableOverlay>(
        std::vector<std::uint32_t>{std::uint32_t(folder_of(*from_table, "e"))},
        std::vector<editor::OverlayDir>{{"e", {{"g0", 1, 1}, listed(*from_table, "e/g1")}}},
        std::vector<std::uint8_t>{std::uint8_t(FileVerdict::Text), std::uint8_t(FileVerdict::Binary)});

    // To: folder d hidden by an overlay that lists it with two files changed
    // and one verdict already known.
    const auto to_overlay = std::make_shared<const editor::FileTableOverlay>(
        std::vector<std::uint32_t>{std::uint32_t(folder_of(*to_table, "d"))},
        std::vector<editor::OverlayDir>{{"d",
                                         {listed(*to_table, "d/f1"), listed(*to_table, "d/f2", 1),
                                          listed(*to_table, "d/f3", 0, 1), listed(*to_table, "d/f4")}}},
        std::vector<std::uint8_t>{0, 0, 0, std::uint8_t(FileVerdict::Binary)});

    const editor::FileTableSnapshot from{from_table, from_overlay}, to{to_table, to_overlay};
    // The two are d/f1, which lands in the target's overlay, and e/g1, which lands in its table.
    // d/f2 and d/f3 differ in size or time, and d/f4 keeps the verdict it has.
    QCOMPARE(kiv_app::carry_verdicts(from, to), 2u);
    const struct {
      const char* what;
      FileVerdict got;
      FileVerdict expected;
    } results[] = {
        {"unchanged file", to_overlay->verdict(0), FileVerdict::Text},
        {"changed size", to_overlay->verdict(1), FileVerdict::Unknown},
        {"changed time", to_overlay->verdict(2), FileVerdict::Unknown},
        {"known verdict", to_overlay->verdict(3), FileVerdict::Binary},
        {"hidden folder of the target", to_table->verdict(index_of(*to_table, "d/f1")), FileVerdict::Unknown},
        {"the source's overlay wins over its hidden folder", to_table->verdict(index_of(*to_table, "e/g1")),
         FileVerdict::Binary},
    };
    for (const auto& r : results)
      QVERIFY2(r.got == r.expected, r.what);
    // The overlay was built with d/f4 already known, and that one is not counted as learned; only
    // the carried d/f1 is.
    QCOMPARE(to_overlay->verdicts_learned(), 1u);
    QCOMPARE(to_table->verdicts_learned(), 1u);

    // A second run finds both verdicts known and carries nothing. A source without a table gives
    // nothing either, even with an overlay, and an empty target takes nothing.
    QCOMPARE(kiv_app::carry_verdicts(from, to), 0u);
    QCOMPARE(kiv_app::carry_verdicts({nullptr, from_overlay}, to), 0u);
    QCOMPARE(kiv_app::carry_verdicts(from, {}), 0u);
  }
};

KIV_APP_TEST_MAIN(FileTableVerdictsTest)
#include "FileTableVerdictsTest.moc"
