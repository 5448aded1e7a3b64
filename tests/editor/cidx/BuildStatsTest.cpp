/*
 * Checks the build statistics as text, as a file and as sums over segments. The text is one
 * name=value line per counter; the encoder writes one exact form, while the decoder takes looser
 * input but refuses numbers it cannot hold. Saving and loading wrap these two with a fixed file
 * name and a size limit, and any text that decodes must survive another round trip.
 */
#include "editor/cidx/BuildStats.h"
#include "SegmentTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace editor::cidx {
namespace {

using testing::TempFolder;
using testing::write_file;

// Gives each counter its position times 1000, so two swapped fields or a changed order show up in
// the text. The last one is then set to 2^64 - 1, the largest value the type holds.
RootStats numbered_stats() {
  RootStats stats;
  stats.outcome = "finished";
  std::uint64_t value = 0;
  for (const RootCount& count : kRootCounts) stats.*count.member = value++ * 1000;
  stats.disk_bytes = 18446744073709551615ull;
  return stats;
}

TEST(BuildStats, EncodesTheExactText) {
  const std::string expected =
      "version=1\n"
      "outcome=finished\n"
      "files_left=0\n"
      "table_files=1000\n"
      "rich=2000\n"
      "large_binary=3000\n"
      "large_binary_bytes=4000\n"
      "large_unreadable=5000\n"
      "binary_known=6000\n"
      "binary_learned=7000\n"
      "unreadable=8000\n"
      "indexed=9000\n"
      "utf16_32=10000\n"
      "large_text=11000\n"
      "large_text_bytes=12000\n"
      "large_text_max=13000\n"
      "builder=14000\n"
      "segments=15000\n"
      "pairs=16000\n"
      "dictionary_bytes=17000\n"
      "lists_bytes=18000\n"
      "files_bytes=19000\n"
      "disk_bytes=18446744073709551615\n";
  EXPECT_EQ(encode_stats(numbered_stats()), expected);
  EXPECT_EQ(decode_stats(expected), numbered_stats());

  RootStats cut;
  // A line break inside the outcome would start a new line of the format, so the encoder keeps
  // just the part before it. The 38 characters compared are 10 for the version line and 28 for the
  // outcome line.
  cut.outcome = "stopped: disk space\nsecond line";
  const std::string text = encode_stats(cut);
  EXPECT_EQ(text.substr(0, 38), "version=1\noutcome=stopped: disk space\n");
  ASSERT_TRUE(decode_stats(text));
  EXPECT_EQ(decode_stats(text)->outcome, "stopped: disk space");
}

TEST(BuildStats, DecoderRefusesMalformedTexts) {
  // Each text has one defect. A number has to be plain digits up to 2^64 - 1; one more is refused
  // and does not wrap to 0. A carriage return counts as part of the value, so "1\r" is not version
  // 1.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"an empty text", ""},
      {"no version line", "outcome=finished\nindexed=3\n"},
      {"version 2", "version=2\n"},
      {"a CR LF version line", "version=1\r\n"},
      {"a line without =", "version=1\nindexed\n"},
      {"an empty value", "version=1\nindexed=\n"},
      {"a minus sign", "version=1\nindexed=-1\n"},
      {"a plus sign", "version=1\nindexed=+1\n"},
      {"a letter after the digits", "version=1\nindexed=12a\n"},
      {"a space after the digits", "version=1\nindexed=12 \n"},
      {"2^64", "version=1\nindexed=18446744073709551616\n"},
      {"far above 2^64", "version=1\nindexed=99999999999999999999999\n"},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_stats(c.text)) << c.what;
}

TEST(BuildStats, DecoderAcceptsWhatAWriterMightLeave) {
  // The version line may stand anywhere, and blank lines and unknown names are skipped, the latter
  // without a look at their value. A line is split at its first "=", so the outcome keeps the
  // second one, and its carriage return too.
  const auto stats = decode_stats(
      "\n"
      "indexed=007\n"
      "unknown_counter=abc\n"
      "=starts with equals\n"
      "pairs=1\n"
      "version=1\n"
      "pairs=18446744073709551615\n"
      "outcome=a=b\r\n"
      "\n"
      "rich=5");
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->indexed, 7u);
  EXPECT_EQ(stats->pairs, 18446744073709551615ull) << "a later line wins";
  EXPECT_EQ(stats->outcome, "a=b\r");
  EXPECT_EQ(stats->rich, 5u) << "a last line without LF counts";
  EXPECT_EQ(stats->builder, 0u) << "counters not named stay zero";
}

TEST(BuildStats, DecodesDamagedTextsToSomethingThatEncodesBackAlike) {
  const std::string good = encode_stats(numbered_stats());
  // The fixed seed gives the same damaged texts in each run, so a reported round can be repeated.
  std::mt19937 random(17);
  const char alphabet[] = "=\n\r09ax-";
  for (int round = 0; round < 2000; ++round) {
    std::string text = good;
    for (int i = 0, edits = 1 + random() % 4; i < edits; ++i) {
      // The alphabet aims at the format's own characters: separators, digits and signs. The minus
      // 1 leaves out the array's closing NUL.
      text[random() % text.size()] = alphabet[random() % (sizeof alphabet - 1)];
    }
    // About a quarter of the texts are also cut short, possibly to nothing.
    if (random() % 4 == 0) text.resize(random() % text.size());
    const auto decoded = decode_stats(text);
    if (!decoded) continue;
    // Compares statistics, not texts: encoding drops unknown lines and leading zeros, so the
    // damaged text itself would not come back.
    EXPECT_EQ(decode_stats(encode_stats(*decoded)), decoded) << "round " << round;
  }
}

TEST(BuildStats, SavesAndLoadsWithinTheSizeLimit) {
  TempFolder folder;
  EXPECT_FALSE(load_stats(folder.path())) << "missing";
  ASSERT_TRUE(save_stats(folder.path(), numbered_stats()));
  EXPECT_EQ(load_stats(folder.path()), numbered_stats());
  // Nothing but the statistics file may remain in the folder after a save.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"build-stats.txt"});

  std::string padded = "version=1\nindexed=4\n";
  // Blank lines are skipped by the decoder, so this fills the text to the exact limit without
  // changing its meaning. One more byte then fails by size alone.
  padded += std::string(kStatsReadLimit - padded.size(), '\n');
  write_file(folder / "build-stats.txt", padded);
  ASSERT_TRUE(load_stats(folder.path())) << "exactly 1 MiB";
  EXPECT_EQ(load_stats(folder.path())->indexed, 4u);
  write_file(folder / "build-stats.txt", padded + "\n");
  EXPECT_FALSE(load_stats(folder.path())) << "one byte over 1 MiB";
  write_file(folder / "build-stats.txt", "outcome=finished\n");
  EXPECT_FALSE(load_stats(folder.path())) << "undecodable";
}

TEST(BuildStats, FillsSizesFromTheOpenSegments) {
  TempFolder folder;
  ASSERT_TRUE(testing::write_text_segment(folder / "1.seg", {{"a", "abcd"}, {"b", "abc"}}));
  ASSERT_TRUE(testing::write_text_segment(folder / "2.seg", {{"c", "xyz", "stored"}}));
  const std::string first = testing::read_file(folder / "1.seg");
  const std::string second = testing::read_file(folder / "2.seg");
  const std::vector<SegmentView> views = {*SegmentView::open(first), *SegmentView::open(second)};
  // Starts from filled counters, to show that the sizes are replaced, not added to, and the rest
  // is kept.
  RootStats stats = numbered_stats();
  fill_sizes(views, stats);
  EXPECT_EQ(stats.segments, 2u);
  // "abcd" holds two runs of three characters and "abc" one, which makes 3; "xyz" adds 1. "abc"
  // occurs in both files of the first segment and counts for each.
  EXPECT_EQ(stats.pairs, 3u + 1);
  EXPECT_EQ(stats.disk_bytes, first.size() + second.size());
  EXPECT_EQ(stats.dictionary_bytes, views[0].sizes().dictionary + views[1].sizes().dictionary);
  EXPECT_EQ(stats.lists_bytes, views[0].sizes().lists + views[1].sizes().lists);
  EXPECT_EQ(stats.files_bytes, views[0].sizes().files + views[1].sizes().files);
  EXPECT_EQ(stats.indexed, 9000u) << "other counters are left alone";
}

}  // namespace
}  // namespace editor::cidx
