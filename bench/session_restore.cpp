// Restoring a session of many tabs in a shown main window.
//
// Input: 50 tabs recorded as the global session with the 3 MB file active:
// 45 files of log lines and 5 tabs with recovery records, 4 of them edited
// files and one an untitled text. The 49 files run from 10 KB to 3 MB, their
// sizes rising evenly on a log scale, and alternate small and large in the
// strip. In smoke mode 4 files of 10 KB to 20 KB, 2 of them edited, and the
// untitled tab. Before each iteration the session record and fresh recovery
// files are written.
//   BM_RestoreSession   the restore as the start queues it (a 0 ms timer
//                       runs restore_session_tabs) until
//                       sessionRestoreFinished; the iteration's time.
//                       longest_stall_ms: the longest stall of the event
//                       loop, as the lateness of a repeating 0 ms timer; goal
//                       16 ms, one frame. tab_painted_ms: the time until the
//                       planned active tab has painted; goal under 300 ms.
//                       tab_opened_ms: when that tab joined the strip.
//   BM_OpenLargestFile  the yardstick: open_path of the 3 MB file (20 KB in
//                       smoke mode) in a shown window, until its tab has
//                       painted, with the same counters.
// Each counter is the worst of the iterations. By hand, run it with
// QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "FirstPaint.h"
#include "LoopStalls.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/session/RecoveryStore.h"
#include "app/session/SessionRecord.h"
#include "app/shell/MainWindow.h"
#include "app/shell/StartUp.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/view/TextView.h"
#include "editor/encoding/TextEncoding.h"
#include "editor/recovery/RecoveryRecord.h"

namespace {

using kiv_bench::FirstPaint;
using kiv_bench::LoopStalls;
using kiv_bench::smoke_mode;

constexpr std::uint64_t kSmallestFile = 10'000;
constexpr std::uint64_t kLargestFile = 3'000'000;
constexpr std::uint64_t kLargestSmokeFile = 20'000;
constexpr int kFileCount = 49;
constexpr int kSmokeFileCount = 4;
// Every this many files, one is edited and has a recovery record.
constexpr int kEditedEvery = 12;
constexpr int kSmokeEditedEvery = 2;
constexpr std::string_view kEdit = "an unsaved line\n";
// A restore, a frame or a fingerprint that has not come by then fails the run.
constexpr int kWaitMs = 60'000;

// The recorded session, made once: its files, the records of the recovery
// tabs and the state that names them.
struct Fixture {
  kiv_bench::BenchFolder folder{"session-restore"};
  QString largest;  // the active tab's file
  struct RecoveryTab {
    int strip_index;
    editor::recovery::Record record;
  };
  std::vector<RecoveryTab> recovery_tabs;
  kiv_app::session::SessionState state;  // without recovery ids
};

bool capture(kiv_app::EditorWidget& tab, editor::recovery::Record& record) {
  tab.document()->insert(0, kEdit, 0);
  tab.wait_for_recovery_base(kWaitMs);
  const kiv_app::RecoveryCapture captured = tab.capture_recovery();
  if (captured.status != kiv_app::RecoveryCapture::Status::Ready) return false;
  record = captured.record;
  return true;
}

std::unique_ptr<Fixture> make_fixture() {
  auto fixture = std::make_unique<Fixture>();
  const int count = smoke_mode() ? kSmokeFileCount : kFileCount;
  const int edited_every = smoke_mode() ? kSmokeEditedEvery : kEditedEvery;
  const double largest = static_cast<double>(smoke_mode() ? kLargestSmokeFile : kLargestFile);
  const double step = std::pow(largest / static_cast<double>(kSmallestFile), 1.0 / (count - 1));
  std::vector<QString> files;  // smallest first
  for (int i = 0; i < count; ++i) {
    const auto size = static_cast<std::uint64_t>(std::llround(static_cast<double>(kSmallestFile) * std::pow(step, i)));
    const std::filesystem::path path = fixture->folder.dir / ("file-" + std::to_string(i) + ".log");
    kiv_bench::write_log_lines(path.string(), size);
    kiv_bench::warm_page_cache(path);
    files.push_back(kiv_app::to_qstring(path));
  }
  fixture->largest = files.back();

  kiv_app::session::SessionState& state = fixture->state;
  for (int i = 0; i < count; ++i) {
    kiv_app::session::TabRecord tab;
    tab.path = files[static_cast<size_t>(i % 2 == 0 ? i / 2 : count - 1 - i / 2)];
    if (tab.path == fixture->largest) state.activeIndex = i;
    state.tabs.append(tab);
  }
  for (int i = 0; i < count; ++i) {
    if (i % edited_every != edited_every - 1) continue;
    kiv_app::EditorWidget tab(kiv_app::MainWindow::plugin_manager(), nullptr);
    Fixture::RecoveryTab edited{i, {}};
    if (!tab.load_file(kiv_app::to_fs_path(state.tabs[i].path)) || !capture(tab, edited.record)) return nullptr;
    fixture->recovery_tabs.push_back(edited);
  }
  kiv_app::EditorWidget untitled(kiv_app::MainWindow::plugin_manager(), nullptr);
  untitled.start_new_document(editor::encoding::TextEncoding::Utf8);
  Fixture::RecoveryTab text{static_cast<int>(state.tabs.size()), {}};
  if (!capture(untitled, text.record)) return nullptr;
  fixture->recovery_tabs.push_back(text);
  state.tabs.append(kiv_app::session::TabRecord());
  return fixture;
}

const Fixture* fixture() {
  static const std::unique_ptr<Fixture> made = [] {
    kiv_app::prepare_application();
    return make_fixture();
  }();
  return made.get();
}

// Stores the session and writes each recovery record under a fresh id; the
// recovery files of earlier iterations go first, so that none of them comes
// back as an orphan.
bool record_session(const Fixture& fixture) {
  QDir(kiv_app::recovery_store::app_dir()).removeRecursively();
  const QString folder = kiv_app::recovery_store::writable_dir_for(QString());
  kiv_app::session::SessionState state = fixture.state;
  for (const Fixture::RecoveryTab& tab : fixture.recovery_tabs) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    state.tabs[tab.strip_index].recovery = id;
    if (!editor::recovery::write(kiv_app::to_fs_path(kiv_app::recovery_store::file_for(folder, id)), tab.record))
      return false;
  }
  return kiv_app::session::save(state);
}

// Notes when the first text tab on `path` is inserted into `window`'s strip
// and when its view first paints.
class PaintOf : public QObject {
 public:
  PaintOf(kiv_app::MainWindow& window, const QString& path, const LoopStalls& clock) : clock_(clock) {
    auto* strip = window.findChild<kiv_app::EditorTabWidget*>();
    connect(strip, &kiv_app::EditorTabWidget::tabsChanged, this, [this, strip, path] {
      if (watched_) return;
      for (int i = 0; i < strip->count(); ++i) {
        auto* tab = qobject_cast<kiv_app::EditorWidget*>(strip->widget(i));
        if (tab == nullptr || tab->path_empty() || kiv_app::to_qstring(tab->current_path()) != path) continue;
        tab->view()->viewport()->installEventFilter(this);
        watched_ = true;
        opened_ms = clock_.elapsed_ms();
      }
    });
  }
  double opened_ms = -1;   // -1 until the tab is in the strip
  double painted_ms = -1;  // -1 until painted

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && painted_ms < 0) painted_ms = clock_.elapsed_ms();
    return false;
  }

 private:
  const LoopStalls& clock_;
  bool watched_ = false;
};

// A shown window that has painted its first frame.
std::unique_ptr<kiv_app::MainWindow> shown_window() {
  auto window = std::make_unique<kiv_app::MainWindow>(nullptr, kiv_app::MainWindow::Folders::Empty);
  const FirstPaint paint(window.get());
  window->show();
  QElapsedTimer waited;
  waited.start();
  while (!paint.painted && waited.elapsed() < kWaitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return paint.painted ? std::move(window) : nullptr;
}

struct Worst {
  double stall_ms = 0;
  double opened_ms = 0;
  double painted_ms = 0;

  void add(double stall, const PaintOf& tab) {
    stall_ms = std::max(stall_ms, stall);
    opened_ms = std::max(opened_ms, tab.opened_ms);
    painted_ms = std::max(painted_ms, tab.painted_ms);
  }
  void report(benchmark::State& state) const {
    state.counters["longest_stall_ms"] = stall_ms;
    state.counters["tab_opened_ms"] = opened_ms;
    state.counters["tab_painted_ms"] = painted_ms;
  }
};

void BM_RestoreSession(benchmark::State& state) {
  const Fixture* input = fixture();
  if (input == nullptr) {
    state.SkipWithError("the recovery records could not be made");
    return;
  }
  Worst worst;
  for (auto _ : state) {
    if (!record_session(*input)) {
      state.SkipWithError("the session could not be recorded");
      return;
    }
    std::unique_ptr<kiv_app::MainWindow> window = shown_window();
    if (!window) {
      state.SkipWithError("the window showed no frame");
      return;
    }
    LoopStalls loop;
    PaintOf active(*window, input->largest, loop);
    QEventLoop restore;
    QObject::connect(window.get(), &kiv_app::MainWindow::sessionRestoreFinished, &restore, &QEventLoop::quit);
    QTimer::singleShot(kWaitMs, &restore, &QEventLoop::quit);
    loop.start();
    QTimer::singleShot(0, window.get(), &kiv_app::MainWindow::restore_session_tabs);
    restore.exec();
    const double restored_ms = loop.elapsed_ms();
    // The planned active tab is current at the end and paints by then.
    while (active.painted_ms < 0 && loop.elapsed_ms() < kWaitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double stall_ms = loop.longest_ms();
    const int tabs = window->findChild<kiv_app::EditorTabWidget*>()->count();
    if (tabs != input->state.tabs.size() || active.painted_ms < 0) {
      state.SkipWithError(("restored " + std::to_string(tabs) + " tabs of " + std::to_string(input->state.tabs.size()) +
                           (active.painted_ms < 0 ? ", the active one never painted" : ""))
                              .c_str());
      return;
    }
    state.SetIterationTime(restored_ms / 1e3);
    worst.add(stall_ms, active);
  }
  worst.report(state);
  state.counters["tabs"] = static_cast<double>(input->state.tabs.size());
}

void BM_OpenLargestFile(benchmark::State& state) {
  const Fixture* input = fixture();
  if (input == nullptr) {
    state.SkipWithError("the recovery records could not be made");
    return;
  }
  std::unique_ptr<kiv_app::MainWindow> window = shown_window();
  if (!window) {
    state.SkipWithError("the window showed no frame");
    return;
  }
  Worst worst;
  for (auto _ : state) {
    LoopStalls loop;
    PaintOf opened(*window, input->largest, loop);
    loop.start();
    QTimer::singleShot(0, window.get(), [&] { window->open_path(input->largest); });
    while (opened.painted_ms < 0 && loop.elapsed_ms() < kWaitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double stall_ms = loop.longest_ms();
    if (opened.painted_ms < 0) {
      state.SkipWithError("the opened tab never painted");
      return;
    }
    state.SetIterationTime(opened.painted_ms / 1e3);
    worst.add(stall_ms, opened);
    delete window->current_editor();
  }
  worst.report(state);
}

BENCHMARK(BM_RestoreSession)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenLargestFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

KIV_APP_BENCH_MAIN(QApplication)
