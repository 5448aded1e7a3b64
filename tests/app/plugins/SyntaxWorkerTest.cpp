/*
 * Checks how SyntaxWorker runs tokenize and chain requests on a BackgroundScheduler and brings the
 * results back to the GUI thread. A test builds a Rig, enqueues requests, and spins the event loop
 * until the Probe has collected the expected number of results; plug-in counters tell what ran in
 * between. The request text steers the fixture: "hold" blocks inside the plug-in until the gate
 * opens or the callback stops it, and "until-asked" runs until the callback says stop. Before a
 * highlighter is destroyed the worker has to be drained, because its jobs use a raw pointer to it.
 */
#include "AppTest.h"
#include "Gate.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SyntaxFixture.h"
#include "app/layout/BackgroundScheduler.h"
#include "app/plugins/SyntaxHighlighter.h"
#include "app/plugins/SyntaxWorker.h"

using kiv_app::BackgroundScheduler;
using kiv_app::SyntaxHighlighter;
using kiv_app::SyntaxWorker;
using kiv_app::TaskClass;

namespace {

// An upper limit, not a delay: the QTRY macros process events and go on as soon as their condition
// holds.
constexpr int kWaitMs = 10000;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// What reached the GUI thread, and whether everything arrived there.
class Probe : public QObject {
 public:
  // Passing this as context makes Qt run the lambdas in the probe's thread, so a signal emitted on
  // a scheduler thread is queued. Nothing is recorded until the GUI thread processes events.
  explicit Probe(SyntaxWorker& worker) {
    connect(&worker, &SyntaxWorker::ready, this, [this](const SyntaxWorker::Result& result) {
      note_thread();
      results.push_back(result);
    });
    connect(&worker, &SyntaxWorker::chains_ready, this, [this](const SyntaxWorker::ChainResult& result) {
      note_thread();
      chains.push_back(result);
    });
  }

  std::vector<SyntaxWorker::Result> results;
  std::vector<SyntaxWorker::ChainResult> chains;
  bool all_on_gui_thread = true;

 private:
  // Once false, the flag stays false, so one check at the end covers all earlier deliveries.
  void note_thread() { all_on_gui_thread = all_on_gui_thread && QThread::currentThread() == qApp->thread(); }
};

// A highlighter, its worker and a scheduler of `threads` threads, declared
// so that the scheduler goes first: its destructor drains the jobs that
// still use the others.
struct Rig {
  Rig(const editor::LoadedPlugin& plugin, int threads)
      : highlighter(SyntaxHighlighter::create(plugin, "test")), scheduler(threads, nullptr) {
    // Set in the body because the scheduler is the last member to be built. Until then the worker
    // has none and would submit nothing.
    worker.scheduler = &scheduler;
  }

  // Held by pointer so that a test can destroy the highlighter before the rig and count the
  // destroy.
  std::unique_ptr<SyntaxHighlighter> highlighter;
  SyntaxWorker worker;
  Probe probe{worker};
  BackgroundScheduler scheduler;
};

SyntaxWorker::Request request(std::uint64_t generation, SyntaxHighlighter* highlighter, std::string text,
                              bool want_structure = false) {
  // The 0 after the text is the base offset and the last field the fold stamp, so generation 2
  // carries stamp 20.
  return {generation, highlighter, std::move(text), 0, {}, 0, want_structure, generation * 10};
}

SyntaxWorker::ChainRequest chain_request(std::uint64_t id, SyntaxHighlighter* highlighter,
                                         std::vector<std::uint64_t> offsets) {
  // The second field is the table version, kept apart from the id: request 6 carries version 1006.
  return {id, id + 1000, highlighter, std::move(offsets), 4, {}, 0};
}

}  // namespace

class SyntaxWorkerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(fixture_.load()); }
  void init() { fixture_.reset(); }
  void cleanup() { fixture_.reset(); }

  void resultsCarryTheRequestAndArriveOnTheGuiThread() {
    fixture_.set_spans({{0, 3, EDITOR_TOKEN_KEYWORD}, {4, 4, EDITOR_TOKEN_FUNCTION}});
    fixture_.set_nodes({{0, 0, 10, 20, -1, 0, "a"}, {0, 0, 2, 5, -1, 0, "b"}, {0, 0, 30, kMax, 0, 0, "c"}});
    fixture_.set_chains(2);
    Rig rig(fixture_.plugin(), 2);
    rig.worker.enqueue({7, rig.highlighter.get(), "fn main", 512, {}, 3, true, 99});
    // The first result has to be in before the next enqueue, which would otherwise replace or
    // cancel this request.
    QTRY_COMPARE_WITH_TIMEOUT(rig.probe.results.size(), std::size_t{1}, kWaitMs);
    rig.worker.enqueue({8, rig.highlighter.get(), "fn main", 0, {}, 3, false, 100});
    rig.worker.request_chains({5, kMax - 1, rig.highlighter.get(), {10, 40}, 4, {}, 3});
    // Two tokenize results and one chain result. The sum leaves open which kind arrives first.
    QTRY_COMPARE_WITH_TIMEOUT(rig.probe.results.size() + rig.probe.chains.size(), std::size_t{3}, kWaitMs);
    QVERIFY(rig.probe.all_on_gui_thread);

    const SyntaxWorker::Result& folded = rig.probe.results[0];
    QCOMPARE(folded.generation, std::uint64_t{7});
    QCOMPARE(folded.base_offset, std::uint64_t{512});
    // The spans stay relative to the text; the 512 travels only in base_offset.
    QCOMPARE(describe(folded.spans), QStringLiteral("0+3:2 4+3:7"));
    QVERIFY(folded.has_structure && folded.want_structure && !folded.timed_out);
    QCOMPARE(folded.fold_stamp, std::uint64_t{99});
    // Node order, lines cut to 32 bits.
    QCOMPARE(folded.folds, (std::vector<editor::FoldRange>{{10, 20}, {2, 5}, {30, 0xFFFFFFFFu}}));

    const SyntaxWorker::Result& plain = rig.probe.results[1];
    QCOMPARE(plain.generation, std::uint64_t{8});
    QVERIFY(!plain.has_structure && !plain.want_structure && plain.folds.empty());
    // One call for two requests: the second did not want structure, so the plug-in was not asked
    // for it.
    QCOMPARE(fixture_.counts().structure_calls, 1);

    const SyntaxWorker::ChainResult& chains = rig.probe.chains[0];
    QCOMPARE(chains.request_id, std::uint64_t{5});
    // A version this close to 2^64 would not survive a detour through a narrower or a signed
    // 32-bit type.
    QCOMPARE(chains.table_version, kMax - 1);
    QCOMPARE(chains.offsets, (std::vector<std::uint64_t>{10, 40}));
    QCOMPARE(describe(chains.chains), QStringLiteral("9-11 8-12 | 39-41 38-42"));
  }

  void aNullHighlighterGivesTheRequestFieldsOnly() {
    // Spans are scripted so that the empty result below cannot come from a plug-in with nothing to
    // give.
    fixture_.set_spans({{0, 1, EDITOR_TOKEN_KEYWORD}});
    Rig rig(fixture_.plugin(), 1);
    rig.worker.enqueue({3, nullptr, "text", 64, {}, 0, true, 12});
    rig.worker.request_chains({4, 2, nullptr, {1, 2}, 4, {}, 0});
    QTRY_COMPARE_WITH_TIMEOUT(rig.probe.results.size() + rig.probe.chains.size(), std::size_t{2}, kWaitMs);
    // A request without a highlighter is still answered, with its own fields copied back, so a
    // caller waiting for its generation is not left hanging.
    const SyntaxWorker::Result& result = rig.probe.results[0];
    QCOMPARE(result.generation, std::uint64_t{3});
    QCOMPARE(result.base_offset, std::uint64_t{64});
    QVERIFY(result.want_structure && !result.has_structure && !result.timed_out);
    QCOMPARE(result.fold_stamp, std::uint64_t{12});
    QVERIFY(result.spans.empty() && result.folds.empty());
    QCOMPARE(rig.probe.chains[0].offsets, (std::vector<std::uint64_t>{1, 2}));
    QVERIFY(rig.probe.chains[0].chains.empty());
    QCOMPARE(fixture_.counts().tokenize_calls, 0);
  }

  void aQueuedRequestIsReplacedByTheNext() {
    kiv_app_test::Gate gate;
    Rig rig(fixture_.plugin(), 1);
    // A failed check returns from the test early, and the rig's destructor would then wait for a
    // job stuck at the gate. The guard is declared after the rig, so it opens the gate first.
    const auto release = qScopeGuard([&] { gate.open(); });
    // Occupies the only thread, so both requests below are still queued when the second one comes
    // in.
    rig.scheduler.submit({TaskClass::Layout, {}, 0, false, 0, [&](const auto&) { gate.wait(); }});
    rig.worker.enqueue(request(1, rig.highlighter.get(), "first"));
    rig.worker.enqueue(request(2, rig.highlighter.get(), "second"));
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(rig.probe.results.size(), std::size_t{1}, kWaitMs);
    // Flushes out a late job and its queued signal; only then does a count of still one result
    // prove that the first request never ran.
    rig.worker.cancel_and_drain();
    QCoreApplication::processEvents();
    QCOMPARE(rig.probe.results.size(), std::size_t{1});
    QCOMPARE(rig.probe.results[0].generation, std::uint64_t{2});
    QCOMPARE(fixture_.counts().tokenize_calls, 1);
    // "second" has 6 bytes and "first" 5, so the length shows which text was tokenized.
    QCOMPARE(fixture_.counts().last_length, std::uint64_t{6});
  }

  void aNewRequestCancelsTheRunningOne() {
    Rig rig(fixture_.plugin(), 2);
    rig.worker.enqueue(request(1, rig.highlighter.get(), "hold", true));
    // Waits until the first job is inside the plug-in. Enqueued earlier, the second request might
    // replace it in the queue, which is a different path.
    QTRY_COMPARE_WITH_TIMEOUT(fixture_.counts().holding, 1, kWaitMs);
    rig.worker.enqueue(request(2, rig.highlighter.get(), "next", true));
    QTRY_COMPARE_WITH_TIMEOUT(rig.probe.results.size(), std::size_t{2}, kWaitMs);
    const SyntaxWorker::Result& first = rig.probe.results[0];
    QCOMPARE(first.generation, std::uint64_t{1});
    // Stopped by the cancel, not by the budget, and so without structure.
    QVERIFY(!first.timed_out && !first.has_structure);
    QCOMPARE(fixture_.counts().callback_stops, 1);
    QCOMPARE(rig.probe.results[1].generation, std::uint64_t{2});
    QVERIFY(rig.probe.results[1].has_structure);
    // Both requests wanted structure, but the cancelled one must not go on to ask for it.
    QCOMPARE(fixture_.counts().structure_calls, 1);
  }

  void aTokenizerThatIgnoresTheBudgetIsStoppedAfterIt() {
    fixture_.set_spans({{0, 5, EDITOR_TOKEN_STRING}});
    Rig rig(fixture_.plugin(), 2);
    QElapsedTimer clock;
    clock.start();
    rig.worker.enqueue(request(1, rig.highlighter.get(), "until-asked", true));
    QTRY_COMPARE_WITH_TIMEOUT(rig.probe.results.size(), std::size_t{1}, kWaitMs);
    const qint64 elapsed = clock.elapsed();
    const qint64 budget = std::chrono::milliseconds(SyntaxWorker::kTokenizeBudget).count();
    // The clock started before the enqueue, so a run stopped by the budget cannot measure less
    // than it. The 5000 ms on top leave room for a slow machine.
    QVERIFY2(elapsed >= budget && elapsed < budget + 5000, qPrintable(QString::number(elapsed)));
    const SyntaxWorker::Result& result = rig.probe.results[0];
    QVERIFY(result.timed_out && !result.has_structure);
    // What it returned after the stop is kept.
    QCOMPARE(describe(result.spans), QStringLiteral("0+5:4"));
    QCOMPARE(fixture_.counts().structure_calls, 0);
  }

  void aChainJobSurvivesATokenizeBump() {
    fixture_.set_chains(1);
    // With one thread the chain job has to queue behind the held tokenize, so it is still waiting
    // when the next enqueue cancels that one.
    Rig rig(fixture_.plugin(), 1);
    rig.worker.enqueue(request(1, rig.highlighter.get(), "hold"));
    QTRY_COMPARE_WITH_TIMEOUT(fixture_.counts().holding, 1, kWaitMs);
    rig.worker.request_chains(chain_request(6, rig.highlighter.get(), {50}));
    rig.worker.enqueue(request(2, rig.highlighter.get(), "next"));
    // Had the cancel also hit the chain request, the sum would stop at 2 and this would time out.
    QTRY_COMPARE_WITH_TIMEOUT(rig.probe.results.size() + rig.probe.chains.size(), std::size_t{3}, kWaitMs);
    QCOMPARE(rig.probe.chains[0].request_id, std::uint64_t{6});
    QCOMPARE(describe(rig.probe.chains[0].chains), QStringLiteral("49-51"));
    QCOMPARE(rig.probe.results[1].generation, std::uint64_t{2});
  }

  void aChainRequestWaitsForTheRunningTokenize() {
    fixture_.set_chains(1);
    // Four threads, so a lack of free ones cannot be the reason why the chain job waits.
    Rig rig(fixture_.plugin(), 4);
    rig.worker.enqueue(request(1, rig.highlighter.get(), "hold"));
    QTRY_COMPARE_WITH_TIMEOUT(fixture_.counts().holding, 1, kWaitMs);
    rig.worker.request_chains(chain_request(1, rig.highlighter.get(), {5}));
    // A task submitted after the chain job has run: a chain job free to
    // start would have started before it, on one of the idle threads.
    std::atomic<bool> passed{false};
    rig.scheduler.submit({TaskClass::Spare, {}, 0, false, 0, [&](const auto&) { passed = true; }});
    QTRY_VERIFY_WITH_TIMEOUT(passed.load(), kWaitMs);
    QCOMPARE(fixture_.counts().chain_calls, 0);
    // Lets the held tokenize finish by itself, without a cancel, and the chain job may follow.
    fixture_.open_gate();
    QTRY_COMPARE_WITH_TIMEOUT(rig.probe.results.size() + rig.probe.chains.size(), std::size_t{2}, kWaitMs);
    QCOMPARE(fixture_.counts().chain_calls, 1);
    // Tokenize and chain calls never overlapped in the plug-in, although threads were idle.
    QCOMPARE(fixture_.counts().max_in_flight, 1);
  }

  void withoutASchedulerNothingIsSubmitted() {
    auto highlighter = SyntaxHighlighter::create(fixture_.plugin(), "test");
    SyntaxWorker worker;
    Probe probe(worker);
    worker.enqueue(request(1, highlighter.get(), "text"));
    worker.request_chains(chain_request(1, highlighter.get(), {1}));
    worker.cancel_and_drain();
    // Would catch work sent to Qt's global pool in place of the absent scheduler.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(probe.results.empty() && probe.chains.empty());
    QCOMPARE(fixture_.counts().tokenize_calls, 0);
    QCOMPARE(fixture_.counts().chain_calls, 0);
  }

  void cancelAndDrainReturnsAfterTheRunningJob() {
    Rig rig(fixture_.plugin(), 2);
    rig.worker.enqueue(request(1, rig.highlighter.get(), "hold"));
    QTRY_COMPARE_WITH_TIMEOUT(fixture_.counts().holding, 1, kWaitMs);
    // The gate stays closed here, so the held call can only end because the drain cancels it.
    rig.worker.cancel_and_drain();
    // Compared at once, without a retry: the call has to be over by the time the drain returns.
    QCOMPARE(fixture_.counts().tokenize_returns, 1);
    QCOMPARE(fixture_.counts().holding, 0);
    rig.highlighter.reset();
    QCOMPARE(fixture_.counts().destroys, 1);
    // The job still reported, and nothing ran after the drain.
    QTRY_COMPARE_WITH_TIMEOUT(rig.probe.results.size(), std::size_t{1}, kWaitMs);
    QVERIFY(!rig.probe.results[0].timed_out);
    QCOMPARE(fixture_.counts().tokenize_calls, 1);
  }

  void requestsAndDrainsUnderLoad() {
    fixture_.set_spans({{0, 4, EDITOR_TOKEN_KEYWORD}, {5, 100, EDITOR_TOKEN_COMMENT}});
    fixture_.set_nodes({{0, 0, 0, 3, -1, 0, "a"}, {0, 0, 1, 2, 0, 0, nullptr}});
    fixture_.set_chains(3);
    {
      Rig rig(fixture_.plugin(), 4);
      for (std::uint64_t i = 1; i <= 300; ++i) {
        // 42 of the 300 requests tokenize until they are stopped, which the following enqueue
        // normally does long before the budget runs out. The last request, 300, is not one of
        // them.
        const std::string text = i % 7 == 0 ? "until-asked" : "text " + std::to_string(i);
        rig.worker.enqueue(request(i, rig.highlighter.get(), text, i % 2 == 0));
        if (i % 3 == 0) rig.worker.request_chains(chain_request(i, rig.highlighter.get(), {i, i * 2}));
        // Six drains in mid-stream also show that the worker accepts requests again after one.
        if (i % 50 == 0) rig.worker.cancel_and_drain();
        if (i % 10 == 0) QCoreApplication::processEvents();
      }
      rig.worker.cancel_and_drain();
      QCoreApplication::processEvents();
      rig.highlighter.reset();
      QCOMPARE(fixture_.counts().destroys, 1);
      // Exclusive jobs of equal keys run in submission order.
      for (std::size_t i = 1; i < rig.probe.results.size(); ++i)
        QVERIFY(rig.probe.results[i - 1].generation < rig.probe.results[i].generation);
      // The loop above passes on an empty list, so this makes sure that it compared something.
      QVERIFY(!rig.probe.results.empty());
    }
    // Read after the rig is gone: its scheduler has drained, and no job can still change the
    // counters.
    QCOMPARE(fixture_.counts().max_in_flight, 1);
    QCOMPARE(fixture_.counts().tokenize_calls, fixture_.counts().tokenize_returns);
    // No request has an empty text, so the calls all return an array, cancelled ones included, and
    // it has to be freed.
    QCOMPARE(fixture_.counts().span_frees, fixture_.counts().tokenize_calls);
    QCOMPARE(fixture_.counts().structure_frees, fixture_.counts().structure_calls);
  }

 private:
  SyntaxFixture fixture_;
};

KIV_APP_TEST_MAIN(SyntaxWorkerTest)
#include "SyntaxWorkerTest.moc"
