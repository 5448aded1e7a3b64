// The main function of a benchmark of the application: a private temporary
// home and the program's names, like the application's tests, then an
// application object of the given class (QCoreApplication for work without
// fonts, QGuiApplication for text), then Google Benchmark. The second form
// calls `cleanup()` after the benchmarks, while the application object still
// exists (widgets kept between benchmarks must go before it). And the wait
// on the event loop such benchmarks share.
//
//   KIV_APP_BENCH_MAIN(QGuiApplication)
//   KIV_APP_BENCH_MAIN_THEN(QApplication, [] { shared_views.clear(); })
#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

#include "AppTestEnvironment.h"

namespace kiv_bench {

// Spins the event loop until `done` holds; false when it never does within
// `give_up_after`. The short sleep leaves the core to the workers waited for.
template <class Done>
bool wait_until(Done done, std::chrono::steady_clock::duration give_up_after) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start > give_up_after) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

// What the main of KIV_APP_BENCH_MAIN_THEN does, for a benchmark that needs
// a main of its own (for example to run as a child process first).
template <typename ApplicationClass, typename Cleanup>
int run_app_benchmarks(int argc, char** argv, Cleanup cleanup) {
  kiv_app_test::isolate_environment();
  ApplicationClass app(argc, argv);
  kiv_app_test::name_application();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  cleanup();
  return 0;
}

}  // namespace kiv_bench

#define KIV_APP_BENCH_MAIN_THEN(ApplicationClass, cleanup)                         \
  int main(int argc, char** argv) {                                                \
    return kiv_bench::run_app_benchmarks<ApplicationClass>(argc, argv, cleanup); \
  }

#define KIV_APP_BENCH_MAIN(ApplicationClass) KIV_APP_BENCH_MAIN_THEN(ApplicationClass, [] {})
