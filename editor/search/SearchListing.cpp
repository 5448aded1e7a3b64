#include "editor/search/SearchListing.h"

#include "editor/files/FileTable.h"
#include "editor/files/FileTableOverlay.h"

namespace editor::detail {
namespace {

// The overlay file of an entry: its folder and its name.
const OverlayFile& overlay_file(const FileTableOverlay& overlay, const Entry& entry) {
  const auto dir = static_cast<std::size_t>(entry.overlay_dir);
  const auto first = overlay.dir_first_file()[dir];
  return overlay.dirs()[dir].files[static_cast<std::size_t>(entry.index) - first];
}

}  // namespace

std::filesystem::path Listing::open_path(const Entry& entry) const {
  if (!entry.in_overlay) return table->file_path(static_cast<std::size_t>(entry.index));
  const OverlayDir& dir = overlay->dirs()[static_cast<std::size_t>(entry.overlay_dir)];
  std::filesystem::path path = table->root();
  if (!dir.path.empty()) path /= dir.path;
  return path / overlay_file(*overlay, entry).name;
}

std::string Listing::relative_path(const Entry& entry) const {
  if (entry.in_overlay)
    return overlay_dirs[static_cast<std::size_t>(entry.overlay_dir)] + overlay_file(*overlay, entry).name;
  const auto index = static_cast<std::size_t>(entry.index);
  const std::string& dir = table->dir_paths()[table->data().file_dir[index]];
  std::string rel = dir;
  if (!rel.empty()) rel += '/';
  rel.append(table->file_name(index));
  return rel;
}

}  // namespace editor::detail
