// Preparing a content-index folder for a build without ever touching anything
// the index did not write. The folder sits in a project's ".kiv" folder,
// which can arrive with a cloned repository, so it may hold links or files of
// someone else's choosing: links are removed as links (never followed), only
// the names the index itself writes are removed, and no folder below it is
// entered.
//
//   if (!editor::cidx::reset_index_folder(dir)) return WriteFailed;   // unbound index
//   editor::cidx::clean_index_folder(dir, manifest.segments);         // reused index
//
// The index writes "manifest", "build-stats.txt", segment files "<id>.seg"
// (the id in decimal without leading zeros) and the atomic writer's
// temporary files of these.
#pragma once

#include "editor/cidx/BuildStats.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace editor::cidx {

// The id of a segment file name ("17.seg" gives 17); nothing for any other
// name, leading zeros and ids past 32 bits included.
std::optional<std::uint32_t> segment_id_of_name(std::string_view name);

// True for a name the index writes: "manifest", "build-stats.txt", a segment
// file name, or the atomic writer's temporary file of one of these.
bool is_index_file_name(std::string_view name);

// True when `dir` itself (not following a link) is a folder.
bool is_real_folder(const std::filesystem::path& dir);

// Leaves `dir` a real folder without any file the index writes. A link at
// `dir` (to anything) is removed as a link and a folder made in its place; a
// missing folder is created; in an existing folder every index file name is
// removed (links among them as links) and everything else is left alone.
// False when a removal or the creation fails, or something other than a
// folder or a link is at `dir`.
bool reset_index_folder(const std::filesystem::path& dir);

// Removes what earlier builds left in the real folder `dir`: segment files
// whose id is not in `keep` and temporary files of the atomic writer.
// Entries that are folders are never removed or entered. Errors are ignored.
void clean_index_folder(const std::filesystem::path& dir, std::span<const std::uint32_t> keep);

// save_stats into `dir` only when it is a real folder, removing a link that
// stands where the statistics file goes (the save would replace its target).
bool save_folder_stats(const std::filesystem::path& dir, const RootStats& stats);

}  // namespace editor::cidx
