/*
 * Checks three small helpers on fixed values: the FNV-1a hash, conversions between file times and
 * Unix nanoseconds, and little-endian writing and reading. The cursor tests also fix what happens
 * on short input, where a failed read must leave the position as it was.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "editor/util/Fnv1a.h"
#include "editor/util/LittleEndian.h"
#include "editor/util/UnixTime.h"

namespace editor {
namespace {

TEST(Fnv1a64, EditorBasisGivesKnownValues) {
  EXPECT_EQ(fnv1a64(""), kFnvEditorBasis);
  EXPECT_EQ(fnv1a64("abc"), 16242233503745875709ull);
  // The hash of one part serves as the basis for the next, so data can be hashed in pieces.
  EXPECT_EQ(fnv1a64("c", fnv1a64("ab")), fnv1a64("abc"));
}

TEST(Fnv1a64, PublishedBasisGivesReferenceValues) {
  EXPECT_EQ(fnv1a64("", kFnvPublishedBasis), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv1a64("a", kFnvPublishedBasis), 0xaf63dc4c8601ec8cull);
}

TEST(UnixTime, FileTimesCountFromNineteenSeventy) {
  const auto dir = std::filesystem::temp_directory_path() / "kiv-unixtime-test";
  std::filesystem::create_directories(dir);
  const auto file = dir / "f";
  std::ofstream(file) << "x";
  const auto now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  const auto via_stat = mtime_unix_ns(file);
  ASSERT_TRUE(via_stat.has_value());
  // Allows a minute between file time and clock; a wrong epoch would be off by years.
  EXPECT_LT(std::llabs(*via_stat - now_ns), 60'000'000'000ll);
  EXPECT_EQ(to_unix_ns(std::filesystem::last_write_time(file)), *via_stat);
  EXPECT_EQ(to_unix_ns(from_unix_ns(*via_stat)), *via_stat);
  EXPECT_FALSE(mtime_unix_ns(dir / "missing").has_value());
  std::filesystem::remove_all(dir);
}

TEST(UnixTime, MillisecondsRoundDown) {
  EXPECT_EQ(unix_ns_to_ms(1'999'999), 1);
  EXPECT_EQ(unix_ns_to_ms(0), 0);
  // Plain integer division would give 0 here, as it rounds towards zero.
  EXPECT_EQ(unix_ns_to_ms(-1), -1);
}

TEST(LittleEndian, WritesAndReadsLowByteFirst) {
  std::string out;
  append_le<std::uint32_t>(out, 0x04030201u);
  append_le<std::uint64_t>(out, 0x0c0b0a0908070605ull);
  // None of the 12 bytes is zero, so the comparison with a C string covers them all.
  EXPECT_EQ(out, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c");
  EXPECT_EQ(load_le<std::uint32_t>(out.data()), 0x04030201u);
}

TEST(LittleEndian, CursorFailsWithoutMovingWhenBytesRunOut) {
  std::string data;
  append_le<std::uint32_t>(data, 5);
  data += "abc";  // a length of 5 with only 3 bytes behind it
  LeCursor cursor(data);
  std::string text;
  EXPECT_FALSE(cursor.prefixed<std::uint32_t>(text));
  // The length itself was readable, yet the cursor returns to its start, which lets the read of
  // `length` below succeed.
  EXPECT_EQ(cursor.position(), 0u);
  std::uint64_t wide = 0;
  EXPECT_FALSE(cursor.read(wide));
  std::uint32_t length = 0;
  ASSERT_TRUE(cursor.read(length));
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(cursor.remaining(), 3u);
  // A start beyond the 7 bytes leaves nothing, not a wrapped difference.
  EXPECT_EQ(LeCursor(data, 99).remaining(), 0u);
}

}  // namespace
}  // namespace editor
