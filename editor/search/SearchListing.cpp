/*
 * Turns a listed entry back into a path, either full for opening or root-relative for filtering.
 * The index points into the table or, when in_overlay is set, runs on across the overlay folders,
 * with overlay_dir picking the folder. Lookups are unchecked, so the entry must have an index and
 * match this listing's table or overlay.
 */
#include "editor/search/SearchListing.h"

#include "editor/files/FileTable.h"
#include "editor/files/FileTableOverlay.h"

namespace editor::detail {
namespace {

// The overlay file of an entry: its folder and its name.
const OverlayFile& overlay_file(const FileTableOverlay& overlay, const Entry& entry) {
  const auto dir = static_cast<std::size_t>(entry.overlay_dir);
  // If the folder's first file is 10, flat index 12 becomes files[2].
  const auto first = overlay.dir_first_file()[dir];
  return overlay.dirs()[dir].files[static_cast<std::size_t>(entry.index) - first];
}

}  // namespace

std::string Listing::open_path(const Entry& entry) const {
  // Overlay entries need the table too, because the root comes from it.
  std::string path = table->root().native();
  const auto index = static_cast<std::size_t>(entry.index);
  if (!entry.in_overlay) {
    const std::string& folder = table->dir_paths()[table->data().file_dir[index]];
    if (!folder.empty()) append_path_part(path, folder);
    append_path_part(path, table->file_name(index));
    return path;
  }
  const OverlayDir& dir = overlay->dirs()[static_cast<std::size_t>(entry.overlay_dir)];
  if (!dir.path.empty()) append_path_part(path, dir.path);
  append_path_part(path, overlay_file(*overlay, entry).name);
  return path;
}

std::string Listing::relative_path(const Entry& entry) const {
  // No separator is added here, so a non-empty overlay_dirs string must bring its own.
  if (entry.in_overlay)
    return overlay_dirs[static_cast<std::size_t>(entry.overlay_dir)] + overlay_file(*overlay, entry).name;
  const auto index = static_cast<std::size_t>(entry.index);
  const std::string& dir = table->dir_paths()[table->data().file_dir[index]];
  std::string rel = dir;
  if (!rel.empty()) rel += '/';
  rel.append(table->file_name(index));
  return rel;
}

void append_path_part(std::string& path, std::string_view part) {
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(part);
}

}  // namespace editor::detail
