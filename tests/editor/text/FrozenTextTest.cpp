/*
 * Freezes the text of a PieceTable and checks that the frozen copy stays readable and unchanged
 * while the table is edited, replaced or destroyed. Most tests load a temporary file as a mapping,
 * insert something so that the text comes from both the original and the added buffer, and take
 * the expected bytes before the table changes again. One test reads on a second thread during
 * edits, and another cuts the mapped file short to see that the loss is reported.
 */
#include "editor/text/FrozenText.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace editor {
namespace {

namespace fs = std::filesystem;

// Owns a file for the length of one test. The process id and test name in its path keep parallel
// test processes apart, but two objects in one test would share a path.
class TempFile {
 public:
  // Must be built inside a running test, because current_test_info() returns null elsewhere.
  explicit TempFile(const std::string& bytes) {
    path_ = fs::temp_directory_path() /
            ("kiv-frozen-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    // The unnamed stream is destroyed at the end of this statement, so the bytes are written out
    // before the file is mapped.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempFile() { fs::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

std::string lines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

std::string whole(const FrozenText& text) { return text.substr(0, text.size()); }

TEST(FrozenText, KeepsItsTextWhateverTheTableDoesAfterwards) {
  const std::string original = lines(2000);
  const TempFile file(original);
  struct Case {
    const char* what;
    // A plain function pointer suffices as the lambdas capture nothing. They return void, as
    // ASSERT_TRUE requires; a failure there leaves the lambda but not the test.
    void (*after)(PieceTable& table, const std::string& path);
  };
  const Case cases[] = {
      {"edits that outgrow the added buffer",
       [](PieceTable& table, const std::string&) {
         // The positions reach 14997, which is inside the text from the start since 2000 lines
         // take 18890 bytes.
         for (int i = 0; i < 5000; ++i) table.insert(static_cast<std::uint64_t>(i) * 3, "grows the added bytes ");
       }},
      {"the mapping released to owned memory",
       [](PieceTable& table, const std::string&) {
         table.erase(0, 1);
         ASSERT_TRUE(table.release_mmap_to_owned(kReleaseMappingLimit));
       }},
      {"the mapping destroyed", [](PieceTable& table, const std::string&) { table.destroy_mapping(); }},
      {"another file loaded", [](PieceTable& table, const std::string&) { table = PieceTable(std::string("other")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PieceTable table;
    // The zero lets even this small file be mapped, which the next assertion confirms; the cases
    // about the mapping would otherwise test nothing.
    ASSERT_TRUE(table.load_from_file(file.path(), 0));
    ASSERT_TRUE(table.has_mapping());
    table.insert(10, "inserted\n");
    const std::string expected = table.substr(0, table.size());
    const FrozenText frozen = table.freeze();
    c.after(table, file.path());
    EXPECT_EQ(frozen.size(), expected.size());
    EXPECT_EQ(whole(frozen), expected);
    EXPECT_FALSE(frozen.damaged());
  }
}

TEST(FrozenText, RunsTellTheirBufferAndOffsetAndTheMappedFileStaysOpen) {
  const TempFile file(lines(100));
  PieceTable table;
  ASSERT_TRUE(table.load_from_file(file.path(), 0));
  table.insert(20, "XY");
  const FrozenText frozen = table.freeze();
  std::vector<FrozenText::Run> runs;
  frozen.for_each_run(0, frozen.size(), [&runs](const FrozenText::Run& run) {
    runs.push_back(run);
    return true;
  });
  // The insertion at 20 splits the 790 original bytes into runs of 20 and 770 with "XY" between
  // them.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].buffer, BufferKind::Original);
  EXPECT_EQ(runs[0].offset, 0u);
  EXPECT_EQ(runs[0].bytes.size(), 20u);
  EXPECT_EQ(runs[1].buffer, BufferKind::Added);
  EXPECT_EQ(runs[1].bytes, "XY");
  EXPECT_EQ(runs[2].buffer, BufferKind::Original);
  // The offset counts within the run's own buffer: this run starts at 22 in the text but at 20 in
  // the original.
  EXPECT_EQ(runs[2].offset, 20u);

  // The descriptor outlives the table: the bytes can be read through it.
  table = PieceTable();
  const int fd = frozen.original_fd();
  ASSERT_GE(fd, 0);
  std::string read(runs[2].bytes.size(), '\0');
  // For the original buffer, a run's offset is also the position in the file, so pread at 20 must
  // return the same bytes.
  ASSERT_EQ(::pread(fd, read.data(), read.size(), 20), static_cast<ssize_t>(read.size()));
  EXPECT_EQ(read, runs[2].bytes);

  EXPECT_EQ(PieceTable(std::string("held in memory")).freeze().original_fd(), -1);
  EXPECT_EQ(FrozenText().size(), 0u);
}

TEST(FrozenText, ReadsOnAnotherThreadWhileTheTableGoesOnEditing) {
  PieceTable table(lines(500));
  table.insert(0, "first edit\n");
  const FrozenText frozen = table.freeze();
  const std::string expected = table.substr(0, table.size());
  std::string read_there;
  // The thread uses nothing but the frozen text and its own result string, and never the table
  // that is being edited.
  std::thread reader([&] {
    for (int pass = 0; pass < 20; ++pass) read_there = whole(frozen);
  });
  // Every insert appends to the added buffer, which moves to larger blocks
  // many times over while the reader is at work.
  for (int i = 0; i < 20000; ++i) table.insert(table.size(), "appended while another thread reads\n");
  // The join must come before read_there is compared, since the reader writes to it until its last
  // pass.
  reader.join();
  EXPECT_EQ(read_there, expected);
}

TEST(FrozenText, SaysWhenTheMappedFileShrankUnderIt) {
  const std::string original = lines(4000);
  const TempFile file(original);
  PieceTable table;
  ASSERT_TRUE(table.load_from_file(file.path(), 0));
  const FrozenText frozen = table.freeze();
  // Dropping the table leaves the frozen text as the one holder of the mapping when the file
  // shrinks.
  table = PieceTable();
  fs::resize_file(file.path(), 100);
  // The text takes 38890 bytes, ten pages of 4096. After the cut only the first page is still
  // backed by the file, so this read runs into the lost ones, and damaged() is asked afterwards.
  const std::string read = whole(frozen);
  EXPECT_EQ(read.substr(0, 100), original.substr(0, 100));
  EXPECT_TRUE(frozen.damaged());
}

}  // namespace
}  // namespace editor
