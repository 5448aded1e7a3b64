/*
 * Counts handled files and reports the running count to a callback, throttled by elapsed time,
 * with one unthrottled report at the end.
 */
#include "editor/search/SearchProgress.h"

#include <utility>

#include "editor/search/FileSearchOptions.h"

namespace editor::detail {

Progress::Progress(std::function<void(std::uint64_t)> on_progress)
    : on_progress_(std::move(on_progress)), last_report_(Clock::now()) {}

void Progress::add() {
  ++count_;
  if (!on_progress_) return;
  const auto now = Clock::now();
  if (now - last_report_ < std::chrono::nanoseconds(kProgressIntervalNs)) return;
  // Set before the callback runs, so its own time counts toward the next interval.
  last_report_ = now;
  on_progress_(count_);
}

void Progress::report_final() {
  if (on_progress_) on_progress_(count_);
}

}  // namespace editor::detail
