/*
 * Checks FileTable in memory and the pair save_file_table and load_file_table on disk. The data
 * comes from make_data, which writes names and indexes exactly in the order given, so a test can
 * also build tables that a load must refuse. The disk tests save a table under a key and a stamp,
 * sometimes change the bytes, and load it again with a root path supplied by the caller. A load
 * gives a whole table or nothing. Verdicts are the one part that changes after construction, even
 * through a const table, and the last test does that from two threads during saves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FilesTestSupport.h"
#include "editor/files/FileTable.h"

namespace editor {
namespace {

using test::FileSpec;
using test::make_data;
using test::TempFolder;

// Three folders and four files, numbered in table order: 0 r.txt, 1 x.c, 2 y.c, 3 z. The last
// field is the verdict: 1 is Text, 2 is Binary, 0 is Unknown. The joined names take 14 bytes, and
// the negative time on z checks that times stay signed. Other tests rely on these indexes and
// counts, so a change here shifts their expected values and byte offsets.
FileTableData sample_data() {
  return make_data({
      {"", {{"r.txt", 10, 100, 1}}},
      {"a", {{"x.c", 20, 200, 2}, {"y.c", 30, 300, 0}}},
      {"a/b", {{"z", 40, -5, 0}}},
  });
}

TEST(FileTable, DerivesFolderPathsFileRangesAndPaths) {
  FileTable table("/r", sample_data());
  EXPECT_EQ(table.dir_paths(), (std::vector<std::string>{"", "a", "a/b"}));
  // One entry per folder plus an end mark: folder i owns the files from entry i up to, not
  // including, entry i + 1. Folder 1 ("a") owns files 1 and 2, and the last entry equals the file
  // count.
  EXPECT_EQ(table.dir_first_file(), (std::vector<std::uint64_t>{0, 1, 3, 4}));
  // The table takes the verdicts out of its data at construction, so they must be read through
  // verdict() and not from data().file_verdict.
  EXPECT_TRUE(table.data().file_verdict.empty());
  EXPECT_EQ(table.verdict(1), FileVerdict::Binary);
  EXPECT_EQ(table.file_name(2), "y.c");
  EXPECT_EQ(table.file_path(0), std::filesystem::path("/r/r.txt"));
  EXPECT_EQ(table.file_path(3), std::filesystem::path("/r/a/b/z"));
  EXPECT_EQ(table.verdicts_learned(), 0u);

  // A move has to take the counts along with the arrays: the source must then report no files, or
  // a loop over it would index empty arrays.
  const FileTable moved(std::move(table));
  EXPECT_EQ(table.file_count(), 0u);
  EXPECT_EQ(moved.file_count(), 4u);
  EXPECT_EQ(moved.verdict(0), FileVerdict::Text);
}

// The count rises when a verdict goes from Unknown to a known value, and at no other time. File 2
// starts Unknown, so Text makes the count 1; changing it to Binary replaces one known verdict with
// another. Setting file 3 to Unknown teaches nothing, so the count stays 1.
TEST(FileTable, CountsOnlyVerdictsLearnedFromUnknown) {
  const FileTable table("/r", sample_data());
  table.set_verdict(2, FileVerdict::Text);
  EXPECT_EQ(table.verdicts_learned(), 1u);
  table.set_verdict(2, FileVerdict::Binary);
  table.set_verdict(3, FileVerdict::Unknown);
  table.set_verdict(0, FileVerdict::Binary);  // loaded as Text: not learned here
  EXPECT_EQ(table.verdicts_learned(), 1u);
  EXPECT_EQ(table.verdict(2), FileVerdict::Binary);
}

TEST(FileTable, RefusesNamesATableCannotStore) {
  struct Case {
    std::string name;
    bool storable;
  };
  // Names must be one non-empty path component in valid UTF-8, other than "." and "..". Several
  // cases sit on either side of a limit: ED 9F BF is the last code point before the surrogates and
  // ED A0 80 the first surrogate; F4 8F BF BF is U+10FFFF and F4 90 80 80 is one above it.
  // Overlong forms are refused too. The name with a NUL needs its explicit length 3, since a plain
  // literal would stop at the NUL and become the storable name "a".
  const Case cases[] = {
      {"a.txt", true},
      {".hidden", true},
      {"...", true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xED\x9F\xBF", true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {std::string("a\0b", 3), false},
      {"\xC0\x80", false},
      {"\xC1\xBF", false},
      {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},
      {"\xF5\x80\x80\x80", false},
      {"\xE2\x82", false},
      {"\x80", false},
      {"\xFF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_storable_name(c.name), c.storable)
        << "name " << ::testing::PrintToString(c.name);
  }
}

TEST(FileTableFile, EmptyRootWithEmptyKeyRoundTrips) {
  TempFolder temp;
  const auto file = temp.path() / "t.kivftab";
  const FileTable empty("/r", make_data({{"", {}}}));
  ASSERT_TRUE(save_file_table(empty, "", 7, file));
  // The 48-byte header plus 10 bytes for the one folder; with no files and no names, nothing else
  // adds to the size.
  EXPECT_EQ(std::filesystem::file_size(file), 58u);
  const auto loaded = load_file_table(file, "", 7, "/elsewhere");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->dir_count(), 1u);
  EXPECT_EQ(loaded->file_count(), 0u);
  // The root is not read back from the file: the table was built with "/r" but takes the path
  // passed to the load.
  EXPECT_EQ(loaded->root(), std::filesystem::path("/elsewhere"));
}

TEST(FileTableFile, RoundTripsArraysAndLiveVerdicts) {
  TempFolder temp;
  const auto file = temp.path() / "t.kivftab";
  const FileTable table("/r", sample_data());
  table.set_verdict(3, FileVerdict::Text);
  const std::string key = "projects/kiv";
  ASSERT_TRUE(save_file_table(table, key, 0x1122334455667788ull, file));
  const FileTableData& d = table.data();
  // A folder takes 10 bytes (parent 4, name offset 4, name length 2) and a file 27 (folder 4, name
  // offset 4, name length 2, size 8, time 8, verdict 1). Here that is 48 + 12 + 30 + 108 + 14 =
  // 212.
  EXPECT_EQ(std::filesystem::file_size(file), 48 + key.size() + 10 * 3 + 27 * 4 + d.names.size());

  const auto loaded = load_file_table(file, key, 0x1122334455667788ull, "/r");
  ASSERT_TRUE(loaded.has_value());
  const FileTableData& l = loaded->data();
  EXPECT_EQ(l.dir_parent, d.dir_parent);
  EXPECT_EQ(l.dir_name_offset, d.dir_name_offset);
  EXPECT_EQ(l.dir_name_length, d.dir_name_length);
  EXPECT_EQ(l.file_dir, d.file_dir);
  EXPECT_EQ(l.file_name_offset, d.file_name_offset);
  EXPECT_EQ(l.file_name_length, d.file_name_length);
  EXPECT_EQ(l.file_size, d.file_size);
  EXPECT_EQ(l.file_mtime, d.file_mtime);
  EXPECT_EQ(l.names, d.names);
  EXPECT_EQ(loaded->dir_paths(), table.dir_paths());
  const FileVerdict expected[] = {FileVerdict::Text, FileVerdict::Binary, FileVerdict::Unknown,
                                  FileVerdict::Text};
  for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(loaded->verdict(j), expected[j]) << j;
  // Verdicts that come from the file count as already known, so the loaded table starts at 0
  // although the saved one had learned one.
  EXPECT_EQ(loaded->verdicts_learned(), 0u);
}

TEST(FileTableFile, RejectsDamagedOrForeignFiles) {
  TempFolder temp;
  const auto file = temp.path() / "t.kivftab";
  const std::string key = "key";
  const std::uint64_t stamp = 99;
  ASSERT_TRUE(save_file_table(FileTable("/r", sample_data()), key, stamp, file));
  const std::string good = test::read_bytes(file);
  // Offsets in a file with K = 3, D = 3, F = 4.
  const std::size_t dirs_at = 48 + 3;
  // Each field is stored as a column over all folders or all files, so a field's position is the
  // column's start times the count, plus the index within it. The folder columns start at 51 and
  // the file columns at 81; the verdict column comes last, at files_at + 26 * 4.
  const std::size_t files_at = dirs_at + 10 * 3;
  // Copies bytes because the offsets, such as 51, are not aligned for a direct 32-bit write.
  auto put32 = [](std::string& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [](std::string& b, std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); };

  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string key;
    std::uint64_t stamp;
  };
  // Each case breaks one rule and leaves the rest intact, so no other check can hide a missing
  // one. "kez" keeps the key length and so tests the key's bytes. Writing 2 at dirs_at + 8 makes
  // folder 2 its own parent. Writing 0 at files_at + 12 turns the files' folders 0, 1, 1, 2 into
  // 0, 1, 1, 0. The final byte is the name "z", which becomes a slash.
  const Case cases[] = {
      {"one byte more", [](std::string& b) { b += 'x'; }, key, stamp},
      {"one byte less", [](std::string& b) { b.pop_back(); }, key, stamp},
      {"header only", [](std::string& b) { b.resize(48); }, key, stamp},
      {"short header", [](std::string& b) { b.resize(40); }, key, stamp},
      {"version 1", [&](std::string& b) { put32(b, 8, 1); }, key, stamp},
      {"version 3", [&](std::string& b) { put32(b, 8, 3); }, key, stamp},
      {"other magic", [](std::string& b) { b[0] = 'X'; }, key, stamp},
      {"other key of the same length", [](std::string&) {}, "kez", stamp},
      {"other key length", [](std::string&) {}, "keys", stamp},
      {"other stamp", [](std::string&) {}, key, stamp + 1},
      {"zero folders", [&](std::string& b) { std::memset(&b[24], 0, 8); }, key, stamp},
      {"verdict byte 3", [&](std::string& b) { b[files_at + 26 * 4] = 3; }, key, stamp},
      {"parent not below its index", [&](std::string& b) { put32(b, dirs_at + 8, 2); }, key, stamp},
      {"root with a parent", [&](std::string& b) { put32(b, dirs_at, 1); }, key, stamp},
      {"files out of folder order", [&](std::string& b) { put32(b, files_at + 12, 0); }, key,
       stamp},
      {"file folder beyond the folders", [&](std::string& b) { put32(b, files_at + 12, 3); }, key,
       stamp},
      {"name range past the names", [&](std::string& b) { put16(b, files_at + 8 * 4, 0xFFFF); },
       key, stamp},
      {"name holding a slash", [&](std::string& b) { b[b.size() - 1] = '/'; }, key, stamp},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    test::write_bytes(file, bytes);
    EXPECT_FALSE(load_file_table(file, c.key, c.stamp, "/r").has_value()) << c.what;
  }
  // The untouched bytes must still load, which shows that the refusals above came from the damage
  // and not from the setup.
  test::write_bytes(file, good);
  EXPECT_TRUE(load_file_table(file, key, stamp, "/r").has_value());
  EXPECT_FALSE(load_file_table(temp.path() / "missing", key, stamp, "/r").has_value());
  EXPECT_FALSE(load_file_table(temp.path(), key, stamp, "/r").has_value());
}

// Lookups by path binary-search the folders and each folder's files, so a
// stored table out of the builder's order must not load.
TEST(FileTableFile, RejectsTablesOutOfOrder) {
  TempFolder temp;
  const auto file = temp.path() / "t.kivftab";
  using Dirs = std::vector<std::pair<std::string, std::vector<FileSpec>>>;
  struct Case {
    const char* what;
    Dirs dirs;
    bool loads;
  };
  // Parents are valid in all of these, so order alone decides. Equal neighbours fail as well: the
  // order must be strictly ascending. Saving does not check this, which is why each save is
  // expected to succeed.
  const Case cases[] = {
      {"in order", {{"", {{"a"}, {"b"}}}, {"b", {}}, {"c", {{"x"}}}, {"c/d", {}}}, true},
      {"folders out of order", {{"", {}}, {"p", {}}, {"z", {}}, {"b", {}}, {"c", {}}}, false},
      {"a folder twice", {{"", {}}, {"p", {}}, {"p", {}}}, false},
      {"files out of order", {{"", {}}, {"a", {{"y.c"}, {"x.c"}}}}, false},
      {"a file twice", {{"", {{"x"}, {"x"}}}}, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(save_file_table(FileTable("/r", make_data(c.dirs)), "", 1, file)) << c.what;
    EXPECT_EQ(load_file_table(file, "", 1, "/r").has_value(), c.loads) << c.what;
  }
}

TEST(FileTableFile, RefusesAFifoWithoutWaitingForAWriter) {
  TempFolder temp;
  const auto fifo = temp.path() / "t.kivftab";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO to read normally blocks until a writer appears, so the load runs on its own
  // thread and the test can time out. The future from std::async waits in its destructor, so a
  // blocked load has to be released before the test returns.
  auto loading = std::async(std::launch::async, [&] { return load_file_table(fifo, "", 1, "/r"); });
  if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Release the blocked reader so the test can end.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    if (writer >= 0) ::close(writer);
    FAIL() << "loading a FIFO waited for a writer";
  }
  EXPECT_FALSE(loading.get().has_value());
}

// Random byte changes and truncations of a valid file: each either loads a
// table whose every lookup stays inside its arrays, or loads nothing.
TEST(FileTableFile, SurvivesRandomDamage) {
  TempFolder temp;
  const auto file = temp.path() / "t.kivftab";
  const std::string key = "root/key";
  ASSERT_TRUE(save_file_table(FileTable("/r", make_data({
                                                  {"", {{"r.txt", 10, 100, 1}, {"s", 0, 0, 2}}},
                                                  {"a", {{"x.c", 20, 200, 2}, {"y.c", 30, 300, 0}}},
                                                  {"a/b", {{"z", 40, -5, 0}}},
                                                  {"a/c", {}},
                                                  {"d", {{"\xC3\xA9", 1, 1, 1}}},
                                              })),
                              key, 5, file));
  const std::string good = test::read_bytes(file);
  std::mt19937 random(20261221);
  // Gives 0 to n - 1, so n must be at least 1; for 0 the upper bound would wrap around. The edit
  // loop stops on an empty string for this reason, since a truncation can cut down to nothing.
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  // Guards against a run in which every load is refused and the checks below never execute. Sizes
  // and times fill 96 of the 287 bytes here, so many single changes still load.
  int loaded_count = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = good;
    const std::size_t edits = 1 + below(3);
    for (std::size_t e = 0; e < edits && !bytes.empty(); ++e) {
      switch (below(4)) {
        case 0: bytes[below(bytes.size())] ^= static_cast<char>(1u << below(8)); break;
        case 1: bytes[below(bytes.size())] = static_cast<char>(below(256)); break;
        case 2: bytes.resize(below(bytes.size())); break;
        default: bytes += static_cast<char>(below(256)); break;
      }
    }
    test::write_bytes(file, bytes);
    const auto table = load_file_table(file, key, 5, "/r");
    if (!table) continue;
    ++loaded_count;
    ASSERT_GE(table->dir_count(), 1u) << "round " << round;
    ASSERT_EQ(table->dir_first_file().back(), table->file_count()) << "round " << round;
    for (std::size_t j = 0; j < table->file_count(); ++j) {
      ASSERT_LE(static_cast<int>(table->verdict(j)), 2) << "round " << round;
      ASSERT_LT(table->data().file_dir[j], table->dir_count()) << "round " << round;
      ASSERT_TRUE(is_storable_name(table->file_name(j))) << "round " << round;
      ASSERT_FALSE(table->file_path(j).empty());
    }
  }
  // Changes to sizes, times and verdict bytes 0 to 2 keep a file loadable.
  EXPECT_GT(loaded_count, 0);
}

TEST(FileTableFile, SaveIntoAMissingFolderFailsAndLeavesNothing) {
  TempFolder temp;
  EXPECT_FALSE(save_file_table(FileTable("/r", sample_data()), "", 1,
                               temp.path() / "no" / "t.kivftab"));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "no"));
}

TEST(FileTableFile, SavesWhileOtherThreadsSetVerdicts) {
  TempFolder temp;
  std::vector<FileSpec> files;
  // Starting at 1000000 gives every number seven digits, so name order equals number order, as a
  // load requires. Without it "f10" would sort before "f9".
  for (int i = 0; i < 100000; ++i) files.push_back({"f" + std::to_string(1000000 + i)});
  const FileTable table("/r", make_data({{"", files}}));
  std::atomic<bool> stop{false};
  std::vector<std::thread> setters;
  for (int t = 0; t < 2; ++t) {
    setters.emplace_back([&, t] {
      for (std::uint32_t round = 0; !stop.load(); ++round) {
        // One thread takes the even indexes and the other the odd ones. The stop flag is read
        // between passes, so a pass once begun covers all of its thread's files.
        for (std::size_t j = t; j < table.file_count(); j += 2) {
          // Gives 1 or 2 and flips on each pass, so verdicts keep changing during a save but never
          // return to Unknown.
          table.set_verdict(j, static_cast<FileVerdict>(1 + (round + j) % 2));
        }
      }
    });
  }
  const auto file = temp.path() / "t.kivftab";
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(save_file_table(table, "k", 1, file));
    const auto loaded = load_file_table(file, "k", 1, "/r");
    ASSERT_TRUE(loaded.has_value()) << "save " << i << " gave a file that does not load";
  }
  stop = true;
  for (auto& t : setters) t.join();
  // Each file started Unknown and is counted once, however many times its verdict flipped
  // afterwards.
  EXPECT_EQ(table.verdicts_learned(), table.file_count());
}

}  // namespace
}  // namespace editor
