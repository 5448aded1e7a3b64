// Counts the wrapped rows of paragraphs of the text view on the tab's
// background scheduler, without keeping their layouts: the row-count sweep
// walks the document in chunks so the vertical scroll bar converges to the
// true number of rows, and the viewport and prefetch ranges are counted
// ahead of it. Requests and results are those of LayoutWorker plus the
// view's sweep generation (a result of another generation is dropped) and
// whether the range was a viewport or prefetch range rather than a sweep
// chunk.
//
//   worker.supersede(++sweep_generation);  // older work goes unrun
//   worker.enqueue(std::move(request));    // ready(result) arrives queued
//
// GUI thread only, except the task body `count`. No task of the worker
// runs past its destructor.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/layout/BackgroundScheduler.h"
#include "app/layout/WorkerShaping.h"

namespace kiv_app {

class RowCountWorker : public QObject {
  Q_OBJECT

 public:
  struct Request {
    std::uint64_t sweep_generation = 0;
    LayoutStamps stamps;
    ShapingSettings shaping;
    std::uint32_t first_line = 0;
    PriorityKey key;
    std::int64_t anchor = 0;
    bool viewport = false;  // a viewport or prefetch range; false for a sweep chunk
    std::vector<std::string> lines;
  };

  struct Result {
    std::uint64_t sweep_generation = 0;
    LayoutStamps stamps;
    std::uint32_t first_line = 0;
    bool viewport = false;
    std::vector<int> row_counts;  // one per requested line, in order
  };

  explicit RowCountWorker(QObject* parent = nullptr);
  // Drains the scheduler's row-count tasks.
  ~RowCountWorker() override;

  void set_scheduler(BackgroundScheduler* scheduler);
  // One task of class RowCount with the request's key and anchor, its sweep
  // generation as the task's generation, not exclusive.
  void enqueue(Request request);
  // Drops the queued tasks of sweep generations below `sweep_generation`
  // and stops the running ones: their results would be dropped anyway.
  void supersede(std::uint64_t sweep_generation);

  // The task body: every line's row count, or nothing once `cancel` is set.
  static std::optional<Result> count(const Request& request, const std::atomic<bool>& cancel);

 signals:
  void ready(kiv_app::RowCountWorker::Result result);

 private:
  QPointer<BackgroundScheduler> scheduler_;
};

}  // namespace kiv_app

Q_DECLARE_METATYPE(kiv_app::RowCountWorker::Result)
