/*
 * Computes the changes between two snapshots of one piece table as patch hunks, or just their
 * size. It compares where pieces point in the table's buffers, not the text itself, so equal text
 * stored at another buffer position counts as changed. Ranges both snapshots share become runs,
 * the gaps between runs become edits, and edits lying close together are merged. Both snapshots
 * must belong to the table passed in.
 */
#include "editor/recovery/SnapshotHunks.h"

#include <algorithm>

namespace editor {
namespace {

struct Placed {
  Piece piece;
  std::uint64_t offset = 0;  // document offset within its snapshot
};

// `length` bytes that both snapshots take from the same buffer range, with their document offset
// in each.
struct SharedRun {
  std::uint64_t base = 0;
  std::uint64_t current = 0;
  std::uint64_t length = 0;
};

// Base range [base_begin, base_end) became current range [current_begin, current_end).
struct Edit {
  std::uint64_t base_begin = 0;
  std::uint64_t base_end = 0;
  std::uint64_t current_begin = 0;
  std::uint64_t current_end = 0;
};

std::vector<Placed> placed(const PieceTable& table, const PieceTable::Snapshot& snapshot) {
  std::vector<Placed> out;
  std::uint64_t offset = 0;
  for (const Piece& piece : table.pieces(snapshot)) {
    out.push_back({piece, offset});
    offset += piece.length;
  }
  return out;
}

// `base` is taken by value because it is sorted here by buffer position. `current` stays in
// document order, so the runs come out in rising current offset.
std::vector<SharedRun> shared_runs(std::vector<Placed> base, const std::vector<Placed>& current) {
  const auto key_less = [](const Placed& a, const Placed& b) {
    return a.piece.buffer != b.piece.buffer ? a.piece.buffer < b.piece.buffer : a.piece.start < b.piece.start;
  };
  std::sort(base.begin(), base.end(), key_less);
  std::vector<SharedRun> runs;
  for (const Placed& p : current) {
    // First base piece of a later buffer, or of the same buffer ending after p starts.
    auto r = std::partition_point(base.begin(), base.end(), [&](const Placed& q) {
      if (q.piece.buffer != p.piece.buffer) return q.piece.buffer < p.piece.buffer;
      return q.piece.start + q.piece.length <= p.piece.start;
    });
    const std::uint64_t p_end = p.piece.start + p.piece.length;
    for (; r != base.end() && r->piece.buffer == p.piece.buffer && r->piece.start < p_end; ++r) {
      const std::uint64_t lo = std::max(r->piece.start, p.piece.start);
      const std::uint64_t hi = std::min(r->piece.start + r->piece.length, p_end);
      // Say base holds buffer bytes 0 to 100 at offset 0, and a current piece holds bytes 50 to
      // 100 at offset 45. Then `lo` is 50, `hi` is 100, and the run is base 50, current 45, length
      // 50.
      const SharedRun run{r->offset + lo - r->piece.start, p.offset + lo - p.piece.start, hi - lo};
      // Joins runs that touch in both texts, so a piece that was merely split does not break up
      // unchanged text.
      if (!runs.empty() && runs.back().base + runs.back().length == run.base &&
          runs.back().current + runs.back().length == run.current) {
        runs.back().length += run.length;
      } else {
        runs.push_back(run);
      }
    }
  }
  return runs;
}

void add_edit(std::vector<Edit>& edits, const Edit& edit, std::uint64_t context) {
  // Closer edits would have overlapping context. With a context of 32, a gap of 63 unchanged bytes
  // is merged into one edit and a gap of 64 is not. Edits must arrive in rising base order, or the
  // unsigned subtraction wraps.
  if (!edits.empty() && edit.base_begin - edits.back().base_end < 2 * context) {
    edits.back().base_end = edit.base_end;
    edits.back().current_end = edit.current_end;
  } else {
    edits.push_back(edit);
  }
}

std::vector<Edit> edits_of(const PieceTable& table, const PieceTable::Snapshot& base,
                           const PieceTable::Snapshot& current, std::uint64_t context) {
  // The same root means the same tree, so there is nothing to compare.
  if (base.root == current.root) return {};
  const auto runs = shared_runs(placed(table, base), placed(table, current));
  std::vector<Edit> edits;
  std::uint64_t h = 0;  // position in the base
  std::uint64_t g = 0;  // position in the current text
  for (const SharedRun& run : runs) {
    // `g` stays put, so the moved text falls into the next edit as inserted. If blocks of 10 and
    // 20 bytes swap places, the 20 are kept, and the 10 are removed at the front and inserted at
    // the end.
    if (run.base < h) continue;  // behind us in the base: moved text
    if (run.base != h || run.current != g) add_edit(edits, {h, run.base, g, run.current}, context);
    h = run.base + run.length;
    g = run.current + run.length;
  }
  // Covers whatever follows the last shared run, or both whole texts when nothing is shared.
  if (h != base.length || g != current.length) add_edit(edits, {h, base.length, g, current.length}, context);
  return edits;
}

}  // namespace

std::vector<patch::Hunk> snapshot_hunks(const PieceTable& table, const PieceTable::Snapshot& base,
                                        const PieceTable::Snapshot& current, std::uint64_t context) {
  std::vector<patch::Hunk> hunks;
  for (const Edit& edit : edits_of(table, base, current, context)) {
    patch::Hunk hunk;
    hunk.offset = edit.base_begin;
    // Near the start there is less context to take: an edit at byte 5 gets 5 bytes.
    const std::uint64_t before = std::min(context, edit.base_begin);
    hunk.before = table.substr(base, edit.base_begin - before, before);
    hunk.removed = table.substr(base, edit.base_begin, edit.base_end - edit.base_begin);
    hunk.inserted = table.substr(current, edit.current_begin, edit.current_end - edit.current_begin);
    hunk.after = table.substr(base, edit.base_end, context);
    hunks.push_back(std::move(hunk));
  }
  return hunks;
}

// Adds removed and inserted bytes without copying any text. Context bytes are not counted, but
// `context` still matters through merging: two one-byte replacements 10 bytes apart total 4 with a
// context of 0, and 24 with 32, as the merged edit spans 12 bytes on each side.
std::uint64_t snapshot_change_bytes(const PieceTable& table, const PieceTable::Snapshot& base,
                                    const PieceTable::Snapshot& current, std::uint64_t context) {
  std::uint64_t total = 0;
  for (const Edit& edit : edits_of(table, base, current, context)) {
    total += (edit.base_end - edit.base_begin) + (edit.current_end - edit.current_begin);
  }
  return total;
}

}  // namespace editor
