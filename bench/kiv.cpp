// The program kiv from outside, each beside the bare cost of starting it
// (kiv --version: process, libraries, application object, exit) in the
// same run:
// - a second start handing one path to a running instance, from its launch
//   until the running instance has the path (this process plays the
//   running instance);
// - a first start, from its launch until its main window has painted its
//   first frame. This program plays that start itself (started again with
//   kFirstStartChild), running start-up's own steps in the order of
//   app/main.cpp: the program's looks and settings, the failed hand-off to
//   a running instance, listening, the window.
// Run from the build's bin folder (it starts bin/kiv). By hand, run it with
// QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include "AppTestEnvironment.h"
#include "FirstPaint.h"

#include "app/shell/EditorApplication.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StartUp.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

constexpr int kWaitLimitMs = 30000;
// The argument that makes this program a first start; the next one is the
// steady clock's time of its launch, in nanoseconds.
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

void BM_FirstStartToFirstFrame(benchmark::State& state) {
  // A user of its own, so the socket is not that of a running instance.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("USER"), QStringLiteral("first-start"));
  environment.remove(QStringLiteral("USERNAME"));
  for (auto _ : state) {
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(kFirstStartChild), QString::number(steady_now_ns())});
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
BENCHMARK(BM_FirstStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first start: prints the nanoseconds from `launched` until the window's
// first frame and exits 0; exits 1 when no frame came.
int run_first_start(int argc, char** argv, qint64 launched) {
  kiv_app::EditorApplication app(argc, argv);
  kiv_app::prepare_application();
  kiv_app::SingleInstance instance(kiv_app::single_instance_name());
  if (instance.sendToRunning({})) return 1;
  instance.startPrimary();
  kiv_app::MainWindow window;
  const kiv_bench::FirstPaint paint(&window);
  window.show();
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
  if (argc == 3 && std::strcmp(argv[1], kFirstStartChild) == 0)
    return run_first_start(argc, argv, std::strtoll(argv[2], nullptr, 10));
  kiv_app_test::isolate_environment();
  QCoreApplication app(argc, argv);
  kiv_app_test::name_application();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
