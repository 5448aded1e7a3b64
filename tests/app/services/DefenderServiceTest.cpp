/*
 * Checks how DefenderService turns folder requests into scanner runs, stored exclusions and
 * signals, with a fake scanner in place of the real one in all but one test. A test builds the
 * service over a shared FakeHelper, calls exclude, then spins the event loop until the finished or
 * cancelled signal shows up in a spy. The fake runs on a pool thread, so its records sit behind a
 * mutex, and a Gate can hold a run open while the test looks at the service. Exclusions persist
 * through QSettings, which is shared by the tests and cleared before each one.
 */
#include "AppTest.h"

#include "Gate.h"
#include "app/services/DefenderService.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace defender = kiv_app::defender;
using defender::DefenderService;
using defender::HelperResult;

namespace {

// A scanner that answers as the test says and records what it was asked.
class FakeHelper : public defender::Helper {
 public:
  explicit FakeHelper(defender::RunningMode mode = defender::Normal) : mode_(mode) {}

  // Called on the pool thread with the native paths; set before any request.
  std::function<HelperResult(const QStringList&)> answer = [](const QStringList&) {
    // A test that sets no answer gets a failed run with no lines, so nothing can count as added by
    // accident.
    return HelperResult{HelperResult::kFailed, {}};
  };
  // Not owned: the gate must outlive every run that may wait on it.
  kiv_app_test::Gate* hold = nullptr;  // when set, every run waits for it to open

  // Records the call before waiting, so a test that sees runs() grow knows the call has started
  // and is held.
  HelperResult run(const QStringList& native_paths) override {
    {
      std::lock_guard lock(mutex_);
      runs_.append(native_paths);
      // Counts this call in before comparing, so two overlapping calls would leave a maximum of 2
      // even after both have ended.
      max_active_ = std::max(max_active_, ++active_);
    }
    // The lock is released by now. Waiting with it held would block runs() on the test thread,
    // which has to get through before it opens the gate.
    if (hold)
      hold->wait();
    const HelperResult result = answer(native_paths);
    std::lock_guard lock(mutex_);
    --active_;
    return result;
  }
  defender::RunningMode running_mode() override { return mode_; }

  QList<QStringList> runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }
  int max_active() {
    std::lock_guard lock(mutex_);
    return max_active_;
  }

 private:
  // Constant after construction, so running_mode() reads it without the lock.
  const defender::RunningMode mode_;
  // Guards the run list and both counters, which the pool thread writes and the test thread reads.
  std::mutex mutex_;
  QList<QStringList> runs_;
  int active_ = 0;
  int max_active_ = 0;
};

HelperResult ok(const QStringList& lines) { return {HelperResult::kOk, lines}; }

// Reads the settings afresh, to check what was persisted and not what the service remembers.
QStringList stored_exclusions() { return QSettings().value(defender::kExclusionsKey).toStringList(); }

// finished(request, added, failed) as one comparable list.
QVariantList answer_of(int request, const QStringList& added, const QStringList& failed) {
  // Has the shape in which QSignalSpy keeps an emission's arguments, so the two compare directly.
  return {request, added, failed};
}

}  // namespace

class DefenderServiceTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before every test function, so no test starts with exclusions stored by an
  // earlier one.
  void init() { QSettings().remove(defender::kExclusionsKey); }

  void modeArrivesAfterConstruction_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("offers");
    QTest::newRow("normal") << int(defender::Normal) << true;
    QTest::newRow("passive") << int(defender::Passive) << false;
  }
  void modeArrivesAfterConstruction() {
    QFETCH(int, mode);
    QFETCH(bool, offers);
    DefenderService service(std::make_shared<FakeHelper>(defender::RunningMode(mode)));
    // The mode is delivered through the event loop, so it is still unreported here even though the
    // fake answers at once. Until it arrives the service offers.
    QCOMPARE(service.mode(), defender::Unreported);
    QVERIFY(service.should_offer({"C:/Work"}));
    QTRY_COMPARE(int(service.mode()), mode);
    QCOMPARE(service.should_offer({"C:/Work"}), offers);
  }

  void offersOnlyUncoveredFolders() {
    QSettings().setValue(defender::kExclusionsKey, QStringList{R"(C:\Src)"});
    DefenderService service(std::make_shared<FakeHelper>());
    QCOMPARE(service.exclusions(), QStringList{R"(C:\Src)"});
    QCOMPARE(service.home(), QDir::homePath());
    // Matching ignores case and slash direction and takes in subfolders: C:\Src covers both
    // c:/src/a and C:/SRC. In the next check a single uncovered folder, C:/Other, is enough for an
    // offer.
    QVERIFY(!service.should_offer({"c:/src/a", "C:/SRC"}));
    QVERIFY(service.should_offer({"c:/src/a", "C:/Other"}));
  }

  void coveredFoldersFinishWithoutTheBackend() {
    QSettings().setValue(defender::kExclusionsKey, QStringList{R"(C:\Src)"});
    auto helper = std::make_shared<FakeHelper>();
    DefenderService service(helper);
    QSignalSpy finished(&service, &DefenderService::finished);
    const int request = service.exclude({"c:/src/a", R"(C:\SRC)"});
    QCOMPARE(finished.count(), 0);  // answers come later, never inside exclude
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0), answer_of(request, {}, {}));
    QVERIFY(helper->runs().isEmpty());
  }

  void foldersTheScannerCannotTakeFail() {
    auto helper = std::make_shared<FakeHelper>();
    helper->answer = [](const QStringList& native) { return ok(native); };
    DefenderService service(helper);
    QSignalSpy finished(&service, &DefenderService::finished);
    // One request mixes both kinds. The scanner gets native paths: C:/Work/ loses its trailing
    // slash, while e:/ keeps it as a drive root. D: has no root and fails like the relative and
    // POSIX paths. The signal reports folders as the caller spelled them.
    const int request = service.exclude({"/home/me/src", "C:/Work/", "relative", "D:", R"(\\server\share)", "e:/"});
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(helper->runs(), (QList<QStringList>{{R"(C:\Work)", R"(\\server\share)", R"(e:\)"}}));
    QCOMPARE(finished.at(0), answer_of(request, {"C:/Work/", R"(\\server\share)", "e:/"},
                                       {"/home/me/src", "relative", "D:"}));
  }

  // The scanner's list after the run is the whole truth: what it covers
  // counts as added, the rest failed.
  void answerOfTheBackend_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("failed");
    // The list names A but not B, so an ok run adds A and fails B, although both were asked for.
    const QStringList lines{R"(C:\Old)", R"(C:\Work\A)"};
    QTest::newRow("ok") << HelperResult::kOk << lines << QStringList{"C:/Work/A"} << QStringList{"C:/Work/B"};
    QTest::newRow("failed") << HelperResult::kFailed << QStringList{} << QStringList{}
                            << QStringList{"C:/Work/A", "C:/Work/B"};
    QTest::newRow("cancelled") << HelperResult::kCancelled << QStringList{} << QStringList{} << QStringList{};
  }
  void answerOfTheBackend() {
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, added);
    QFETCH(QStringList, failed);
    QSettings().setValue(defender::kExclusionsKey, QStringList{R"(C:\Old)"});
    auto helper = std::make_shared<FakeHelper>();
    helper->answer = [=](const QStringList&) { return HelperResult{status, lines}; };
    DefenderService service(helper);
    QSignalSpy finished(&service, &DefenderService::finished);
    QSignalSpy cancelled(&service, &DefenderService::cancelled);
    QSignalSpy changed(&service, &DefenderService::exclusionsChanged);

    const int request = service.exclude({"C:/Work/A", "C:/Work/B"});
    // Waits for whichever signal comes, since a cancelled run emits cancelled in place of
    // finished.
    QTRY_COMPARE(finished.count() + cancelled.count(), 1);
    const bool stored = status == HelperResult::kOk;
    QCOMPARE(changed.count(), stored ? 1 : 0);
    // An ok run replaces the whole list with the scanner's lines; any other outcome leaves the old
    // list standing.
    QCOMPARE(service.exclusions(), stored ? lines : QStringList{R"(C:\Old)"});
    QCOMPARE(stored_exclusions(), service.exclusions());
    if (status == HelperResult::kCancelled) {
      QCOMPARE(cancelled.at(0), QVariantList{request});
      QCOMPARE(finished.count(), 0);
    } else {
      QCOMPARE(finished.at(0), answer_of(request, added, failed));
    }
  }

  void requestsAreNumberedAndRunOneAtATimeInOrder() {
    kiv_app_test::Gate gate;
    auto helper = std::make_shared<FakeHelper>();
    helper->hold = &gate;
    DefenderService service(helper);
    QSignalSpy finished(&service, &DefenderService::finished);
    QList<int> requests{service.exclude({"C:/one"})};
    // The first run must be inside the held scanner before the others are queued behind it.
    QTRY_COMPARE(helper->runs().size(), 1);
    requests << service.exclude({"/not-windows"}) << service.exclude({"C:/two"}) << service.exclude({"C:/three"});
    QCOMPARE(requests, (QList<int>{requests[0], requests[0] + 1, requests[0] + 2, requests[0] + 3}));
    gate.open();
    QTRY_COMPARE(finished.count(), 4);

    QCOMPARE(helper->runs(), (QList<QStringList>{{R"(C:\one)"}, {R"(C:\two)"}, {R"(C:\three)"}}));
    QCOMPARE(helper->max_active(), 1);
    QList<int> answered;
    for (const QVariantList& arguments : finished)
      answered.append(arguments.at(0).toInt());
    // The second request has no folder the scanner can take, so it needs no run and is answered
    // ahead of the held first one.
    QCOMPARE(answered, (QList<int>{requests[1], requests[0], requests[2], requests[3]}));
  }

  void systemServiceHasNoScannerHere() {
    DefenderService& service = DefenderService::instance();
    QTRY_COMPARE(service.mode(), defender::Passive);
    QVERIFY(!service.should_offer({"/home/me/src"}));
    QSignalSpy finished(&service, &DefenderService::finished);
    const int posix = service.exclude({"/home/me/src", "/srv"});
    const int windows = service.exclude({"C:/Work"});
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.at(0), answer_of(posix, {}, {"/home/me/src", "/srv"}));
    QCOMPARE(finished.at(1), answer_of(windows, {}, {"C:/Work"}));
  }

  void destroyingDuringABlockedCallWaitsAtMostTheLimit() {
    kiv_app_test::Gate gate;
    auto helper = std::make_shared<FakeHelper>();
    helper->hold = &gate;
    const std::weak_ptr<FakeHelper> watched = helper;
    // Moves the test's share away, so the weak pointer tells when the service and its task have
    // both let go.
    auto service = std::make_unique<DefenderService>(std::move(helper));
    service->exclude({"C:/Work"});
    QTRY_COMPARE(watched.lock()->runs().size(), 1);

    QElapsedTimer timer;
    timer.start();
    service.reset();
    QVERIFY2(timer.elapsed() < (DefenderService::kShutdownWait + std::chrono::seconds(3)).count(),
             qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!watched.expired());  // the blocked call still holds its share
    // Lets the abandoned call return. The wait for expiry below also keeps the gate alive until
    // that call is done with it.
    gate.open();
    QTRY_VERIFY(watched.expired());
  }

  // Last: it runs the application's event loop to its end.
  void quitDuringABlockedCallReturnsAndDropsTheLateResult() {
    kiv_app_test::Gate gate;
    auto helper = std::make_shared<FakeHelper>();
    helper->hold = &gate;
    // An ok answer covering the folder would emit both signals if it were delivered, so the zero
    // counts at the end mean something.
    helper->answer = [](const QStringList& native) { return ok(native); };
    const std::weak_ptr<FakeHelper> watched = helper;
    DefenderService service(helper);
    QSignalSpy finished(&service, &DefenderService::finished);
    QSignalSpy changed(&service, &DefenderService::exclusionsChanged);
    service.exclude({"C:/Work"});
    service.exclude({"C:/Queued"});
    QTRY_COMPARE(helper->runs().size(), 1);

    QElapsedTimer timer;
    timer.start();
    // Fires once exec() is running; a quit before that would have no effect.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const qint64 waited = timer.elapsed();
    // The wait for the blocked call happens before exec() returns; 100 ms allows for timer
    // inaccuracy.
    QVERIFY2(waited >= DefenderService::kShutdownWait.count() - 100, qPrintable(QString::number(waited)));
    QVERIFY2(waited < (DefenderService::kShutdownWait + std::chrono::seconds(3)).count(),
             qPrintable(QString::number(waited)));

    timer.restart();
    service.shutdown();  // as the destructor does: an abandoned call is not waited for again
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));

    // The two shares left afterwards are the test's own and the service's.
    gate.open();
    // The task lets go of its share once it has run and posted (or not).
    QTRY_COMPARE(watched.use_count(), 2);
    // Delivers anything already posted to this thread, so the zero counts show a dropped result
    // and not one still pending.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(helper->runs().size(), 1);  // the queued request never started
  }
};

KIV_APP_TEST_MAIN(DefenderServiceTest)
#include "DefenderServiceTest.moc"
