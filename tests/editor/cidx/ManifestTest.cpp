/*
 * Checks that a manifest saved into a folder loads back the same, that its bytes follow a fixed
 * little-endian layout, and that input breaking that layout is refused. The layout is a 36-byte
 * header (magic at 0, version at 8, key length at 12, stamp at 16, part size at 24, segment count
 * at 32), then four bytes for each segment id, then the key. Several tests save a good manifest
 * into a temporary folder, alter its bytes and load it again. The offsets are written out by hand,
 * so a change of layout has to be carried into them.
 */
#include "editor/cidx/Manifest.h"
#include "SegmentTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace editor::cidx {
namespace {

using testing::read_file;
using testing::set_le;
using testing::TempFolder;
using testing::write_file;

TEST(Manifest, AnEmptyManifestIs36BytesAndLoadsBack) {
  TempFolder folder;
  ASSERT_TRUE(save_manifest(folder.path(), Manifest{}));
  const std::string bytes = read_file(folder / "manifest");
  EXPECT_EQ(bytes.size(), 36u);
  // The length 12 is given because the literal holds NUL bytes, where a plain C string would end.
  EXPECT_EQ(bytes.substr(0, 12), std::string("KIVCIDX\0\x02\0\0\0", 12));
  const auto loaded = load_manifest(folder.path());
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->key.empty());
  EXPECT_TRUE(loaded->segments.empty());
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"manifest"}) << "no temporary file is left";
}

TEST(Manifest, RoundTripsEveryFieldInItsLayout) {
  TempFolder folder;
  const Manifest manifest{"proj/src", 0x1122334455667788, 4'194'304, {3, 17, 0xFFFFFFFF}};
  ASSERT_TRUE(save_manifest(folder.path(), manifest));
  const std::string bytes = read_file(folder / "manifest");
  std::string expected("KIVCIDX\0", 8);
  expected += std::string("\x02\0\0\0" "\x08\0\0\0", 8);
  // The part size 4,194,304 is 0x400000, which is 00 00 40 and five more zero bytes with the low
  // byte first.
  expected += std::string("\x88\x77\x66\x55\x44\x33\x22\x11" "\0\0\x40\0\0\0\0\0", 16);
  expected += std::string("\x03\0\0\0" "\x03\0\0\0" "\x11\0\0\0" "\xFF\xFF\xFF\xFF", 16);
  expected += "proj/src";
  EXPECT_EQ(bytes, expected);
  const auto loaded = load_manifest(folder.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->key, manifest.key);
  EXPECT_EQ(loaded->stamp, manifest.stamp);
  EXPECT_EQ(loaded->part_size, manifest.part_size);
  EXPECT_EQ(loaded->segments, manifest.segments);
  // The comparison takes key, stamp and part size but no segment ids. Each line below changes one
  // of the three, and that alone has to break the match.
  EXPECT_TRUE(loaded->matches({"proj/src", 0x1122334455667788, 4'194'304}));
  EXPECT_FALSE(loaded->matches({"proj/src", 0x1122334455667788, 4'194'305}));
  EXPECT_FALSE(loaded->matches({"proj/srd", 0x1122334455667788, 4'194'304}));
  EXPECT_FALSE(loaded->matches({"proj/src", 1, 4'194'304}));
}

TEST(Manifest, RefusesSegmentIdsThatDoNotStrictlyAscend) {
  TempFolder folder;
  ASSERT_TRUE(save_manifest(folder.path(), Manifest{"k", 1, 2, {1}}));
  const std::string before = read_file(folder / "manifest");
  for (const std::vector<std::uint32_t>& ids : {std::vector<std::uint32_t>{3, 3}, {5, 4}, {1, 2, 2}}) {
    EXPECT_FALSE(save_manifest(folder.path(), Manifest{"k", 1, 2, ids})) << ids.size() << " ids";
    EXPECT_EQ(read_file(folder / "manifest"), before) << "a refused save leaves the old manifest";

    // The same ids written by hand do not load.
    std::string bytes = before;
    // Only the order of the ids is wrong in the file built here. The count is patched, the cut to
    // 36 bytes drops the old id and key, and the stored key length of 1 still fits the key added
    // last. For {3, 3} this gives 36 + 8 + 1 = 45 bytes, so the size cannot be what gets it
    // refused.
    set_le<std::uint32_t>(bytes, 32, static_cast<std::uint32_t>(ids.size()));
    bytes.resize(36);
    for (std::uint32_t id : ids) {
      bytes.resize(bytes.size() + 4);
      set_le<std::uint32_t>(bytes, bytes.size() - 4, id);
    }
    bytes += "k";
    std::filesystem::create_directories(folder / "bad");
    write_file(folder / "bad" / "manifest", bytes);
    EXPECT_FALSE(load_manifest(folder / "bad"));
  }
}

TEST(Manifest, LoadsOnlyAFileOfExactlyItsSize) {
  TempFolder folder;
  ASSERT_TRUE(save_manifest(folder.path(), Manifest{"key", 7, 9, {1, 2}}));
  // This file has 36 + 2 * 4 + 3 = 47 bytes, and the header's two counts must add up to exactly
  // the size found.
  const std::string good = read_file(folder / "manifest");
  ASSERT_TRUE(load_manifest(folder.path()));
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"one byte more", good + "x"},
      {"one byte less", good.substr(0, good.size() - 1)},
      {"shorter than the header", good.substr(0, 35)},
      {"empty", ""},
      {"version 1", [&] { std::string b = good; set_le<std::uint32_t>(b, 8, 1); return b; }()},
      {"another magic", [&] { std::string b = good; b[7] = 'X'; return b; }()},
      {"a key length past the end", [&] { std::string b = good; set_le<std::uint32_t>(b, 12, 0xFFFFFFFF); return b; }()},
      {"a segment count past the end", [&] { std::string b = good; set_le<std::uint32_t>(b, 32, 0x40000000); return b; }()},
  };
  for (const auto& c : cases) {
    write_file(folder / "manifest", c.bytes);
    EXPECT_FALSE(load_manifest(folder.path())) << c.what;
  }
  // The file has to go first, because a folder cannot be created under a name that a file holds.
  std::filesystem::remove(folder / "manifest");
  EXPECT_FALSE(load_manifest(folder.path())) << "missing";
  std::filesystem::create_directory(folder / "manifest");
  EXPECT_FALSE(load_manifest(folder.path())) << "a folder named manifest";
}

TEST(Manifest, ReadsAtMost64MiB) {
  TempFolder folder;
  // A valid manifest of exactly 64 MiB: no segments and a key of zero bytes
  // filling the rest (the file is sparse, so this costs no disk).
  std::string header(36, '\0');
  std::memcpy(header.data(), "KIVCIDX", 7);
  set_le<std::uint32_t>(header, 8, 2);
  set_le<std::uint32_t>(header, 12, static_cast<std::uint32_t>(kManifestReadLimit - 36));
  write_file(folder / "manifest", header);
  std::filesystem::resize_file(folder / "manifest", kManifestReadLimit);
  const auto loaded = load_manifest(folder.path());
  ASSERT_TRUE(loaded) << "exactly the limit loads";
  EXPECT_EQ(loaded->key.size(), kManifestReadLimit - 36);

  // The key length grows along with the file, 36 + (limit - 35) = limit + 1, so header and size
  // still agree and only the limit can cause the refusal.
  set_le<std::uint32_t>(header, 12, static_cast<std::uint32_t>(kManifestReadLimit - 35));
  write_file(folder / "manifest", header);
  std::filesystem::resize_file(folder / "manifest", kManifestReadLimit + 1);
  EXPECT_FALSE(load_manifest(folder.path())) << "one byte over the limit is not read";
}

TEST(Manifest, LoadsDamagedFilesOnlyWhenTheyStillCheckOut) {
  TempFolder folder;
  ASSERT_TRUE(save_manifest(folder.path(), Manifest{"some/key", 5, 6, {1, 4, 9, 12}}));
  const std::string good = read_file(folder / "manifest");
  // The seed is fixed, so the round number in a failure message is enough to find the same bytes
  // again.
  std::mt19937 random(31);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    for (int i = 0, flips = 1 + random() % 3; i < flips; ++i) {
      bytes[random() % bytes.size()] ^= static_cast<char>(1 << (random() % 8));
    }
    // About a third of the rounds also change the length, to between 0 and 67 bytes for this file
    // of 60.
    if (random() % 3 == 0) bytes.resize(random() % (bytes.size() + 8), 'x');
    write_file(folder / "manifest", bytes);
    const auto loaded = load_manifest(folder.path());
    // A refusal is a good outcome. A load can succeed too, since a flip in the stamp gives another
    // valid stamp and two flips of the same bit cancel out.
    if (!loaded) continue;
    EXPECT_EQ(bytes.size(), 36 + 4 * loaded->segments.size() + loaded->key.size()) << "round " << round;
    EXPECT_TRUE(std::is_sorted(loaded->segments.begin(), loaded->segments.end())) << "round " << round;
  }
}

// Ids appear in plain decimal without padding, and the largest shows that they are printed as
// unsigned numbers.
TEST(Manifest, NamesSegmentFilesByTheirId) {
  EXPECT_EQ(segment_path("/idx", 17), std::filesystem::path("/idx/17.seg"));
  EXPECT_EQ(segment_path("/idx", 0), std::filesystem::path("/idx/0.seg"));
  EXPECT_EQ(segment_path("idx", 4294967295u), std::filesystem::path("idx/4294967295.seg"));
}

}  // namespace
}  // namespace editor::cidx
