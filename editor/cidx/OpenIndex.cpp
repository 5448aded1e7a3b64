/*
 * Turns a folder into a searchable index: the manifest decides whether anything is mapped, then
 * its segments are opened one at a time.
 */
#include "editor/cidx/OpenIndex.h"

namespace editor::cidx {

OpenIndex OpenIndex::open(const std::filesystem::path& folder, const IndexBinding& binding) {
  OpenIndex index;
  auto manifest = load_manifest(folder);
  if (!manifest || !manifest->matches(binding)) return index;
  index.manifest = std::move(*manifest);
  index.ok = true;
  for (const std::uint32_t id : index.manifest.segments) {
    auto mapped = MappedFile::open(segment_path(folder, id));
    if (!mapped) {
      ++index.missing;
      continue;
    }
    const auto view = SegmentView::open(mapped->view());
    if (!view) {
      ++index.missing;
      continue;
    }
    // The three vectors grow together, after both steps have succeeded, so one position names the
    // same segment in each.
    index.maps.push_back(std::move(*mapped));
    index.views.push_back(*view);
    index.view_ids.push_back(id);
  }
  return index;
}

}  // namespace editor::cidx
