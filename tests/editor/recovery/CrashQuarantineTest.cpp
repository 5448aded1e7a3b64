/*
 * Checks a list of crash records that the caller owns. record_crash adds an entry or another
 * strike, is_quarantined looks for an entry with the same file identity, and forget removes it and
 * tells whether there was one. The list holds at most 32 entries, and when it is full a new file
 * pushes out the entry with the oldest time.
 */
#include "editor/recovery/CrashQuarantine.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

FileIdentity file(int n, std::int64_t mtime = 1000) { return {"/tmp/f" + std::to_string(n), 10, mtime}; }

TEST(CrashQuarantine, StrikesAddUpForOneIdentity) {
  std::vector<QuarantineEntry> list;
  record_crash(list, file(1), 100);
  record_crash(list, file(1), 200);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].strikes, 2);
  EXPECT_EQ(list[0].when, 200);
  EXPECT_TRUE(is_quarantined(list, file(1)));
  // Paths are compared with their case.
  EXPECT_FALSE(is_quarantined(list, {"/TMP/F1", 10, 1000}));
}

TEST(CrashQuarantine, TheThirtyThirdFileEvictsTheOldest) {
  std::vector<QuarantineEntry> list;
  // Times run from 100 to 132, so file 0 is the oldest.
  for (int i = 0; i < 33; ++i) record_crash(list, file(i), 100 + i);
  ASSERT_EQ(list.size(), kQuarantineCapacity);
  EXPECT_FALSE(is_quarantined(list, file(0)));
  EXPECT_EQ(list.front().path, file(1).path);
  EXPECT_EQ(list.back().path, file(32).path);
  record_crash(list, file(5), 1);  // a strike on an existing entry drops nothing
  EXPECT_EQ(list.size(), kQuarantineCapacity);
  EXPECT_TRUE(is_quarantined(list, file(1)));
  // On equal times the earliest listed goes.
  std::vector<QuarantineEntry> same_time;
  for (int i = 0; i < 33; ++i) record_crash(same_time, file(i), 7);
  EXPECT_FALSE(is_quarantined(same_time, file(0)));
  EXPECT_TRUE(is_quarantined(same_time, file(1)));
}

TEST(CrashQuarantine, ANewModificationTimeEndsTheQuarantine) {
  std::vector<QuarantineEntry> list;
  record_crash(list, file(1), 100);
  // An entry with size and time 0 still matches the same identity later.
  record_crash(list, {"/tmp/missing", 0, 0}, 100);
  EXPECT_FALSE(is_quarantined(list, file(1, 2000)));
  EXPECT_FALSE(forget(list, file(1, 2000)));
  EXPECT_EQ(list.size(), 2u);
  EXPECT_TRUE(is_quarantined(list, {"/tmp/missing", 0, 0}));
  EXPECT_TRUE(forget(list, file(1)));
  EXPECT_FALSE(is_quarantined(list, file(1)));
  EXPECT_EQ(list.size(), 1u);
}

}  // namespace
}  // namespace editor
