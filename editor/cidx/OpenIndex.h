// A root's content index opened for searching: the manifest, and every
// segment it names mapped into memory and validated.
//
//   auto index = editor::cidx::OpenIndex::open(folder, binding);
//   if (!index.ok) rebuild();                 // absent, foreign or outdated
//   for (const editor::cidx::SegmentView& view : index.views) ...
//
// A snapshot of the folder at opening time; segments added later are seen by
// the next opening only. Read-only after `open`: any number of search threads
// may read it at once. Move-only; the views point into the mappings it owns,
// whose addresses do not change when the index moves.
#pragma once

#include "editor/cidx/Manifest.h"
#include "editor/cidx/SegmentView.h"
#include "editor/io/MappedFile.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace editor::cidx {

struct OpenIndex {
  // Loads the manifest of `folder`; when it matches `binding`, maps and opens
  // each segment it names, in manifest order. A segment that does not map or
  // does not check out is counted in `missing`; the others stay usable.
  static OpenIndex open(const std::filesystem::path& folder, const IndexBinding& binding);

  OpenIndex() = default;
  OpenIndex(OpenIndex&&) noexcept = default;
  OpenIndex& operator=(OpenIndex&&) noexcept = default;
  OpenIndex(const OpenIndex&) = delete;
  OpenIndex& operator=(const OpenIndex&) = delete;

  Manifest manifest;                // as loaded; empty when !ok
  std::vector<MappedFile> maps;     // the segments that opened, in manifest order
  std::vector<SegmentView> views;   // one per mapping; the position is the view index
  std::vector<std::uint32_t> view_ids;  // the segment id of each view
  std::uint64_t missing = 0;        // manifest segments that did not map or check out
  bool ok = false;                  // the manifest loaded and matched the binding
};

}  // namespace editor::cidx
