// The program kiv from outside, each beside the bare cost of starting it
// (kiv --version: process, libraries, application object, exit) in the
// same run:
// - a second start handing one path to a running instance, from its launch
//   until the running instance has the path (this process plays the
//   running instance);
// - a first start, from its launch until its single-instance server
//   answers, the step just before the main window is built.
// Run from the build's bin folder (it starts bin/kiv).
#include "AppBenchMain.h"
#include "BenchSupport.h"

#include "app/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kWaitLimitMs = 30000;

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
    if (!received || !second.waitForFinished(kWaitLimitMs) || second.exitCode() != 0) {
      state.SkipWithError("the second start did not hand its path over");
      return;
    }
  }
}
BENCHMARK(BM_SecondStartHandOff)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstStartUntilListening(benchmark::State& state) {
  // A user of its own, so the socket is not this process's.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("USER"), QStringLiteral("first-start"));
  environment.remove(QStringLiteral("USERNAME"));
  const QString socket = kiv_app::SingleInstance(kiv_app::single_instance_name_for(
                                                     QStringLiteral("first-start")))
                             .socket_path();
  for (auto _ : state) {
    QElapsedTimer elapsed;
    elapsed.start();
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program(), QStringList{});
    bool answered = false;
    while (!answered && elapsed.elapsed() < kWaitLimitMs) {
      QLocalSocket probe;
      probe.connectToServer(socket);
      answered = probe.waitForConnected(kiv_app::SingleInstance::kConnectTimeoutMs);
      if (!answered) QThread::usleep(200);
    }
    state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) * 1e-9);
    first.kill();
    first.waitForFinished(kWaitLimitMs);
    if (!answered) {
      state.SkipWithError("the first start never listened");
      return;
    }
  }
}
BENCHMARK(BM_FirstStartUntilListening)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

KIV_APP_BENCH_MAIN(QCoreApplication)
