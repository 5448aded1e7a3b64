/*
 * Checks how MappedFile opens, exposes and releases a file's bytes. Tests write a file into a
 * per-test folder, open it and compare the view. They then ask the kernel through is_mapped
 * whether an address still belongs to the process, because a null data() alone would not prove
 * that the pages were released.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "editor/io/MappedFile.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("kiv-mapped-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path make(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // True when the pages at `address` are still part of this process.
  static bool is_mapped(const void* address) {
    // mincore wants a page-aligned address, so the low bits are cleared: with 4096-byte pages,
    // 0x12345 becomes 0x12000. It fails when the page is not mapped; the residency byte is
    // required by the call but its value does not matter.
    const long page = ::sysconf(_SC_PAGESIZE);
    auto* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
    unsigned char residency = 0;
    return ::mincore(start, 1, &residency) == 0;
  }

  fs::path dir_;
};

TEST_F(MappedFileTest, MapsTheWholeFile) {
  // 70,000 bytes span more than one page even where pages are 64 KiB. Since 7 is odd, the pattern
  // runs through all 256 byte values.
  std::string bytes(70000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  auto mapped = MappedFile::open(make("data", bytes));
  ASSERT_TRUE(mapped.has_value());
  EXPECT_EQ(mapped->size(), bytes.size());
  EXPECT_TRUE(mapped->view() == bytes) << "mapped bytes differ from the file";
  // Saved now because data() is null after unmap.
  const void* address = mapped->data();
  EXPECT_EQ(mapped->unmap(), 0);
  EXPECT_EQ(mapped->data(), nullptr);
  EXPECT_EQ(mapped->size(), 0u);
  EXPECT_FALSE(is_mapped(address));
  EXPECT_EQ(mapped->unmap(), 0) << "a second unmap has nothing to do";
}

// mmap rejects a length of zero, so an empty file needs its own path: the optional is set, unlike
// after a failed open, but holds no address.
TEST_F(MappedFileTest, EmptyFileIsAnOpenedEmptyMapping) {
  auto mapped = MappedFile::open(make("empty", ""));
  ASSERT_TRUE(mapped.has_value());
  EXPECT_EQ(mapped->data(), nullptr);
  EXPECT_EQ(mapped->size(), 0u);
  EXPECT_EQ(mapped->unmap(), 0);
}

TEST_F(MappedFileTest, RefusesWhatIsNotAReadableRegularFile) {
  fs::create_directories(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // must not block waiting for a writer
  for (const fs::path& path : {dir_ / "folder", dir_ / "missing", dir_ / "fifo", fs::path("/dev/null"), fs::path()}) {
    EXPECT_FALSE(MappedFile::open(path).has_value()) << path;
  }
}

TEST_F(MappedFileTest, MoveAssignmentUnmapsTheOverwrittenBytes) {
  auto first = MappedFile::open(make("first", std::string(10000, '1')));
  auto second = MappedFile::open(make("second", std::string(20000, '2')));
  ASSERT_TRUE(first && second);
  const void* first_address = first->data();
  const void* second_address = second->data();

  *first = std::move(*second);
  EXPECT_FALSE(is_mapped(first_address)) << "the replaced mapping must be unmapped";
  EXPECT_EQ(first->data(), second_address);
  EXPECT_EQ(first->size(), 20000u);
  EXPECT_EQ(second->data(), nullptr);
  EXPECT_EQ(second->size(), 0u);

  // A move that released its own pages before taking the source's would lose them when both are
  // the same object.
  MappedFile& alias = *first;
  *first = std::move(alias);
  EXPECT_EQ(first->data(), second_address) << "self-assignment must keep the mapping";
  EXPECT_TRUE(is_mapped(second_address));

  MappedFile constructed(std::move(*first));
  EXPECT_EQ(constructed.data(), second_address);
  EXPECT_EQ(first->data(), nullptr);
  EXPECT_EQ(constructed.view(), std::string(20000, '2'));
}

}  // namespace
}  // namespace editor
