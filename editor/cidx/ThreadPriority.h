// Lowering a thread so that background indexing never competes with the
// editor for the processor or the disk. The content-index service calls it
// on its own thread and every index-builder worker calls it on itself.
//
//   std::thread([&] { editor::cidx::lower_current_thread_priority(); build(); });
#pragma once

namespace editor::cidx {

// The niceness a lowered thread runs at, at least.
inline constexpr int kLoweredNiceness = 10;

// The kernel's I/O priority encoding (ioprio_set/ioprio_get), written out
// because some <linux/ioprio.h> versions do not compile as C++.
namespace ioprio {
inline constexpr int kWhoProcess = 1;
inline constexpr int kClassShift = 13;
inline constexpr int kClassBestEffort = 2;
inline constexpr int kClassIdle = 3;
inline constexpr int kBestEffortLowest = 7;
constexpr long value(int io_class, int level) { return (long{io_class} << kClassShift) | level; }
constexpr long class_of(long value) { return value >> kClassShift; }
constexpr long level_of(long value) { return value & ((1L << kClassShift) - 1); }
}  // namespace ioprio

// Raises the calling thread's niceness to kLoweredNiceness (never lowers a
// higher one) and moves its I/O to the idle class, or to the lowest
// best-effort level where idle is refused. Affects only the calling thread.
// A failure is logged once per process and otherwise ignored: the thread
// then simply keeps its priority.
void lower_current_thread_priority();

}  // namespace editor::cidx
