// The program kiv from outside, beside the bare cost of starting it
// (kiv --version: process, libraries, application object, exit) in the
// same run:
//   BM_SecondStartHandOff      a second start handing one path over, from its
//                              launch until the running instance (this
//                              process) has the path: the protocol's share;
//   BM_SecondStartToShownTab   the same into a shown main window of this
//                              process, until the new tab on a small file has
//                              painted (goal: under 100 ms);
//   BM_FirstStartToFirstFrame  a first start without files, from its launch
//                              until its window's first frame: the shell's
//                              share;
//   BM_FirstStartWithLargeFile a first start with one large file, until its
//                              tab's first frame (goal: under 500 ms). The
//                              file is KIV_BENCH_HUGE_LOG or generated log lines
//                              (2 GiB; 6 MiB in smoke mode).
// The first starts are this program started again with kFirstStartChild:
// it runs start-up's own steps in the order of app/main.cpp (the program's
// looks and settings, the failed hand-off, listening, the window with the
// plug-ins, the file).
// Run from the build's bin folder (it starts bin/kiv). By hand, run it with
// QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include "AppBenchMain.h"
#include "BenchSupport.h"
#include "FirstPaint.h"

#include "app/editor/EditorWidget.h"
#include "app/view/TextView.h"

#include "app/shell/EditorApplication.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PluginStart.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StartUp.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

constexpr int kWaitLimitMs = 30000;
constexpr std::uint64_t kLargeFileSize = 2ull << 30;
constexpr std::uint64_t kSmokeFileSize = 6ull << 20;
// The argument that makes this program a first start; the next one is the
// steady clock's time of its launch, in nanoseconds, then the file to open,
// if any.
constexpr char kFirstStartChild[] = "--first-start-child";

qint64 steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QString program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/kiv"); }

void BM_ProgramVersion(benchmark::State& state) {
  for (auto _ : state) {
    QProcess kiv;
    kiv.start(program(), {QStringLiteral("--version")});
    if (!kiv.waitForFinished(kWaitLimitMs) || kiv.exitCode() != 0) {
      state.SkipWithError("kiv --version failed");
      return;
    }
  }
}
BENCHMARK(BM_ProgramVersion)->Unit(benchmark::kMillisecond);

void BM_SecondStartHandOff(benchmark::State& state) {
  kiv_app::SingleInstance running(kiv_app::single_instance_name());
  if (!running.startPrimary()) {
    state.SkipWithError("could not listen as the running instance");
    return;
  }
  const QString path = QStringLiteral("/work/handed-over.txt");
  for (auto _ : state) {
    QEventLoop loop;
    bool received = false;
    QObject::connect(&running, &kiv_app::SingleInstance::pathsReceived, &loop,
                     [&](const QList<QString>& paths) {
                       received = paths == QList<QString>{path};
                       loop.quit();
                     });
    QTimer::singleShot(kWaitLimitMs, &loop, &QEventLoop::quit);
    QElapsedTimer elapsed;
    elapsed.start();
    QProcess second;
    second.start(program(), {path});
    loop.exec();
    state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) * 1e-9);
    // The loop may have seen the process end already.
    const bool finished =
        second.state() == QProcess::NotRunning || second.waitForFinished(kWaitLimitMs);
    if (!received || !finished || second.exitCode() != 0) {
      state.SkipWithError("the second start did not hand its path over");
      return;
    }
  }
}
BENCHMARK(BM_SecondStartHandOff)->UseManualTime()->Unit(benchmark::kMillisecond);

kiv_bench::LogLinesFile& large_file() {
  static kiv_bench::LogLinesFile file("kiv", kLargeFileSize, kSmokeFileSize);
  return file;
}

// Starts this program as a first start with `files` and records the time it
// reports as the iteration's.
void time_first_start(benchmark::State& state, const QStringList& files) {
  // A user of its own, so the socket is not that of a running instance.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("USER"), QStringLiteral("first-start"));
  environment.remove(QStringLiteral("USERNAME"));
  for (auto _ : state) {
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QCoreApplication::applicationFilePath(),
                QStringList{QLatin1String(kFirstStartChild), QString::number(steady_now_ns())} +
                    files);
    bool ok = false;
    const qint64 elapsed_ns =
        first.waitForFinished(kWaitLimitMs) && first.exitCode() == 0
            ? first.readAllStandardOutput().trimmed().toLongLong(&ok)
            : 0;
    if (!ok) {
      state.SkipWithError("the first start showed no frame");
      return;
    }
    state.SetIterationTime(static_cast<double>(elapsed_ns) * 1e-9);
  }
}

void BM_FirstStartToFirstFrame(benchmark::State& state) { time_first_start(state, {}); }
BENCHMARK(BM_FirstStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstStartWithLargeFile(benchmark::State& state) {
  time_first_start(state, {QString::fromStdString(large_file().path())});
  state.counters["file_MiB"] = static_cast<double>(large_file().size()) / (1 << 20);
}
BENCHMARK(BM_FirstStartWithLargeFile)->UseManualTime()->Unit(benchmark::kMillisecond);

// Notes the first paint of the view of the window's current tab once that
// tab shows `path`.
class TabFirstPaint : public QObject {
 public:
  TabFirstPaint(const kiv_app::MainWindow& window, std::filesystem::path path)
      : window_(window), path_(std::move(path)) {
    qApp->installEventFilter(this);
  }
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || painted) return false;
    const kiv_app::EditorWidget* editor = window_.current_editor();
    painted = editor && editor->current_path() == path_ &&
              watched == editor->view()->viewport();
    return false;
  }

 private:
  const kiv_app::MainWindow& window_;
  const std::filesystem::path path_;
};

void BM_SecondStartToShownTab(benchmark::State& state) {
  static kiv_bench::BenchFolder folder("kiv-handoff");
  kiv_app::SingleInstance running(kiv_app::single_instance_name());
  if (!running.startPrimary()) {
    state.SkipWithError("could not listen as the running instance");
    return;
  }
  kiv_app::MainWindow window;
  QObject::connect(&running, &kiv_app::SingleInstance::pathsReceived, &window,
                   &kiv_app::MainWindow::handle_external_open);
  window.show();
  int serial = 0;
  for (auto _ : state) {
    const std::filesystem::path path = folder.dir / ("handed-over-" + std::to_string(++serial) + ".txt");
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write("A line handed over.\n") < 0) {
      state.SkipWithError("could not write the file");
      return;
    }
    file.close();
    const TabFirstPaint paint(window, path);
    QElapsedTimer elapsed;
    elapsed.start();
    QProcess second;
    second.start(program(), {file.fileName()});
    while (!paint.painted && elapsed.elapsed() < kWaitLimitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) * 1e-9);
    const bool finished =
        second.state() == QProcess::NotRunning || second.waitForFinished(kWaitLimitMs);
    if (!paint.painted || !finished || second.exitCode() != 0) {
      state.SkipWithError("the new tab did not show");
      return;
    }
  }
}
BENCHMARK(BM_SecondStartToShownTab)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first start: prints the nanoseconds from `launched` until the first
// frame (of the tab on `file` when one is given) and exits 0; exits 1 when
// no frame came.
int run_first_start(int argc, char** argv, qint64 launched, const char* file) {
  kiv_app::EditorApplication app(argc, argv);
  kiv_app::prepare_application();
  kiv_app::SingleInstance instance(kiv_app::single_instance_name());
  if (instance.sendToRunning({})) return 1;
  instance.startPrimary();
  kiv_app::MainWindow window;
  kiv_app::load_plugins_at_start(window);
  window.show();
  QWidget* painted_widget = &window;
  if (file) {
    window.open_path(QString::fromLocal8Bit(file));
    kiv_app::EditorWidget* editor = window.current_editor();
    if (!editor) return 1;
    painted_widget = editor->view()->viewport();
  }
  const kiv_bench::FirstPaint paint(painted_widget);
  QElapsedTimer waited;
  waited.start();
  while (!paint.painted && waited.elapsed() < kWaitLimitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (!paint.painted) return 1;
  std::printf("%lld\n", static_cast<long long>(steady_now_ns() - launched));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], kFirstStartChild) == 0)
    return run_first_start(argc, argv, std::strtoll(argv[2], nullptr, 10),
                           argc == 4 ? argv[3] : nullptr);
  return kiv_bench::run_app_benchmarks<QApplication>(argc, argv, [] {});
}
