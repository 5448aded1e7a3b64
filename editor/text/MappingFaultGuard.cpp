/*
 * Turns a bus error inside a registered memory range into a read of zeros. The first registration
 * installs one process-wide handler; each guard then claims a slot in a fixed table, which the
 * handler scans through atomics while a mutex settles slot ownership among ordinary threads. A
 * fault that matches no slot, or whose page cannot be replaced, goes on to the action saved at
 * installation. Releasing a guard copies its damage flag out first, so the answer outlives the
 * slot.
 */
#include "editor/text/MappingFaultGuard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "editor/util/Log.h"

namespace editor {

namespace {

// One guarded region. The handler reads these without a lock: `begin` is
// published last on registration and cleared first on release, so a handler
// that sees a non-zero `begin` sees the matching `end`.
struct Region {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> damaged{false};
};

Region g_regions[MappingFaultGuard::kMaxRegions];
bool g_slot_taken[MappingFaultGuard::kMaxRegions];  // guarded by g_slots_mutex
std::mutex g_slots_mutex;

struct sigaction g_previous_action;
std::atomic<bool> g_handler_installed{false};
std::once_flag g_install_once;

// The handler may interrupt a thread at any point, so an atomic that hid a lock could deadlock
// against the code it interrupted.
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

void pass_on(int signal_number, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_previous_action;
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal_number, info, context);
    return;
  }
  // SIG_IGN takes the default path too: returning from a real fault with the page unrepaired would
  // run the same instruction into it again.
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
      previous.sa_handler != nullptr) {
    previous.sa_handler(signal_number);
    return;
  }
  // Default action: reinstate it, then let the fault happen again (a real
  // fault re-executes the instruction on return; a sent signal is re-sent).
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
  // A signal that was sent has no instruction to repeat, so it is raised again; SIGBUS is blocked
  // while its handler runs and is delivered on return.
  if (info == nullptr || info->si_code <= 0) raise(SIGBUS);
}

void on_sigbus(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  // Positive codes come from the kernel; for a signal sent by a process, si_addr holds no fault
  // address to look up.
  if (info != nullptr && info->si_code > 0) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Region& region : g_regions) {
      const std::uintptr_t begin = region.begin.load(std::memory_order_acquire);
      if (begin == 0 || address < begin) continue;
      if (address >= region.end.load(std::memory_order_acquire)) continue;
      const auto page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
      // Rounds down to the page start, as MAP_FIXED needs: with 4096-byte pages, 0x5123 becomes
      // 0x5000. The new page replaces just that one, and the interrupted read succeeds when it is
      // retried.
      void* page = reinterpret_cast<void*>(address & ~(page_size - 1));
      void* zero = mmap(page, page_size, PROT_READ,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      if (zero == MAP_FAILED) break;
      region.damaged.store(true, std::memory_order_relaxed);
      errno = saved_errno;
      return;
    }
  }
  errno = saved_errno;
  pass_on(signal_number, info, context);
}

void install_handler() {
  struct sigaction action = {};
  action.sa_sigaction = on_sigbus;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &g_previous_action) != 0) {
    log_line(LogLevel::Warn, "mapping",
             "cannot install the SIGBUS handler; a file that shrinks while mapped "
             "will end the process");
    return;
  }
  g_handler_installed.store(true);
}

}  // namespace

MappingFaultGuard::MappingFaultGuard(const void* data, std::uint64_t length) {
  if (data == nullptr || length == 0) return;
  std::call_once(g_install_once, install_handler);
  if (!g_handler_installed.load()) return;
  std::lock_guard<std::mutex> lock(g_slots_mutex);
  for (std::size_t slot = 0; slot < kMaxRegions; ++slot) {
    if (g_slot_taken[slot]) continue;
    g_slot_taken[slot] = true;
    Region& region = g_regions[slot];
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // A reused slot may still carry its last region's damage, so the flag is cleared before
    // `begin` makes the region visible to the handler.
    region.damaged.store(false, std::memory_order_relaxed);
    region.end.store(begin + length, std::memory_order_release);
    region.begin.store(begin, std::memory_order_release);
    slot_ = static_cast<int>(slot);
    return;
  }
  log_line(LogLevel::Warn, "mapping", "too many mapped files; this one is not guarded");
}

MappingFaultGuard::~MappingFaultGuard() { release(); }

MappingFaultGuard::MappingFaultGuard(MappingFaultGuard&& other) noexcept
    : slot_(other.slot_), damaged_at_release_(other.damaged_at_release_) {
  other.slot_ = -1;
  other.damaged_at_release_ = false;
}

MappingFaultGuard& MappingFaultGuard::operator=(MappingFaultGuard&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = other.slot_;
    damaged_at_release_ = other.damaged_at_release_;
    other.slot_ = -1;
    other.damaged_at_release_ = false;
  }
  return *this;
}

bool MappingFaultGuard::damaged() const {
  if (slot_ < 0) return damaged_at_release_;
  return g_regions[slot_].damaged.load(std::memory_order_relaxed);
}

// The order matters: the flag is saved and the bounds are zeroed while the slot is still taken,
// since a new owner could otherwise have its own values read or wiped. A second call finds slot_
// at -1 and does nothing.
void MappingFaultGuard::release() {
  if (slot_ < 0) return;
  Region& region = g_regions[slot_];
  damaged_at_release_ = region.damaged.load(std::memory_order_relaxed);
  region.begin.store(0, std::memory_order_release);
  region.end.store(0, std::memory_order_release);
  std::lock_guard<std::mutex> lock(g_slots_mutex);
  g_slot_taken[slot_] = false;
  slot_ = -1;
}

}  // namespace editor
