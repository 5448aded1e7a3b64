// A long in-document search run on the GUI thread one bounded slice per turn
// of the event loop, so that keys, paints and scrolling go on between slices
// however big the document. The piece table belongs to the GUI thread; a
// slice reads it there and never waits on anything.
//
//   search.start([state]() mutable { return step(state); });  // first slice now
//   search.cancel();                                          // no more slices
//
// Used by the editor tab's regular-expression search and Replace All in
// large documents and its steps to the next or previous occurrence of the
// word at the caret.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class QTimer;

namespace kiv_app {

class SlicedSearch : public QObject {
  Q_OBJECT

 public:
  // Does one bounded part of the search, applying its result when it is the
  // last part; true when nothing is left.
  using Slice = std::function<bool()>;

  explicit SlicedSearch(QObject* parent = nullptr);

  // Runs `slice` once now, then once per turn of the event loop until it
  // answers true or the search is cancelled or replaced by another start
  // (also from inside a slice). True when the first call finished it.
  bool start(Slice slice);
  // Drops the running search: its slice is not called again.
  void cancel();
  bool running() const { return static_cast<bool>(slice_); }

 private:
  void run_slice();

  Slice slice_;              // empty while idle
  std::uint64_t generation_ = 0;  // counts starts and cancels
  QTimer* timer_ = nullptr;  // child; zero interval, runs the next slice
};

}  // namespace kiv_app
