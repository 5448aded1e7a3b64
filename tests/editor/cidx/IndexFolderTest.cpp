// What preparing an index folder may remove, and what it must leave alone.
#include "editor/cidx/IndexFolder.h"

#include "SegmentTestSupport.h"

#include <gtest/gtest.h>

namespace editor::cidx {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Checks what resetting, cleaning and saving statistics do to an index folder. A table of cases
// first settles which names count as index files. The reset and cleaning tests then fill a
// temporary folder with index names and foreign ones, and compare a sorted listing of what is
// left. Links are tried as well, since what lies behind them must stay as it was. Each test has
// its own TempFolder, so no state passes between them.
TEST(IndexFolderTest, KnowsTheNamesTheIndexWrites) {
  // An id must fit 32 bits and have one spelling: 4294967296 is refused rather than wrapped to 0,
  // and "017" is no second name for 17. A temporary name needs an index name inside and digits
  // before ".tmp".
  const struct {
    const char* name;
    std::optional<std::uint32_t> segment;
    bool index_file;
  } cases[] = {
      {"17.seg", 17, true},          {"0.seg", 0, true},           {"4294967295.seg", 4294967295u, true},
      {"4294967296.seg", {}, false}, {"017.seg", {}, false},       {".seg", {}, false},
      {"1x.seg", {}, false},         {"17.seg.bak", {}, false},    {"manifest", {}, true},
      {"build-stats.txt", {}, true}, {".manifest.12.tmp", {}, true}, {".3.seg.7.tmp", {}, true},
      {".build-stats.txt.1.tmp", {}, true}, {".notes.1.tmp", {}, false}, {".manifest..tmp", {}, false},
      {"manifest.bak", {}, false},   {".manifest.1x.tmp", {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(segment_id_of_name(c.name), c.segment) << c.name;
    EXPECT_EQ(is_index_file_name(c.name), c.index_file) << c.name;
  }
}

TEST(IndexFolderTest, ResetRemovesOnlyIndexFilesAndReplacesALinkByAFolder) {
  TempFolder temp;
  const fs::path dir = temp / "index";
  fs::create_directory(dir);
  for (const char* name : {"manifest", "build-stats.txt", "3.seg", ".3.seg.9.tmp", "notes.txt"})
    write_file(dir / name, name);
  // A folder stays even under a segment's name, so only the plain file "3.seg" goes.
  fs::create_directory(dir / "7.seg");

  ASSERT_TRUE(reset_index_folder(dir));
  EXPECT_EQ(temp.entries(), (std::vector<std::string>{"index"}));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"7.seg", "notes.txt"}));

  const fs::path target = temp / "target";
  fs::create_directory(target);
  write_file(target / "manifest", "theirs");
  const fs::path linked = temp / "linked";
  fs::create_directory_symlink(target, linked);
  // The link itself gives way to an empty folder; the manifest behind it survives.
  ASSERT_TRUE(reset_index_folder(linked));
  EXPECT_TRUE(is_real_folder(linked));
  EXPECT_TRUE(fs::is_empty(linked));
  EXPECT_EQ(read_file(target / "manifest"), "theirs");

  const fs::path missing = temp / "a" / "b";
  EXPECT_TRUE(reset_index_folder(missing));
  EXPECT_TRUE(is_real_folder(missing));

  write_file(temp / "file", "not a folder");
  EXPECT_FALSE(reset_index_folder(temp / "file"));
}

TEST(IndexFolderTest, CleanKeepsListedSegmentsAndForeignNames) {
  TempFolder temp;
  const fs::path dir = temp / "index";
  fs::create_directory(dir);
  for (const char* name : {"manifest", "build-stats.txt", "1.seg", "2.seg", "4.seg", ".4.seg.1.tmp", "other"})
    write_file(dir / name, name);

  // "2.seg" goes as unlisted, and ".4.seg.1.tmp" goes although segment 4 is kept. Unlike a reset,
  // cleaning spares the manifest and the statistics.
  const std::vector<std::uint32_t> keep = {1, 4};
  clean_index_folder(dir, keep);

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"1.seg", "4.seg", "build-stats.txt", "manifest", "other"}));
}

TEST(IndexFolderTest, StatisticsAreNeverSavedThroughALink) {
  TempFolder temp;
  const fs::path dir = temp / "index";
  fs::create_directory(dir);
  write_file(temp / "theirs.txt", "theirs");
  fs::create_symlink(temp / "theirs.txt", dir / "build-stats.txt");
  fs::create_directory_symlink(dir, temp / "linked");
  RootStats stats;
  stats.outcome = "finished";

  // A linked folder is refused outright, while a linked file in a real folder is replaced by a
  // plain one.
  EXPECT_FALSE(save_folder_stats(temp / "linked", stats));
  ASSERT_TRUE(save_folder_stats(dir, stats));
  EXPECT_EQ(read_file(temp / "theirs.txt"), "theirs");
  EXPECT_FALSE(fs::is_symlink(dir / "build-stats.txt"));
  EXPECT_EQ(load_stats(dir), stats);
}

}  // namespace
}  // namespace editor::cidx
