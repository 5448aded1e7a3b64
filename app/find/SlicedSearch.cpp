#include "app/find/SlicedSearch.h"

#include <QTimer>

#include <utility>

namespace kiv_app {

SlicedSearch::SlicedSearch(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, &SlicedSearch::run_slice);
}

bool SlicedSearch::start(Slice slice) {
  slice_ = std::move(slice);
  ++generation_;
  run_slice();
  return !running();
}

void SlicedSearch::cancel() {
  ++generation_;
  slice_ = {};
  timer_->stop();
}

void SlicedSearch::run_slice() {
  // The slice may start or cancel a search itself: it runs out of slice_,
  // and goes back only while no newer call has come.
  Slice slice = std::move(slice_);
  slice_ = {};
  const std::uint64_t generation = generation_;
  const bool done = slice();
  if (generation != generation_) return;
  if (done) {
    timer_->stop();
  } else {
    slice_ = std::move(slice);
    timer_->start();
  }
}

}  // namespace kiv_app
