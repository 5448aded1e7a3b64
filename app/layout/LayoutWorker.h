// Lays out paragraphs of the text view on the tab's background scheduler.
// A request carries copies of the lines' text, the view's font and layout
// settings and the layout manager's stamps; the task shapes every line
// (WorkerShaping) and hands the layouts back with `ready`, emitted on the
// pool thread and so delivered queued to the view, which gives them to the
// layout manager. The manager drops them when a stamp no longer matches.
//
//   LayoutWorker worker;
//   worker.set_scheduler(&scheduler);
//   connect(&worker, &LayoutWorker::ready, view, &TextView::on_layout_ready);
//   worker.enqueue(std::move(request));
//
// GUI thread only, except the task body `lay_out`, which reads nothing but
// its request. No task of the worker runs past its destructor.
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
#include "editor/layout/ParagraphLayout.h"

namespace kiv_app {

class LayoutWorker : public QObject {
  Q_OBJECT

 public:
  struct Request {
    LayoutStamps stamps;
    ShapingSettings shaping;
    std::uint32_t first_line = 0;
    PriorityKey key;              // the band asked for, distance 0
    std::int64_t anchor = 0;      // the line re-keying measures from
    std::vector<std::string> lines;  // lines first_line, first_line + 1, ..., without terminators
  };

  struct Result {
    LayoutStamps stamps;  // the request's
    std::uint32_t first_line = 0;
    std::vector<editor::layout::ParagraphLayout> layouts;  // one per requested line, in order
  };

  explicit LayoutWorker(QObject* parent = nullptr);
  // Drains the scheduler's layout tasks.
  ~LayoutWorker() override;

  // May be null: nothing is queued then.
  void set_scheduler(BackgroundScheduler* scheduler);
  // One task of class Layout with the request's key and anchor, generation
  // 0, not exclusive.
  void enqueue(Request request);

  // The task body: every line laid out, or nothing once `cancel` is set.
  static std::optional<Result> lay_out(const Request& request, const std::atomic<bool>& cancel);

 signals:
  void ready(kiv_app::LayoutWorker::Result result);

 private:
  QPointer<BackgroundScheduler> scheduler_;
};

}  // namespace kiv_app

Q_DECLARE_METATYPE(kiv_app::LayoutWorker::Result)
