// A gate that threads wait on until it is opened, once and for good: tests
// and benchmarks hold pool tasks with it instead of sleeping.
//
//   kiv_app_test::Gate gate;
//   pool_task = [&] { gate.wait(); ... };
//   gate.open();
#pragma once

#include <condition_variable>
#include <mutex>

namespace kiv_app_test {

class Gate {
 public:
  // Opening twice is harmless.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace kiv_app_test
