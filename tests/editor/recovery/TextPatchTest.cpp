/*
 * Tests the patch format and its use. A patch is a list of hunks, each with an offset, the text
 * before, the removed and inserted text, and the text after. Hunks come from comparing two texts,
 * pass through a binary encoding, are checked against a target and are then applied at given
 * positions. When the target has changed since, the positions are searched for first, and that
 * search either places the whole list or gives no positions.
 */
#include "editor/recovery/TextPatch.h"

#include <gtest/gtest.h>

#include <random>

namespace editor::patch {
namespace {

// Encodes a number low byte first, as the blob stores its hunk count.
std::string u32le(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return out;
}

TEST(TextPatchDiff, GivesOneHunkBetweenPrefixAndSuffix) {
  struct Case {
    std::string base, changed;
    Hunk expected;
  };
  // The common prefix is taken first and the suffix may not overlap it. For "aaaa" to "aa" the
  // prefix uses up both letters of the new text, so the removal is put at offset 2 with nothing
  // after it.
  const Case cases[] = {
      {"abc", "abXc", {2, "ab", "", "X", "c"}},
      {"abc", "ab", {2, "ab", "c", "", ""}},
      {"", "new", {0, "", "", "new", ""}},
      {"aaaa", "aa", {2, "aa", "aa", "", ""}},
      {"0123456789", "01x89", {2, "01", "234567", "x", "89"}},
  };
  for (const Case& c : cases) {
    const auto hunks = diff(c.base, c.changed, 64);
    ASSERT_EQ(hunks.size(), 1u) << c.base << " -> " << c.changed;
    EXPECT_EQ(hunks[0], c.expected) << c.base << " -> " << c.changed;
    EXPECT_TRUE(fits_at(c.base, hunks));
    EXPECT_EQ(apply(c.base, hunks, {hunks[0].offset}), c.changed);
  }
  EXPECT_TRUE(diff("same", "same", 64).empty());
  const auto short_context = diff("0123456789", "01234X6789", 2);
  // Context is cut to the 2 bytes nearest the change on each side.
  EXPECT_EQ(short_context[0], (Hunk{5, "34", "5", "X", "67"}));
}

TEST(TextPatchCodec, RoundTripsAndRefusesMalformedBlobs) {
  const std::string empty = encode({});
  // The explicit length keeps the four zero bytes of the hunk count, which a plain literal would
  // lose.
  EXPECT_EQ(empty, std::string("KPH1\0\0\0\0", 8));
  ASSERT_TRUE(decode(empty).has_value());
  EXPECT_TRUE(decode(empty)->empty());
  // A blob must be used up exactly, so a trailing byte is refused.
  EXPECT_FALSE(decode(empty + "x").has_value());
  EXPECT_FALSE(decode(empty.substr(0, 7)).has_value());
  EXPECT_FALSE(decode("KPH2" + u32le(0)).has_value());

  const std::vector<Hunk> hunks = {{3, "ab", "c", "XY", "de"}, {40, "", "", "tail", ""}};
  const std::string blob = encode(hunks);
  EXPECT_EQ(decode(blob), hunks);
  // Every shorter prefix has to fail, including cuts that fall between two hunks, because the
  // count in front promises more.
  for (std::size_t cut = 0; cut < blob.size(); ++cut) {
    EXPECT_FALSE(decode(blob.substr(0, cut)).has_value()) << "cut at " << cut;
  }
  // A million hunks cannot fit in 100 bytes: refused before anything is allocated.
  EXPECT_FALSE(decode("KPH1" + u32le(1'000'000) + std::string(92, '\0')).has_value());
}

TEST(TextPatchCodec, DecodeSurvivesRandomMutations) {
  const std::string blob = encode({{1, "a", "bc", "d", "ef"}, {9, "gh", "", "ijk", "l"}, {30, "", "m", "", ""}});
  std::mt19937 rng(1234);
  for (int round = 0; round < 20000; ++round) {
    std::string mutated = blob;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // Overwrites a byte, cuts the blob short or inserts a byte.
      switch (rng() % 3) {
        case 0: mutated[rng() % mutated.size()] = static_cast<char>(rng()); break;
        case 1: mutated.resize(rng() % (mutated.size() + 1)); break;
        default: mutated.insert(rng() % (mutated.size() + 1), 1, static_cast<char>(rng())); break;
      }
      // Overwriting takes a remainder by the size, so the blob must not stay empty for the next
      // edit.
      if (mutated.empty()) mutated = "K";
    }
    const auto decoded = decode(mutated);
    if (decoded) {
      // The blob has no checksum, so a changed letter inside a hunk may well decode. Encoding the
      // result again must then give the same bytes, which proves that the decoder ignored nothing.
      EXPECT_EQ(encode(*decoded), mutated);
    }
  }
}

TEST(TextPatchFitsAt, ChecksContextAndOrder) {
  const std::string text = "hello world";
  EXPECT_TRUE(fits_at(text, {{6, "o ", "wor", "", "ld"}}));
  EXPECT_FALSE(fits_at(text, {{6, "o ", "war", "", "ld"}}));
  // The text has 11 bytes, so offset 12 is beyond even its end.
  EXPECT_FALSE(fits_at(text, {{12, "", "", "x", ""}}));
  // A pure insertion still claims one byte, so a second hunk at its offset does not fit.
  EXPECT_FALSE(fits_at(text, {{2, "", "", "x", ""}, {2, "", "", "y", ""}}));
  EXPECT_TRUE(fits_at(text, {{2, "", "", "x", ""}, {3, "", "", "y", ""}}));
}

TEST(TextPatchLocate, PicksTheNearerPlaceAndTheEarlierOnATie) {
  const std::string filler(30, '.');
  // The hunk expects its context at offset 30; copies stand 10 before and 10 after.
  std::string text = std::string(20, '.') + "CTX" + std::string(17, '.') + "CTX" + filler;
  // The offset points behind the context, so the 3 bytes of "CTX" are expected at 30 and the hunk
  // itself at 33. The copies start at 20 and 40, which gives candidates 23 and 43, both 10 away.
  const Hunk hunk{33, "CTX", "", "!", ""};
  auto placed = locate(text, {hunk});
  ASSERT_EQ(placed.failed, 0u);
  EXPECT_EQ(placed.positions, std::vector<std::uint64_t>{23});

  text = std::string(21, '.') + "CTX" + std::string(16, '.') + "CTX" + filler;  // 9 before, 10 after
  placed = locate(text, {hunk});
  EXPECT_EQ(placed.positions, std::vector<std::uint64_t>{24});
  text = std::string(19, '.') + "CTX" + std::string(18, '.') + "CTX" + filler;  // 11 before, 10 after
  placed = locate(text, {hunk});
  EXPECT_EQ(placed.positions, std::vector<std::uint64_t>{43});
}

TEST(TextPatchLocate, ReportsUnplaceableHunksWithoutPositions) {
  const std::string text = "alpha beta gamma";
  const auto placed = locate(text, {{0, "", "alpha", "A", ""}, {6, "", "zeta", "Z", ""}, {11, "", "gamma", "G", ""}});
  // Two of the three hunks would fit, but one that cannot be placed withholds all positions, so a
  // caller cannot apply half a patch.
  EXPECT_EQ(placed.failed, 1u);
  EXPECT_TRUE(placed.positions.empty());
}

TEST(TextPatchLocate, AppliesOnAShiftedText) {
  const std::string base = "line one\nline two\nline three\n";
  const std::string edited = "line one\nline 2\nline three\n";
  // Gives one hunk at offset 14 that replaces "two" with "2". In the shifted text it has to be
  // found at 19.
  const auto hunks = diff(base, edited, 64);
  const std::string shifted = "12345" + base;
  EXPECT_FALSE(fits_at(shifted, hunks));
  const auto placed = locate(shifted, hunks);
  ASSERT_EQ(placed.failed, 0u);
  EXPECT_EQ(apply(shifted, hunks, placed.positions), "12345" + edited);

  // Drift carries over: the second hunk is looked for where the first one moved to.
  const std::vector<Hunk> two = {{5, "line ", "one", "1", "\n"}, {14, "line ", "two", "2", "\n"}};
  const auto both = locate(shifted, two);
  ASSERT_EQ(both.failed, 0u);
  EXPECT_EQ(apply(shifted, two, both.positions), "12345line 1\nline 2\nline three\n");
}

}  // namespace
}  // namespace editor::patch
