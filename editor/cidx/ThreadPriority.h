// Lowering a thread so that background indexing never competes with the
// editor for the processor or the disk. The content-index service calls it
// on its own thread and every index-builder worker calls it on itself.
//
//   std::thread([&] { editor::cidx::lower_current_thread_priority(); build(); });
#pragma once

namespace editor::cidx {

// The niceness a lowered thread runs at, at least.
inline constexpr int kLoweredNiceness = 10;

// Raises the calling thread's niceness to kLoweredNiceness (never lowers a
// higher one) and moves its I/O to the idle class, or to the lowest
// best-effort level where idle is refused. Affects only the calling thread.
// A failure is logged once per process and otherwise ignored: the thread
// then simply keeps its priority.
void lower_current_thread_priority();

}  // namespace editor::cidx
