/*
 * Covers the recovery record on disk and the fingerprint that identifies a file's content. Records
 * are written to a temporary folder, read back whole, or altered byte by byte and read again to
 * see which status comes out. The reader separates a file that merely stops early from one that is
 * foreign, too new or corrupt, and hands out an empty record with anything but success.
 * Fingerprints combine size, modification time and a hash, and have to cope with a file that
 * shrinks during hashing.
 */
#include "editor/recovery/RecoveryRecord.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>
#include <iterator>

#include "editor/util/Fnv1a.h"

namespace editor::recovery {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and removes it afterwards, so files written by one
// test cannot be seen by the next.
class RecoveryRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kiv-recovery-" + std::to_string(::getpid()));
    // A run that was killed may have left a folder under the same process id, so it is cleared
    // before use.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path put(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the path is returned. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes as they are, without skipping white space.
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

TEST_F(RecoveryRecordTest, MinimalRecordIsSixtyTwoBytesAndPrivate) {
  const fs::path target = dir_ / "a.kivrec";
  ASSERT_TRUE(write(target, Record{}));
  // Pins the size of a record with nothing in it, so a change to the layout shows up here.
  EXPECT_EQ(fs::file_size(target), 62u);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // Only the owner may read or write the record, since it can hold unsaved text.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto result = read(target);
  EXPECT_EQ(result.status, ReadStatus::Ok);
  EXPECT_EQ(result.record, Record{});
}

TEST_F(RecoveryRecordTest, FullRecordRoundTrips) {
  // The last field is given its length because it contains zero bytes. Built from a plain literal
  // it would stop after "KPH1".
  const Record record{"plugin:rtf", Fingerprint{10, 20, 30}, "/home/u/a.txt", "", "windows-1251", 1,
                      std::string("KPH1\0\0\0\0", 8)};
  const fs::path target = dir_ / "b.kivrec";
  ASSERT_TRUE(write(target, record));
  const auto result = read(target);
  ASSERT_EQ(result.status, ReadStatus::Ok);
  EXPECT_EQ(result.record, record);
}

TEST_F(RecoveryRecordTest, EachMalformedFileHasItsStatus) {
  const fs::path good = dir_ / "good.kivrec";
  ASSERT_TRUE(write(good, Record{"text", Fingerprint{1, 2, 3}, "p", "", "utf-8", 0, "x"}));
  const std::string bytes = slurp(good);
  // Overwrites the version, which is stored low byte first in bytes 8 to 11. The checksum is left
  // as it was, so the expected statuses also show that the version is judged before the checksum.
  auto with_version = [&](std::uint32_t v) {
    std::string out = bytes;
    for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
  };
  std::string flag_two = bytes;
  flag_two[12 + 8 + 4] = 2;  // the base flag after kind "text"
  std::string flipped = bytes;
  // Byte 30 comes after the magic, version, kind and base flag, so the header still reads well and
  // the damage has to be found in the content.
  flipped[30] = static_cast<char>(flipped[30] ^ 0x40);

  // A short file is truncated only if it could be the start of a record: "KIVRE" could, "HELLO"
  // could not. Ten bytes hold the magic and half of the version. Version 0 is a bad header, while
  // 2 is reported as a version this reader does not support.
  const struct {
    const char* name;
    std::string content;
    ReadStatus expected;
  } cases[] = {
      {"empty", "", ReadStatus::Truncated},
      {"magic-start", "KIVRE", ReadStatus::Truncated},
      {"five-others", "HELLO", ReadStatus::BadHeader},
      {"bad-magic", "KIVREX\0\0" + bytes.substr(8), ReadStatus::BadHeader},
      {"no-version", bytes.substr(0, 10), ReadStatus::Truncated},
      {"version-0", with_version(0), ReadStatus::BadHeader},
      {"version-2", with_version(2), ReadStatus::UnsupportedVersion},
      {"flag-2", flag_two, ReadStatus::Corrupt},
      {"flipped", flipped, ReadStatus::Corrupt},
      {"appended", bytes + "!", ReadStatus::Corrupt},
      {"last-dropped", bytes.substr(0, bytes.size() - 1), ReadStatus::Truncated},
  };
  for (const auto& c : cases) {
    const auto result = read(put(c.name, c.content));
    EXPECT_EQ(result.status, c.expected) << c.name;
    if (result.status != ReadStatus::Ok) {
      // A failed read must not leak fields it had already parsed.
      EXPECT_EQ(result.record, Record{}) << c.name;
    }
  }
  EXPECT_EQ(read(dir_ / "missing").status, ReadStatus::NotFound);
  // The folder exists but cannot be read as a file, which is kept apart from a missing path.
  EXPECT_EQ(read(dir_).status, ReadStatus::Unreadable);
}

TEST_F(RecoveryRecordTest, ReaderSurvivesEveryTruncationAndFlip) {
  const fs::path good = dir_ / "good.kivrec";
  ASSERT_TRUE(write(good, Record{"text", Fingerprint{1, 2, 3}, "/p", "t", "utf-16le", 2, "KPH1\1\0\0\0"}));
  const std::string bytes = slurp(good);
  // Inverts all eight bits of one byte, then tries the prefix that ends just before it. Over the
  // loop this covers each byte and each shorter length, from the empty file up.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string flipped = bytes;
    flipped[i] = static_cast<char>(~flipped[i]);
    EXPECT_NE(read(put("m", flipped)).status, ReadStatus::Ok) << "flipped byte " << i;
    EXPECT_NE(read(put("m", bytes.substr(0, i))).status, ReadStatus::Ok) << "cut at " << i;
  }
}

TEST_F(RecoveryRecordTest, FingerprintOfFiles) {
  const auto empty = fingerprint_of(put("empty", ""));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size, 0u);
  // With no bytes to mix in, the hash stays at its starting value.
  EXPECT_EQ(empty->hash, kFnvEditorBasis);
  const fs::path file = put("f", "abc");
  const auto print = fingerprint_of(file);
  ASSERT_TRUE(print.has_value());
  EXPECT_EQ(print->size, 3u);
  EXPECT_EQ(print->hash, fnv1a64("abc"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Nanoseconds are cut to whole milliseconds, not rounded: 5 s and 7,900,000 ns give 5007.
  EXPECT_EQ(print->mtime_ms, static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000);
  EXPECT_FALSE(fingerprint_of(dir_ / "missing").has_value());
}

TEST_F(RecoveryRecordTest, AFileCutShortWhileHashedGivesNoFingerprint) {
  // Like log rotation: the file shrinks while another thread hashes it.
  constexpr std::uint64_t kSize = 256ull << 20;
  constexpr std::uint64_t kCutTo = 4096;
  const fs::path file = put("cut", "head\n");
  // Grows the file to 256 MiB without writing that much data; the added part reads as zeros.
  fs::resize_file(file, kSize);
  std::atomic<bool> started = false;
  std::optional<Fingerprint> print;
  // The thread writes print and the test reads it only after join, so it needs no lock. The atomic
  // flag just tells that the thread is running.
  std::thread hashing([&] {
    started = true;
    print = fingerprint_of(file);
  });
  while (!started) std::this_thread::yield();
  // Hashing the file takes far longer than this: the cut lands mid-hash on
  // almost every run, and the test holds whichever way the race goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Touching a mapped page beyond the new end of the file raises SIGBUS, which would end the whole
  // test process if the hashing did not handle it.
  fs::resize_file(file, kCutTo);
  hashing.join();
  // Cut before the file was mapped, it is hashed as it is now; cut during
  // the hash, there is no fingerprint. The process lives either way.
  if (print) EXPECT_EQ(print->size, kCutTo);
}

}  // namespace
}  // namespace editor::recovery
