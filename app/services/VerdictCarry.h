// Carrying learned verdicts from one snapshot of a root to another: an index
// build or a released root learned them on a snapshot that is no longer the
// root's current one (or is not loaded any more), and they still describe
// every file that has not changed since.
//
//   std::uint64_t carried = kiv_app::carry_verdicts(built, tables.snapshot(root));
//
// Runs on any thread, outside every lock: it only reads the shared tables and
// overlays and writes through their atomic verdict setters.
#pragma once

#include "editor/files/FileTableOverlay.h"

#include <cstdint>

namespace kiv_app {

// For each file of `from` with a known verdict, the file of `to` at the same
// folder path with the same name, size and modification time gets that
// verdict when it has none yet (counted as learned in `to`). A known verdict
// is never replaced. A folder path that a snapshot holds twice counts once,
// its table folder first. Returns how many verdicts were carried; 0 when
// either snapshot has no table.
std::uint64_t carry_verdicts(const editor::FileTableSnapshot& from, const editor::FileTableSnapshot& to);

}  // namespace kiv_app
