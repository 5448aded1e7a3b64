/*
 * Runs each request as one scheduler task that counts its lines with a shaping object of its own
 * and emits the finished result. The sweep generation ties the steps together: enqueue labels the
 * task with it, supersede raises the scheduler's value, and count copies it into the result.
 */
#include "app/layout/RowCountWorker.h"

#include <utility>

namespace kiv_app {

RowCountWorker::RowCountWorker(QObject* parent) : QObject(parent) { qRegisterMetaType<RowCountWorker::Result>(); }

RowCountWorker::~RowCountWorker() {
  // A running task emits on this object.
  if (scheduler_) scheduler_->drain_to_quiescent(TaskClass::RowCount);
}

void RowCountWorker::set_scheduler(BackgroundScheduler* scheduler) { scheduler_ = scheduler; }

void RowCountWorker::enqueue(Request request) {
  if (!scheduler_) return;
  const PriorityKey key = request.key;
  const std::int64_t anchor = request.anchor;
  const std::uint64_t generation = request.sweep_generation;
  scheduler_->submit({TaskClass::RowCount, key, generation, false, anchor,
                      [this, request = std::move(request)](const BackgroundScheduler::CancelToken& cancel) {
                        // The task owns the moved request, so its lines live as long as the task
                        // does. A cancelled count gives no value and nothing is emitted, so
                        // receivers never see a partial range.
                        if (std::optional<Result> result = count(request, *cancel)) emit ready(std::move(*result));
                      }});
}

void RowCountWorker::supersede(std::uint64_t sweep_generation) {
  if (scheduler_) scheduler_->bump_generation(TaskClass::RowCount, sweep_generation);
}

std::optional<RowCountWorker::Result> RowCountWorker::count(const Request& request, const std::atomic<bool>& cancel) {
  WorkerShaping shaping(request.shaping);
  Result result{request.sweep_generation, request.stamps, request.first_line, request.viewport, {}};
  result.row_counts.reserve(request.lines.size());
  for (const std::string& line : request.lines) {
    if (cancel.load(std::memory_order_acquire)) return std::nullopt;
    // Counted at the width in the stamps, which also travel in the result, so the counts and their
    // stamps agree.
    result.row_counts.push_back(shaping.row_count(line, request.stamps.wrap_width));
  }
  return result;
}

}  // namespace kiv_app
