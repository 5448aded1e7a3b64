/*
 * Checks that lowering a thread's CPU and I/O priority touches that thread alone. The call runs in
 * a short-lived thread, which reads its own values back before it ends, and the main thread's
 * niceness is compared before and after.
 */
#include "editor/cidx/ThreadPriority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace editor::cidx {
namespace {

TEST(ThreadPriorityTest, LowersOnlyTheCallingThread) {
  const pid_t main_tid = gettid();
  const int main_before = getpriority(PRIO_PROCESS, static_cast<id_t>(main_tid));
  int nice_after = 0;
  long io_after = 0;
  std::thread([&] {
    lower_current_thread_priority();
    nice_after = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    io_after = syscall(SYS_ioprio_get, ioprio::kWhoProcess, gettid());
  }).join();

  // At least, not equal: the test process may already run at a higher niceness.
  EXPECT_GE(nice_after, kLoweredNiceness);
  ASSERT_GE(io_after, 0);
  const long io_class = ioprio::class_of(io_after);
  EXPECT_TRUE(io_class == ioprio::kClassIdle ||
              (io_class == ioprio::kClassBestEffort && ioprio::level_of(io_after) == ioprio::kBestEffortLowest))
      << "I/O priority " << io_after;
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(main_tid)), main_before);
}

}  // namespace
}  // namespace editor::cidx
