// The event loop's longest gap between two turns, as a repeating 0 ms timer
// sees it, for benchmarks that hold the GUI thread to the 16 ms of a frame.
//
//   kiv_bench::LoopStalls loop;
//   loop.start();
//   ... run the event loop over the work ...
//   state.counters["longest_stall_ms"] = loop.longest_ms();
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace kiv_bench {

class LoopStalls {
 public:
  LoopStalls() {
    beat_.setInterval(0);
    QObject::connect(&beat_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void start() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    beat_.start();
  }
  // The longest gap since start(), the one still open included; stops.
  double longest_ms() {
    beat_.stop();
    return static_cast<double>(std::max(longest_, clock_.nsecsElapsed() - last_)) / 1e6;
  }
  double elapsed_ms() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

 private:
  QTimer beat_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

}  // namespace kiv_bench
