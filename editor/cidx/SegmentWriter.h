// Writing one content-index segment (the layout is in SegmentFormat.h).
//
//   std::vector<std::uint64_t> pairs = ...;   // sorted (radix_sort_pairs)
//   std::vector<editor::cidx::SegmentFile> files = ...;  // position = file number
//   editor::cidx::SegmentSizes sizes;
//   if (!editor::cidx::write_segment(dir / "17.seg", pairs, files, &stop, &sizes)) ...
//
// The index builder writes one segment per batch of files. The writer keeps
// only the dictionary arrays in memory: the delta stream is produced on the
// fly from the pairs in a second pass, and everything goes out through a
// 1 MiB buffer in front of an atomic writer.
#pragma once

#include "editor/cidx/SegmentFormat.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>

namespace editor::cidx {

// How often the writer polls the stop flag, in pairs.
inline constexpr std::uint64_t kWriterStopPollInterval = std::uint64_t{1} << 20;
// The writer's output buffer.
inline constexpr std::size_t kSegmentSinkBufferSize = std::size_t{1} << 20;

// Writes the segment of `pairs` (trigram * 2^32 + file number, strictly
// ascending) over `files` to `path` and commits it atomically. False on
// invalid input (more than kMaxSegmentFiles files, a name with an empty, ".",
// ".." or otherwise unstorable component, names longer than 4 GiB in all, a
// pair of 2^56 or more, a file number not below the file count, pairs out of
// order or repeated), on a stop (`stop` may be null; polled every 2^20 pairs
// and between sections) and on any write or commit error. A failure leaves no
// file behind and an earlier file at `path` untouched. `sizes`, when not null,
// is filled on success only.
bool write_segment(const std::filesystem::path& path, std::span<const std::uint64_t> pairs,
                   std::span<const SegmentFile> files, const std::atomic<bool>* stop,
                   SegmentSizes* sizes);

}  // namespace editor::cidx
