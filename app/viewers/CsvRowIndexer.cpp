/*
 * Scans text on a worker thread and hands the row starts back through queued calls to the object's
 * own thread. The worker touches only its own copies of the runs and the stop flag, while job_,
 * running_ and thread_ are used on the object's thread. A block's results are queued as soon as it
 * is scanned, and a final call ends the job.
 */
#include "app/viewers/CsvRowIndexer.h"

#include <QMetaObject>
#include <QPointer>

#include "app/viewers/CsvModel.h"

namespace kiv_app {

CsvRowIndexer::CsvRowIndexer(QObject* parent) : QObject(parent) {}

CsvRowIndexer::~CsvRowIndexer() { stop(); }

void CsvRowIndexer::stop() {
  if (stop_) stop_->store(true);
  if (thread_.joinable()) thread_.join();
  stop_.reset();
  // Batches already queued by the joined thread still arrive; the new number makes them fail the
  // check in deliver.
  ++job_;
  running_ = false;
}

void CsvRowIndexer::start(std::vector<std::string_view> runs, std::uint64_t size) {
  stop();
  running_ = true;
  stop_ = std::make_shared<std::atomic<bool>>(false);
  const std::uint64_t job = job_;
  // Delivered on this object's thread; dropped with the object, or when
  // another job started meanwhile.
  const auto deliver = [this, job](std::vector<std::uint64_t> starts, std::uint64_t scanned, bool last) {
    QMetaObject::invokeMethod(
        this,
        [this, job, starts = std::move(starts), scanned, last] {
          if (job != job_) return;
          // A block without row starts is still reported, so that the scanned count advances.
          if (!starts.empty() || !last) emit rowsFound(starts, scanned);
          if (!last) return;
          running_ = false;
          // Queuing the last call is the worker's final step, so this join is short. It and the
          // running_ reset come before finished is emitted, so a slot may start a new job.
          if (thread_.joinable()) thread_.join();
          emit finished();
        },
        Qt::QueuedConnection);
  };
  thread_ = std::thread([runs = std::move(runs), size, stop = stop_, deliver] {
    CsvModel::RowScanner scanner;
    std::uint64_t scanned = 0;
    for (const std::string_view run : runs) {
      for (std::uint64_t at = 0; at < run.size() && !scanner.full(); at += kBlockBytes) {
        if (stop->load()) return;
        std::vector<std::uint64_t> starts;
        const std::string_view block = run.substr(at, kBlockBytes);
        scanner.scan(block, starts);
        scanned += block.size();
        deliver(std::move(starts), scanned, false);
      }
    }
    if (!stop->load()) deliver({}, size, true);
  });
}

}  // namespace kiv_app
