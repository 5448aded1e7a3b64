/*
 * Checks how text becomes the distinct three-byte sequences that the index is built from. The
 * collector folds capitals to small letters first, so the expected results come either from
 * literal lists or from raw_trigrams, a plain reference run over bytes folded by hand. Text goes
 * in whole through `collect`, or in pieces through `begin`, any number of `feed` calls and `end`;
 * both ways must give the same list in the same order.
 */
#include "editor/cidx/TrigramCollector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace editor::cidx {
namespace {

using Grams = std::vector<std::uint32_t>;

// Distinct trigrams of bytes taken as they are, in order of first occurrence:
// what the collector must give for a text whose fold yields these bytes.
Grams raw_trigrams(std::string_view bytes) {
  Grams grams;
  // Written as i + 3 <= size because size - 3 would wrap around for texts shorter than three
  // bytes.
  for (std::size_t i = 0; i + 3 <= bytes.size(); ++i) {
    // The first byte goes highest: "abc" gives 0x616263.
    const std::uint32_t gram = static_cast<std::uint8_t>(bytes[i]) << 16 |
                               static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                               static_cast<std::uint8_t>(bytes[i + 2]);
    bool known = false;
    for (std::uint32_t seen : grams) known = known || seen == gram;
    if (!known) grams.push_back(gram);
  }
  return grams;
}

// Results are compared as text so that a failure prints readable trigrams. Order counts in this
// comparison.
std::string hex(const Grams& grams) {
  std::string out;
  char buffer[16];
  for (std::uint32_t gram : grams) {
    std::snprintf(buffer, sizeof buffer, "%06X ", gram);
    out += buffer;
  }
  return out;
}

TEST(TrigramCollector, YieldsDistinctTrigramsInOrderOfFirstOccurrence) {
  const struct {
    std::string text;
    Grams expected;
  } cases[] = {
      {"abc", {0x616263}},
      {"ABC", {0x616263}},
      {"abcabc", {0x616263, 0x626361, 0x636162}},
      {"", {}},
      {"a", {}},
      {"ab", {}},
      {"\xC3\x84" "bc", {0xC3A462, 0xA46263}},
  };
  // One collector serves all cases, so anything left over from an earlier text would show in a
  // later one.
  TrigramCollector collector;
  for (const auto& c : cases) {
    EXPECT_EQ(hex(collector.collect(c.text)), hex(c.expected)) << "text \"" << c.text << "\"";
  }
}

TEST(TrigramCollector, FoldsCapitalsAndLeavesOtherBytesAsTheyAre) {
  // Each text must collect exactly like the bytes it folds to.
  const struct {
    const char* what;
    std::string text;
    // Written out by hand, never computed. Folding can change the lead byte too: D0 AF becomes D1
    // 8F, so the lead cannot be settled until the byte after it is known.
    std::string folded;
  } cases[] = {
      {"Cyrillic capital ya", "a\xD0\xAF", "a\xD1\x8F"},
      {"Cyrillic capital io", "a\xD0\x81", "a\xD1\x91"},
      {"Cyrillic capital dzhe", "a\xD0\x8F", "a\xD1\x9F"},
      {"Greek capital sigma", "a\xCE\xA3", "a\xCF\x83"},
      {"Greek capital alpha and omega", "\xCE\x91\xCE\xA9", "\xCE\xB1\xCF\x89"},
      {"Latin-1 capital A with grave", "\xC3\x80z", "\xC3\xA0z"},
      {"multiplication sign stays", "a\xC3\x97", "a\xC3\x97"},
      {"unassigned Greek CE A2 stays", "a\xCE\xA2", "a\xCE\xA2"},
      {"already small Cyrillic stays", "a\xD1\x8F", "a\xD1\x8F"},
      {"four-byte emoji stays", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"overlong capital A folds", "\xC1\x81" "bc", "\xC1\xA1" "bc"},
      {"three-byte overlong capital A folds", "\xE0\x81\x81" "b", "\xE0\x81\xA1" "b"},
      {"lead byte then ASCII capital", "\xD0" "BC", "\xD0" "bc"},
      {"lead byte then another sequence", "\xD0\xD0\xAF", "\xD0\xD1\x8F"},
      {"sequence open at the end stays", "ab\xE2\x82", "ab\xE2\x82"},
      {"capital lead of an unfinished sequence stays", "ab\xD0", "ab\xD0"},
      {"stray continuation bytes stay", "\x80\xBF" "A\xBF", "\x80\xBF" "a\xBF"},
      {"bytes F8 to FF stay", "\xF8\xFF" "A\xFE", "\xF8\xFF" "a\xFE"},
  };
  TrigramCollector collector;
  for (const auto& c : cases) {
    EXPECT_EQ(hex(collector.collect(c.text)), hex(raw_trigrams(c.folded))) << c.what;
  }
}

TEST(TrigramCollector, FeedingInPiecesFoldsAsIfFedWhole) {
  const std::string text = "\xD0\xAF" "Ab\xCE\xA3\xF0\x9F\x98\x80" "C\xE2\x82\xAC\xD0\x81" "z\xC3\x84";
  TrigramCollector collector;
  // Kept as a copy, since the same collector is used again below.
  const Grams whole = collector.collect(text);
  ASSERT_FALSE(whole.empty());
  // Both ends are included, so one of the two pieces is empty at the first and last cut. The cuts
  // between also fall inside multi-byte sequences, where the fold has to carry over to the next
  // `feed`.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    collector.begin();
    collector.feed(std::string_view(text).substr(0, cut));
    collector.feed(std::string_view(text).substr(cut));
    EXPECT_EQ(hex(collector.end()), hex(whole)) << "cut at byte " << cut;
  }
  collector.begin();
  for (char byte : text) collector.feed(std::string_view(&byte, 1));
  EXPECT_EQ(hex(collector.end()), hex(whole)) << "fed one byte at a time";
}

TEST(TrigramCollector, ForgetsTheSeenSetBetweenFiles) {
  TrigramCollector collector;
  collector.collect("abcabc");
  // "abc" was already seen in the previous text and must be reported again for this one.
  EXPECT_EQ(hex(collector.collect("xabc")), hex({0x786162, 0x616263}));

  // A second `end` pushes nothing and leaves the set clear.
  collector.begin();
  collector.feed("abcd");
  collector.end();
  EXPECT_EQ(hex(collector.end()), hex({0x616263, 0x626364}));
  EXPECT_EQ(hex(collector.collect("bcd")), hex({0x626364}));

  // A file does not continue the window of the one before it.
  collector.collect("ab");
  // If the last two bytes carried over, "ab" followed by "c" would give a false "abc".
  EXPECT_TRUE(collector.collect("c").empty());
}

TEST(TrigramCollector, RandomBytesCollectLikeTheirByteByByteFeed) {
  // Random bytes exercise every mix of leads, continuations and strays; the
  // collector must never emit a trigram twice, and splitting must not matter.
  std::mt19937 random(1234);
  // The engine's numbers are fixed by the standard but this distribution's are not, so another
  // standard library may test other bytes.
  std::uniform_int_distribution<int> byte(0, 255);
  TrigramCollector collector;
  for (int round = 0; round < 200; ++round) {
    std::string text(1 + random() % 600, '\0');
    for (char& c : text) c = static_cast<char>(byte(random));
    const Grams whole = collector.collect(text);
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t gram : whole) {
      ASSERT_LT(gram, kTrigramValueCount);
      ASSERT_TRUE(seen.insert(gram).second) << "trigram emitted twice in round " << round;
    }
    // A text of n bytes has n - 2 windows. Lengths 1 and 2 occur here and need the guard, as the
    // unsigned subtraction would wrap.
    EXPECT_LE(whole.size(), text.size() < 3 ? 0 : text.size() - 2);
    collector.begin();
    std::size_t at = 0;
    while (at < text.size()) {
      // Pieces are 0 to 6 bytes long; an empty one must change nothing.
      const std::size_t length = std::min<std::size_t>(text.size() - at, random() % 7);
      collector.feed(std::string_view(text).substr(at, length));
      at += length;
    }
    ASSERT_EQ(hex(collector.end()), hex(whole)) << "round " << round;
  }
}

}  // namespace
}  // namespace editor::cidx
