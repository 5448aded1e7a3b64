/*
 * Checks how two snapshots of a piece table are turned into patch hunks. A snapshot is taken
 * before the edits and another after them, and the hunks between the two must rebuild the current
 * text when applied to the base. Their offsets refer to the base text, so they can serve directly
 * as the positions to apply at. The byte count computed from the same snapshots has to agree with
 * the hunks.
 */
#include "editor/recovery/SnapshotHunks.h"

#include <gtest/gtest.h>

#include <random>

namespace editor {
namespace {

// The digit at offset i is i % 10, so a hunk that is off by a few bytes shows different text.
std::string digits(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>('0' + i % 10));
  return out;
}

TEST(SnapshotHunks, SameRootGivesNothing) {
  PieceTable table(digits(100));
  const auto snap = table.snapshot();
  EXPECT_TRUE(snapshot_hunks(table, snap, snap, 64).empty());
  EXPECT_EQ(snapshot_change_bytes(table, snap, snap, 64), 0u);
}

TEST(SnapshotHunks, InsertionAtTheStartCarriesContextAfter) {
  const std::string base = digits(100);
  PieceTable table(base);
  const auto before = table.snapshot();
  table.insert(0, "ABCDEFGHIJ");
  const auto hunks = snapshot_hunks(table, before, table.snapshot(), 64);
  ASSERT_EQ(hunks.size(), 1u);
  // Nothing precedes offset 0, so the context before is empty, while the context after has the
  // full 64 bytes of base text.
  EXPECT_EQ(hunks[0], (patch::Hunk{0, "", "", "ABCDEFGHIJ", base.substr(0, 64)}));
}

TEST(SnapshotHunks, NearbyEditsMergeByContext) {
  const std::string base = digits(300);
  // The insertions are 100 base bytes apart. Contexts of 64 on both sides need 128 and would
  // overlap, so the edits become one hunk. Contexts of 40 need only 80, and two hunks remain.
  for (const auto& [context, expected_hunks] : {std::pair{64u, 1u}, std::pair{40u, 2u}}) {
    PieceTable table(base);
    const auto before = table.snapshot();
    table.insert(100, "X");
    table.insert(201, "Y");  // 100 base bytes after the first insertion
    const auto now = table.snapshot();
    const auto hunks = snapshot_hunks(table, before, now, context);
    ASSERT_EQ(hunks.size(), expected_hunks) << "context " << context;
    if (expected_hunks == 1) {
      EXPECT_EQ(hunks[0].removed, base.substr(100, 100));
      EXPECT_EQ(hunks[0].inserted, "X" + base.substr(100, 100) + "Y");
      // A merged hunk carries the unchanged text between the edits as both removed and inserted.
      // That gives 100 bytes removed and 102 inserted, the two extra being X and Y.
      EXPECT_EQ(snapshot_change_bytes(table, before, now, context), 100u + 102u);
    }
    EXPECT_EQ(patch::apply(base, hunks, [&] {
                std::vector<std::uint64_t> at;
                for (const auto& h : hunks) at.push_back(h.offset);
                return at;
              }()),
              table.substr(0, table.size()));
  }
}

TEST(SnapshotHunks, TypeAndDeleteGivesNothingEraseAllGivesOneHunk) {
  const std::string base = digits(50);
  PieceTable table(base);
  const auto before = table.snapshot();
  table.insert(20, "q");
  table.erase(20, 1);
  // The table has been edited, yet its text equals the base again, so the comparison must look
  // beyond the fact that edits took place.
  EXPECT_TRUE(snapshot_hunks(table, before, table.snapshot(), 64).empty());
  table.erase(0, table.size());
  const auto hunks = snapshot_hunks(table, before, table.snapshot(), 64);
  ASSERT_EQ(hunks.size(), 1u);
  // No text is left on either side, so there is no context to record.
  EXPECT_EQ(hunks[0], (patch::Hunk{0, "", base, "", ""}));
}

// Applying the hunks at their own offsets to the base gives the current text,
// whatever the edits were.
TEST(SnapshotHunks, HunksReproduceTheCurrentText) {
  std::mt19937 rng(42);
  for (int round = 0; round < 60; ++round) {
    const std::string base = digits(500 + rng() % 500);
    PieceTable table(base);
    const auto before = table.snapshot();
    const int edits = 1 + static_cast<int>(rng() % 20);
    for (int e = 0; e < edits; ++e) {
      // The extra 1 lets an edit land at the very end of the text.
      const std::uint64_t at = rng() % (table.size() + 1);
      if (rng() % 2 == 0) {
        table.insert(at, std::string(1 + rng() % 8, static_cast<char>('a' + rng() % 26)));
      } else {
        // The range may be empty or reach past the end of the table, so this loop relies on erase
        // accepting both.
        table.erase(at, rng() % 30);
      }
    }
    // About a third of the rounds use no context at all, where hunks have only their removed text
    // to be checked against.
    const std::uint64_t context = rng() % 3 == 0 ? 0 : 1 + rng() % 64;
    const auto now = table.snapshot();
    const auto hunks = snapshot_hunks(table, before, now, context);
    ASSERT_TRUE(patch::fits_at(base, hunks)) << "round " << round;
    std::vector<std::uint64_t> offsets;
    std::uint64_t changed = 0;
    for (const auto& hunk : hunks) {
      offsets.push_back(hunk.offset);
      changed += hunk.removed.size() + hunk.inserted.size();
    }
    EXPECT_EQ(patch::apply(base, hunks, offsets), table.substr(0, table.size())) << "round " << round;
    // The count must match the hunks for any context, since a wider context merges more edits and
    // so changes the total.
    EXPECT_EQ(snapshot_change_bytes(table, before, now, context), changed) << "round " << round;
  }
}

}  // namespace
}  // namespace editor
