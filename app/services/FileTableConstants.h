// The timing and size limits of the file-table service, in one place for the
// service and its tests.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kiv_app::file_tables{

// The poll timer emits progressChanged this often while a root reconciles.
inline constexpr std::chrono::milliseconds kProgressPollInterval{100};

// Watched changes are applied once the watcher has been quiet this long...
inline constexpr std::chrono::milliseconds kApplyQuietTime{300};
// ...and never later than this after the first pending change.
inline constexpr std::chrono::milliseconds kApplyLongestWait{2000};

// More pending changed paths than this mark the root lost (re-scanned whole).
inline constexpr std::size_t kMaxPendingChanges = 50000;

// An overlay is merged into a new table once it holds more files than the
// larger of these two: a fixed count and the table's files over the divisor.
inline constexpr std::uint64_t kFoldMinimumFiles = 10000;
inline constexpr std::uint64_t kFoldTableDivisor = 100;

constexpr bool overlay_needs_fold(std::uint64_t overlay_files, std::uint64_t table_files) {
  return overlay_files > std::max(kFoldMinimumFiles, table_files / kFoldTableDivisor);
}

// A requested reconcile re-checks a root no sooner than this after its last
// check.
inline constexpr std::chrono::seconds kRequestedReconcileMinAge{600};

// Learned verdicts are saved this long after the last request...
inline constexpr std::chrono::milliseconds kSaveDelay{30000};
// ...and never later than this after the save timer was armed.
inline constexpr std::chrono::seconds kLongestSaveDelay{300};

// Shutdown writes owed tables for at most this long in all.
inline constexpr std::chrono::seconds kShutdownSaveBudget{3};

// The sweep deletes free-folder tables not modified for this long.
inline constexpr std::chrono::hours kFreeTableMaxAge{24 * 30};

// Names of the stored files. A table file is the hash of the root's key
// followed by the suffix; a project root's index folder the same with its own.
inline constexpr std::string_view kTableFileSuffix = ".kivftab";
inline constexpr std::string_view kIndexDirSuffix = ".kivcidx";
// The free-table functions see the files matching this, atomic writer's
// temporary files included.
inline constexpr std::string_view kTableFilePattern = "*.kivftab*";
// The folder of free roots' tables inside the application's data folder.
inline constexpr std::string_view kFreeTablesDirName = "file-tables";

// The lines every project's ".kiv/.gitignore" holds, so that tables, the
// session, index folders, reports and recovery records stay out of commits.
inline constexpr std::array<std::string_view, 6> kKivGitignoreEntries = {
    "*.kivftab*", ".kivsession", "*.kivcidx*", "*index-report.txt*", "*search-report.txt*", "recovery/",
};

// A watched change whose path ends in one of these (after a '/', or as the
// whole path) touched a project: its project file or its search rules.
inline constexpr std::string_view kProjectFileTail = ".kiv/.kivproject";
inline constexpr std::string_view kSearchRulesTail = ".kiv/search.json";

// Logged once when the worker thread cannot be made; %s is the reason.
inline constexpr char kWorkerStartFailed[] = "file tables: cannot start the worker thread: %s";

}  // namespace kiv_app::file_tables
