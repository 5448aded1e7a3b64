/*
 * Lowers the calling thread's processor priority first and its disk priority second; each step
 * goes ahead even if the other fails.
 */
#include "editor/cidx/ThreadPriority.h"

#include "editor/util/Log.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace editor::cidx {
namespace {

std::atomic<bool> g_failure_logged{false};

void log_failure_once(const char* what, int error) {
  // One flag serves both kinds of failure, and the exchange lets a single thread through even when
  // several fail at once.
  if (g_failure_logged.exchange(true)) return;
  log_line(LogLevel::Warn, "cidx",
           std::string("could not lower the indexing thread's ") + what + ": " + std::strerror(error));
}

bool set_io_priority(pid_t tid, int io_class, int level) {
  return syscall(SYS_ioprio_set, ioprio::kWhoProcess, tid, ioprio::value(io_class, level)) == 0;
}

}  // namespace

void lower_current_thread_priority() {
  const pid_t tid = gettid();

  // getpriority may legitimately return -1, so errno tells a failure apart.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno != 0) {
    log_failure_once("processor priority", errno);
  } else if (current < kLoweredNiceness &&
             setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kLoweredNiceness) != 0) {
    log_failure_once("processor priority", errno);
  }

  // The second call runs only if the idle class is refused, so the errno logged is that of the
  // best-effort attempt.
  if (!set_io_priority(tid, ioprio::kClassIdle, 0) &&
      !set_io_priority(tid, ioprio::kClassBestEffort, ioprio::kBestEffortLowest))
    log_failure_once("disk priority", errno);
}

}  // namespace editor::cidx
