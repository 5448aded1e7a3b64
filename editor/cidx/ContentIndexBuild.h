// Building or completing the trigram content index of one root.
//
//   editor::cidx::BuildOptions options;
//   options.index_dir = project / ".kiv" / (hash + ".kivcidx");
//   options.binding = {root_key, rules.fingerprint, editor::cidx::kDefaultPartSize};
//   options.stop = &stop;
//   editor::cidx::BuildResult result = editor::cidx::build_content_index(snapshot, options);
//   if (result.outcome == editor::cidx::BuildOutcome::Interrupted) retry_later();   // resumes
//
// From a file-table snapshot the build decides which files need reading, has
// a pool of workers read and reduce them to trigrams, cuts the (trigram,
// file) pairs into segment files and saves the manifest after every segment,
// so an interrupted build leaves a usable, resumable index. Plain files held
// by any reused segment are never read again; the search side compares sizes
// and times when it matches index files to the table. The statistics of the
// build are returned and saved as "build-stats.txt".
//
// Runs synchronously on the calling thread (the content-index service's own
// lowered thread) with its own workers, and blocks until done or stopped.
// The snapshot's table and overlay learn the verdicts the workers find.
#pragma once

#include "editor/cidx/BuildStats.h"
#include "editor/cidx/Manifest.h"
#include "editor/files/FileTableOverlay.h"
#include "editor/search/TextExtractor.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace editor::cidx {

// What the content-index service passes for the options below.
inline constexpr std::uint64_t kDefaultPartSize = 4ull * 1024 * 1024;
inline constexpr std::uint64_t kDefaultMaxRichBytes = 64ull * 1024 * 1024;
inline constexpr std::uint64_t kDefaultPairMemoryBytes = 1024ull * 1024 * 1024;
inline constexpr std::uint64_t kDefaultSegmentTextBytes = 256ull * 1024 * 1024;
inline constexpr std::uint64_t kDefaultMinFreeBytes = 5'000'000'000ull;
// The builder's generation, the statistics' "builder".
inline constexpr std::uint64_t kBuilderGeneration = 4;
// Bytes of pair buffer and sort scratch per pair held.
inline constexpr std::uint64_t kBytesPerPair = 16;

struct BuildProgress {
  std::uint64_t files_done = 0;
  std::uint64_t files_to_read = 0;
  std::uint64_t bytes_done = 0;  // listed sizes of the files done
  std::uint64_t bytes_to_read = 0;
};

struct BuildOptions {
  std::filesystem::path index_dir;  // the root's ".kivcidx" folder
  // What the index is bound to. Text files above part_size are read in parts
  // of that size, and count as large in the statistics.
  IndexBinding binding;
  const TextExtractor* extractor = nullptr;  // may be null; rich documents need a usable one
  std::uint64_t max_rich_bytes = kDefaultMaxRichBytes;  // larger rich documents are not read
  std::uint32_t threads = 0;  // workers; 0 = build_worker_count's choice
  // Budget of the pair buffer and sort scratch; a segment holds at most this / 16 pairs.
  std::uint64_t pair_memory_bytes = kDefaultPairMemoryBytes;
  // The stored texts pending for one segment stay within this.
  std::uint64_t segment_text_bytes = kDefaultSegmentTextBytes;
  // Free bytes the index folder's volume must keep.
  std::uint64_t min_free_bytes = kDefaultMinFreeBytes;
  // Replaces the file-system query of free bytes when set.
  std::function<std::uint64_t()> free_space;
  const std::atomic<bool>* stop = nullptr;  // may be null; set by the caller to stop the build
  std::function<void(const BuildProgress&)> progress;  // at most every 100 ms; may be empty
  std::uint64_t max_segments = 0;  // end as interrupted after writing this many; 0 = no limit
  std::uint64_t* peak_memory = nullptr;  // may be null; receives the peak bytes of pair buffer and scratch
  // Called for each read file right before its size and time are checked
  // again, from the worker threads; may be empty.
  std::function<void(const std::filesystem::path&)> before_recheck;
};

// The values are part of the statistics' meaning.
enum class BuildOutcome : int {
  Finished = 0,
  Interrupted = 1,  // the stop flag, max_segments, or a statistics-only run
  DiskSpace = 2,    // free space below the minimum at the start or before a segment
  WriteFailed = 3,  // the folder, a segment or the manifest could not be written, or the build failed
};

// "finished", "interrupted", "stopped: disk space", "stopped: write failed".
std::string_view outcome_text(BuildOutcome outcome);

struct BuildResult {
  BuildOutcome outcome = BuildOutcome::WriteFailed;
  RootStats stats;  // as saved; "segments" and the byte sizes are left 0 for fill_sizes
};

// Builds, completes or (for a snapshot without a table) only recounts the
// index in options.index_dir. See the header comment.
BuildResult build_content_index(const FileTableSnapshot& snapshot, const BuildOptions& options);

// Workers for `threads` (0: automatic) on a machine of `processors` (0 when
// unknown) with `candidates` files to read: `threads`, or half the
// processors and 1 for 3 or fewer; never more than the candidates.
std::uint32_t build_worker_count(std::uint32_t threads, std::uint32_t processors, std::uint64_t candidates);

}  // namespace editor::cidx
