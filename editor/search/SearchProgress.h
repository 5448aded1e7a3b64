// The throttled count of handled files of one find-in-files call. The
// producer counts skipped files and the pipeline delivered ones, both on the
// calling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace editor::detail {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Progress(std::function<void(std::uint64_t)> on_progress);

  // Counts one file; reports the count when kProgressIntervalNs passed since
  // the last report (or the start).
  void add();
  // Reports the count unthrottled (the end of a search that was not stopped).
  void report_final();

  std::uint64_t count() const { return count_; }

 private:
  std::function<void(std::uint64_t)> on_progress_;
  std::uint64_t count_ = 0;
  Clock::time_point last_report_;
};

}  // namespace editor::detail
