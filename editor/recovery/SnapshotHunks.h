// What changed between two snapshots of one piece table, as text-patch hunks.
//
//   auto hunks = editor::snapshot_hunks(table, saved_snapshot, table.snapshot(), 64);
//   if (editor::snapshot_change_bytes(table, saved, now, 64) <= limit) ...
//
// Both snapshots take their bytes from the table's two buffers, which only
// grow, so the bytes they share are exactly the buffer ranges both reference:
// no byte-by-byte diff is needed and the cost follows the number of pieces,
// not the size of the text. Text that moved counts as removed and inserted.
// Reads the table and changes nothing; runs on the table's owning thread.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/recovery/TextPatch.h"
#include "editor/text/PieceTable.h"

namespace editor {

// One hunk per edit, each with up to `context` bytes of base text on either
// side. Edits closer than 2 x context bytes in the base are merged, so no
// hunk's context overlaps the next hunk's change. Both snapshots must come
// from `table`.
std::vector<patch::Hunk> snapshot_hunks(const PieceTable& table, const PieceTable::Snapshot& base,
                                        const PieceTable::Snapshot& current, std::uint64_t context);

// Sum over the same edits of removed plus inserted bytes: exactly what the
// hunks' `removed` and `inserted` texts will hold.
std::uint64_t snapshot_change_bytes(const PieceTable& table, const PieceTable::Snapshot& base,
                                    const PieceTable::Snapshot& current, std::uint64_t context);

}  // namespace editor
