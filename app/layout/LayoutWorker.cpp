/*
 * Lays out batches of lines on pool threads: enqueue wraps a request in a task, lay_out shapes it
 * line by line, and a finished batch leaves through the ready signal together with the request's
 * stamps.
 */
#include "app/layout/LayoutWorker.h"

#include <utility>

namespace kiv_app {

LayoutWorker::LayoutWorker(QObject* parent) : QObject(parent) { qRegisterMetaType<LayoutWorker::Result>(); }

LayoutWorker::~LayoutWorker() {
  // A running task emits on this object.
  if (scheduler_) scheduler_->drain_to_quiescent(TaskClass::Layout);
}

void LayoutWorker::set_scheduler(BackgroundScheduler* scheduler) { scheduler_ = scheduler; }

void LayoutWorker::enqueue(Request request) {
  if (!scheduler_) return;
  // Copied out first, since the request itself is moved into the task below.
  const PriorityKey key = request.key;
  const std::int64_t anchor = request.anchor;
  scheduler_->submit({TaskClass::Layout, key, 0, false, anchor,
                      [this, request = std::move(request)](const BackgroundScheduler::CancelToken& cancel) {
                        if (std::optional<Result> result = lay_out(request, *cancel)) emit ready(std::move(*result));
                      }});
}

std::optional<LayoutWorker::Result> LayoutWorker::lay_out(const Request& request, const std::atomic<bool>& cancel) {
  WorkerShaping shaping(request.shaping);
  Result result{request.stamps, request.first_line, {}};
  result.layouts.reserve(request.lines.size());
  for (const std::string& line : request.lines) {
    // Tested before each line, so a cancel waits for one line at most; the lines already done are
    // discarded and nothing is emitted.
    if (cancel.load(std::memory_order_acquire)) return std::nullopt;
    result.layouts.push_back(shaping.layout(line, request.stamps.wrap_width));
  }
  return result;
}

}  // namespace kiv_app
