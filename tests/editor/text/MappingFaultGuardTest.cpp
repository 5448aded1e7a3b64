#include "editor/text/MappingFaultGuard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/text/PieceTable.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1'048'576;

class MappingFaultGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kiv-mapping-guard-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file of `size` bytes of lines of 64 'a' bytes.
  std::string make_file(std::uint64_t size) const {
    std::string bytes(size, 'a');
    for (std::uint64_t i = 63; i < size; i += 64) bytes[i] = '\n';
    const fs::path path = dir_ / "file.log";
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
};

TEST_F(MappingFaultGuardTest, TruncatedMappedFileReadsZerosAndIsMarkedDamaged) {
  const std::string path = make_file(8 * kMiB);
  PieceTable table;
  ASSERT_TRUE(table.load_from_file(path, kMapThreshold));
  ASSERT_TRUE(table.has_mapping());
  EXPECT_FALSE(table.mapping_damaged());
  EXPECT_EQ(table.at(6 * kMiB), 'a');  // read before the truncation: cached

  // Like log rotation: another writer cuts the file while it is mapped.
  fs::resize_file(path, kMiB);
  EXPECT_EQ(table.at(6 * kMiB + 100), '\0');
  EXPECT_EQ(table.substr(6 * kMiB, 8192), std::string(8192, '\0'));
  EXPECT_TRUE(table.mapping_damaged());
  EXPECT_EQ(table.at(100), 'a') << "bytes still in the file are untouched";

  // Completing the index reads every block, the missing ones as zeros.
  table.insert(0, "x");
  EXPECT_FALSE(table.progressive());
  EXPECT_EQ(table.line_count(), kMiB / 64 + 1);
  EXPECT_TRUE(table.release_mmap_to_owned(kReleaseMappingLimit));
  EXPECT_TRUE(table.mapping_damaged()) << "the copy holds the zeros, so the mark stays";

  ASSERT_TRUE(table.load_from_file(make_file(8 * kMiB), kMapThreshold));
  EXPECT_FALSE(table.mapping_damaged()) << "a reload starts clean";
}

TEST_F(MappingFaultGuardTest, FaultOutsideGuardedRegionsKeepsItsUsualEnd) {
  const std::string path = make_file(4 * kMiB);
  PieceTable guarded;  // installs the handler
  ASSERT_TRUE(guarded.load_from_file(path, kMapThreshold));
  // Killed by SIGBUS, or ended with a report by a handler installed before
  // ours (a sanitizer's); never carrying on as if nothing happened.
  const auto ended_by_fault = [](int status) {
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) ||
           (WIFEXITED(status) && WEXITSTATUS(status) != 0);
  };
  EXPECT_EXIT(
      {
        const int fd = ::open(path.c_str(), O_RDONLY);
        void* data = ::mmap(nullptr, 4 * kMiB, PROT_READ, MAP_PRIVATE, fd, 0);
        if (::ftruncate(::open(path.c_str(), O_WRONLY), 0) != 0) _exit(0);
        volatile const char* bytes = static_cast<const char*>(data);
        (void)bytes[3 * kMiB];
        _exit(0);  // reached only when the fault was swallowed
      },
      ended_by_fault, "");
}

TEST_F(MappingFaultGuardTest, SlotsAreReusedAfterRelease) {
  const long page = ::sysconf(_SC_PAGESIZE);
  void* region = ::mmap(nullptr, static_cast<std::size_t>(page), PROT_READ,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  for (std::size_t i = 0; i < 2 * MappingFaultGuard::kMaxRegions; ++i) {
    MappingFaultGuard guard(region, static_cast<std::uint64_t>(page));
    ASSERT_TRUE(guard.active()) << "registration " << i;
  }
  MappingFaultGuard empty(nullptr, 0);
  EXPECT_FALSE(empty.active());
  MappingFaultGuard guard(region, static_cast<std::uint64_t>(page));
  MappingFaultGuard moved(std::move(guard));
  EXPECT_FALSE(guard.active());
  EXPECT_TRUE(moved.active());
  EXPECT_FALSE(moved.damaged());
  moved.release();
  EXPECT_FALSE(moved.active());
  ::munmap(region, static_cast<std::size_t>(page));
}

}  // namespace
}  // namespace editor
