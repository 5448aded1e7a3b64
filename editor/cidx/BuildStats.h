// The statistics of one root's content index, kept in "build-stats.txt" next
// to the manifest: the builder reads them back to resume, the content-index
// service to decide whether a build is due.
//
//   editor::cidx::RootStats stats = editor::cidx::load_stats(folder).value_or({});
//   editor::cidx::fill_sizes(index.views, stats);
//   editor::cidx::save_stats(folder, stats);
//
// The file is UTF-8 lines, each ended by LF: "version=1", "outcome=<text>",
// then "<counter>=<decimal>" for each counter in kRootCounts order. The reader
// accepts more than the writer produces (any line order, leading zeros,
// unknown keys, a last line without LF).
#pragma once

#include "editor/cidx/SegmentView.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace editor::cidx {

inline constexpr std::string_view kStatsFileName = "build-stats.txt";
// The loader reads no larger statistics file.
inline constexpr std::uint64_t kStatsReadLimit = 1024 * 1024;

struct RootStats {
  std::string outcome;  // a build outcome text; never holds a LF once written
  std::uint64_t files_left = 0;
  std::uint64_t table_files = 0;
  std::uint64_t rich = 0;
  std::uint64_t large_binary = 0;
  std::uint64_t large_binary_bytes = 0;
  std::uint64_t large_unreadable = 0;
  std::uint64_t binary_known = 0;
  std::uint64_t binary_learned = 0;
  std::uint64_t unreadable = 0;
  std::uint64_t indexed = 0;
  std::uint64_t utf16_32 = 0;
  std::uint64_t large_text = 0;
  std::uint64_t large_text_bytes = 0;
  std::uint64_t large_text_max = 0;
  std::uint64_t builder = 0;  // the builder's generation
  // The segment files, filled by fill_sizes.
  std::uint64_t segments = 0;
  std::uint64_t pairs = 0;
  std::uint64_t dictionary_bytes = 0;
  std::uint64_t lists_bytes = 0;
  std::uint64_t files_bytes = 0;
  std::uint64_t disk_bytes = 0;

  bool operator==(const RootStats&) const = default;
};

// One counter of RootStats: its key in the file and its member.
struct RootCount {
  std::string_view name;
  std::uint64_t RootStats::*member;
};

// Every counter, in file order.
inline constexpr std::array<RootCount, 21> kRootCounts = {{
    {"files_left", &RootStats::files_left},
    {"table_files", &RootStats::table_files},
    {"rich", &RootStats::rich},
    {"large_binary", &RootStats::large_binary},
    {"large_binary_bytes", &RootStats::large_binary_bytes},
    {"large_unreadable", &RootStats::large_unreadable},
    {"binary_known", &RootStats::binary_known},
    {"binary_learned", &RootStats::binary_learned},
    {"unreadable", &RootStats::unreadable},
    {"indexed", &RootStats::indexed},
    {"utf16_32", &RootStats::utf16_32},
    {"large_text", &RootStats::large_text},
    {"large_text_bytes", &RootStats::large_text_bytes},
    {"large_text_max", &RootStats::large_text_max},
    {"builder", &RootStats::builder},
    {"segments", &RootStats::segments},
    {"pairs", &RootStats::pairs},
    {"dictionary_bytes", &RootStats::dictionary_bytes},
    {"lists_bytes", &RootStats::lists_bytes},
    {"files_bytes", &RootStats::files_bytes},
    {"disk_bytes", &RootStats::disk_bytes},
}};

// The text of build-stats.txt. An outcome holding a LF is cut there.
std::string encode_stats(const RootStats& stats);

// The statistics in `text`; nothing when it is empty, has no "version=1"
// line, holds a line without "=", or a counter whose value is not 1 or more
// decimal digits that fit in 64 bits. CR is part of a value, not a line end.
std::optional<RootStats> decode_stats(std::string_view text);

// Writes folder/"build-stats.txt" atomically; false leaves the old file.
bool save_stats(const std::filesystem::path& folder, const RootStats& stats);
// Nothing when the file is missing, larger than 1 MiB or does not decode.
std::optional<RootStats> load_stats(const std::filesystem::path& folder);

// Sets "segments" to the number of views, "pairs" to the sum of their
// posting counts and the four byte counts to the sums of their sizes.
void fill_sizes(std::span<const SegmentView> views, RootStats& stats);

}  // namespace editor::cidx
