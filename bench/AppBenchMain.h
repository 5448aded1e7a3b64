// The main function of a benchmark of the application: a private temporary
// home and the program's names, like the application's tests, then an
// application object of the given class (QCoreApplication for work without
// fonts, QGuiApplication for text), then Google Benchmark. The second form
// calls `cleanup()` after the benchmarks, while the application object still
// exists (widgets kept between benchmarks must go before it).
//
//   KIV_APP_BENCH_MAIN(QGuiApplication)
//   KIV_APP_BENCH_MAIN_THEN(QApplication, [] { shared_views.clear(); })
#pragma once

#include <benchmark/benchmark.h>

#include "AppTestEnvironment.h"

namespace kiv_bench {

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
