// The fixed values of the content-index service, in one place for the
// service and its tests. What it passes to the core's builder are the core's
// own editor::cidx::kDefault* values.
#pragma once

#include "editor/cidx/ContentIndexBuild.h"

#include <chrono>
#include <cstdint>

namespace kiv_app::content_index {

// A report of an older builder makes the next build run in full.
inline constexpr std::uint64_t kOldestCurrentBuilder = 4;
static_assert(kOldestCurrentBuilder <= editor::cidx::kBuilderGeneration);

// Waiting for searches to let go of a folder's index looks again this often.
inline constexpr std::chrono::milliseconds kSearchReleasePoll{100};

// Logged once when the build thread cannot be made; %s is the reason.
inline constexpr char kWorkerStartFailed[] = "content index: cannot start the build thread: %s";

}  // namespace kiv_app::content_index
