/*
 * Each start takes the next number from jobs_ and uses it both to raise the class's generation and
 * to label the submitted task, so the newest job is the current one. The task holds its own copy
 * of the Job, though not of the bytes data points to, and goes through run, which emits one result
 * per block in the order scan_order gives.
 */
#include "app/layout/LineIndexWorker.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace kiv_app {

LineIndexWorker::LineIndexWorker(QObject* parent) : QObject(parent) { qRegisterMetaType<LineIndexWorker::Result>(); }

LineIndexWorker::~LineIndexWorker() { cancel_and_drain(); }

void LineIndexWorker::set_scheduler(BackgroundScheduler* scheduler) { scheduler_ = scheduler; }

void LineIndexWorker::start(const Job& job) {
  if (!scheduler_) return;
  ++jobs_;
  scheduler_->bump_generation(TaskClass::LineIndex, jobs_);
  scheduler_->submit({TaskClass::LineIndex, PriorityKey{}, jobs_, false, 0,
                      [this, job](const BackgroundScheduler::CancelToken& cancel) { run(job, cancel); }});
}

void LineIndexWorker::cancel_and_drain() {
  if (scheduler_) scheduler_->drain_to_quiescent(TaskClass::LineIndex);
}

// With 5 blocks and hint 1 the order is 1, 2, 0, 3, 4: once one side runs out, the other continues
// alone.
std::vector<std::uint64_t> LineIndexWorker::scan_order(std::uint64_t block_count, std::uint64_t hint_block) {
  std::vector<std::uint64_t> order;
  if (block_count == 0) return order;
  order.reserve(block_count);
  const std::uint64_t start = std::min(block_count - 1, hint_block);
  order.push_back(start);
  for (std::uint64_t i = 1; i < block_count; ++i) {
    if (start + i < block_count) order.push_back(start + i);
    if (i <= start) order.push_back(start - i);
  }
  return order;
}

void LineIndexWorker::run(const Job& job, const BackgroundScheduler::CancelToken& cancel) {
  if (job.size == 0 || job.block_size == 0) return;
  // Rounds up so a short tail gets its own block: 10 bytes in blocks of 4 make 3 blocks, and the
  // last one's view is cut to 2 bytes below.
  const std::uint64_t blocks = (job.size + job.block_size - 1) / job.block_size;
  const std::vector<std::uint64_t> order = scan_order(blocks, job.hint_block);
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (cancel->load(std::memory_order_acquire)) return;
    const std::uint64_t block = order[k];
    const std::uint64_t start = block * job.block_size;
    const std::string_view bytes(job.data + start, std::min(job.block_size, job.size - start));
    // The last flag follows the scan order, not the block number: with the hint on the final
    // block, block 0 carries it.
    emit block_ready(Result{job.epoch, block, editor::scan_block(bytes), k + 1 == order.size()});
  }
}

}  // namespace kiv_app
