/*
 * Runs AtomicFileWriter against the real file system to check that a save reaches its target whole
 * or not at all. A test opens a writer on a path, feeds it through write or write_copy, and ends
 * it by commit, abort, destruction or a move. It then reads the target back and, in most tests,
 * lists the folder to see that no temporary file stayed behind. The fixture supplies a fresh
 * folder and small helpers for bytes, names and mode bits.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>
#include <vector>

#include "editor/io/AtomicFileWriter.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

class AtomicFileWriterTest : public ::testing::Test {
 protected:
  // The process id and test name keep test programs running side by side apart. Clearing first
  // removes leftovers of an earlier run with the same id, which would upset the exact name lists.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("kiv-writer-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Sorted because directory_iterator promises no order. Dot files are listed too, so a leftover
  // temporary file makes the comparison fail.
  static std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Follows symlinks, as stat does. The mask drops the file-type bits; if stat fails, the zeroed
  // struct yields 0.
  static unsigned mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

  fs::path dir_;
};

TEST_F(AtomicFileWriterTest, WritesThroughHiddenPrivateTempAndRenamesOnCommit) {
  const fs::path target = dir_ / "notes.txt";
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.open(target));
  EXPECT_TRUE(writer.is_open());
  const fs::path temp = writer.temp_path();
  EXPECT_EQ(temp.parent_path(), dir_);
  const std::string name = temp.filename().string();
  const std::string prefix = ".notes.txt.";
  const std::string suffix = ".tmp";
  // Guards the substr below, whose unsigned length would wrap around for a shorter name.
  ASSERT_GT(name.size(), prefix.size() + suffix.size()) << name;
  const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  EXPECT_TRUE(name.rfind(prefix, 0) == 0 && name.ends_with(suffix) &&
              number.find_first_not_of("0123456789") == std::string::npos)
      << "temporary name " << name << " is not ." << "notes.txt.<number>.tmp";
  EXPECT_EQ(mode_of(temp), 0600u) << "the temporary file must not be readable by others while written";

  // Pieces smaller, equal to and larger than the internal buffer, in order.
  std::string expected;
  for (std::size_t size : {1u, 1000u, 65536u, 3u, 200000u, 65535u, 2u}) {
    // The letter follows from the bytes written so far: the seven pieces use a, b, n, d, g, o, d.
    // Neighbours differ, so a lost or swapped piece shows.
    const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
    ASSERT_TRUE(writer.write(piece));
    expected += piece;
  }
  EXPECT_FALSE(fs::exists(target)) << "nothing may appear at the target before commit";
  ASSERT_TRUE(writer.commit());
  EXPECT_FALSE(writer.is_open());
  EXPECT_EQ(writer.target(), target);
  EXPECT_TRUE(get(target) == expected) << "committed bytes differ from the written ones";
  EXPECT_EQ(names(dir_), std::vector<std::string>{"notes.txt"});
}

TEST_F(AtomicFileWriterTest, CommitWithoutOpenFailsAndTouchesNothing) {
  AtomicFileWriter writer;
  EXPECT_FALSE(writer.commit());
  EXPECT_FALSE(writer.write("x"));
  writer.abort();
  EXPECT_TRUE(names(dir_).empty());
}

TEST_F(AtomicFileWriterTest, OpenFailsForUnusableTargets) {
  put(dir_ / "file", "f");
  fs::create_directories(dir_ / "folder");
  for (const fs::path& target : {dir_ / "missing" / "a.txt", dir_ / "file" / "a.txt", fs::path()}) {
    AtomicFileWriter writer;
    EXPECT_FALSE(writer.open(target)) << target;
    EXPECT_FALSE(writer.is_open());
    EXPECT_TRUE(writer.target().empty()) << "a failed open must leave the writer idle";
  }
  // A folder cannot be replaced by a file: the commit fails and cleans up.
  AtomicFileWriter writer;
  // The open passes; the directory in the way only matters at commit, because POSIX rename refuses
  // to put a file over one.
  ASSERT_TRUE(writer.open(dir_ / "folder"));
  writer.write("x");
  EXPECT_FALSE(writer.commit());
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_EQ(names(dir_), (std::vector<std::string>{"file", "folder"}));
}

TEST_F(AtomicFileWriterTest, FailedWriteKeepsTargetAndRemovesTemp) {
  const fs::path target = dir_ / "data.bin";
  put(target, "old");
  // A child process with a tiny file-size limit makes the write fail for real.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The limit is set in the child so that it cannot hamper the parent. _exit runs no destructors,
  // so the folder listing at the end proves that the failing calls themselves removed the
  // temporary file.
  if (child == 0) {
    // SIGXFSZ kills a process by default; once it is ignored, writing past the limit fails with
    // EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    AtomicFileWriter writer;
    if (!writer.open(target)) ::_exit(10);
    // 200,000 bytes exceed the 4096 allowed, and this very call must report it. The failure has to
    // stick: the one-byte write and the commit after it must fail too, or a partial file could
    // replace the target.
    if (writer.write(std::string(200000, 'x'))) ::_exit(11);
    if (writer.write("y")) ::_exit(12);
    if (writer.commit()) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 open failed, 11 oversized write passed, 12 later write passed, "
                                       "13 commit passed";
  EXPECT_EQ(get(target), "old");
  EXPECT_EQ(names(dir_), std::vector<std::string>{"data.bin"});
}

TEST_F(AtomicFileWriterTest, AbandonedWriterLeavesTargetAndNoTemp) {
  const fs::path target = dir_ / "keep.txt";
  put(target, "before");
  {
    // Two ways to give up a write: here the destructor must drop it, in the next block an explicit
    // abort does.
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.open(target));
    writer.write("after");
  }
  {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.open(target));
    writer.write("after");
    writer.abort();
    EXPECT_FALSE(writer.is_open());
  }
  EXPECT_EQ(get(target), "before");
  EXPECT_EQ(names(dir_), std::vector<std::string>{"keep.txt"});
}

TEST_F(AtomicFileWriterTest, TwoWritersOnOneTargetLaterCommitWins) {
  const fs::path target = dir_ / "t";
  AtomicFileWriter first;
  AtomicFileWriter second;
  ASSERT_TRUE(first.open(target));
  ASSERT_TRUE(second.open(target));
  EXPECT_NE(first.temp_path(), second.temp_path());
  first.write("first");
  second.write("second");
  ASSERT_TRUE(first.commit());
  ASSERT_TRUE(second.commit());
  EXPECT_EQ(get(target), "second");
  EXPECT_EQ(names(dir_), std::vector<std::string>{"t"});
}

TEST_F(AtomicFileWriterTest, MovesCarryTheOpenWrite) {
  const fs::path target = dir_ / "moved";
  const fs::path other_target = dir_ / "other";
  AtomicFileWriter moved_to;
  {
    AtomicFileWriter source;
    ASSERT_TRUE(source.open(target));
    // The text is split around the move, so bytes the source had accepted, buffered or not, must
    // reach the file through the new owner.
    source.write("via ");
    AtomicFileWriter constructed(std::move(source));
    EXPECT_FALSE(source.is_open());
    constructed.write("move");

    // The assignment's destination is itself in the middle of a write, which it has to discard
    // first; "other" therefore never appears in the folder.
    ASSERT_TRUE(moved_to.open(other_target));
    moved_to.write("dropped");
    const fs::path dropped_temp = moved_to.temp_path();
    moved_to = std::move(constructed);
    EXPECT_FALSE(fs::exists(dropped_temp)) << "move assignment must abort the overwritten write";
  }  // both moved-from writers are destroyed here
  // Both moved-from writers are gone by now. Had one still owned the temporary file, its
  // destructor would have removed it and this commit would fail.
  ASSERT_TRUE(moved_to.commit());
  EXPECT_EQ(get(target), "via move");
  EXPECT_EQ(names(dir_), std::vector<std::string>{"moved"});
}

TEST_F(AtomicFileWriterTest, SavedFileGetsTheRightPermissionBits) {
  struct Case {
    const char* name;
    int existing_mode;  // -1: no file yet
    AtomicFileWriter::Access access;
    unsigned expected;
  };
  // Under 027 a new file gets 0666 & ~027 = 0640. The 0755 case would end as 0750 if the mask were
  // applied, so it shows that an existing target's bits are carried over exactly. The umask
  // belongs to the whole process, hence the saved old value.
  const mode_t old_umask = ::umask(027);
  const Case cases[] = {
      {"private-target", 0600, AtomicFileWriter::Access::LikeTarget, 0600},
      {"group-readable", 0640, AtomicFileWriter::Access::LikeTarget, 0640},
      {"executable", 0755, AtomicFileWriter::Access::LikeTarget, 0755},
      {"new-file", -1, AtomicFileWriter::Access::LikeTarget, 0666 & ~027u},
      {"private-record", 0644, AtomicFileWriter::Access::Private, 0600},
      {"new-private-record", -1, AtomicFileWriter::Access::Private, 0600},
  };
  for (const Case& c : cases) {
    const fs::path target = dir_ / c.name;
    if (c.existing_mode >= 0) {
      put(target, "old");
      ::chmod(target.c_str(), static_cast<mode_t>(c.existing_mode));
    }
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.open(target, c.access)) << c.name;
    writer.write("new");
    ASSERT_TRUE(writer.commit()) << c.name;
    EXPECT_EQ(mode_of(target), c.expected) << c.name << ": expected mode " << std::oct << c.expected;
  }
  ::umask(old_umask);
}

TEST_F(AtomicFileWriterTest, SavesThroughSymlinkAndKeepsTheLink) {
  fs::create_directories(dir_ / "real");
  fs::create_directories(dir_ / "links");
  const fs::path real = dir_ / "real" / "file.txt";
  put(real, "old");
  ::chmod(real.c_str(), 0640);
  const fs::path absolute_link = dir_ / "links" / "abs";
  const fs::path relative_link = dir_ / "links" / "rel";
  const fs::path chained_link = dir_ / "links" / "chain";
  fs::create_symlink(real, absolute_link);
  // A relative link resolves from the folder that holds it, not from the working directory.
  // "chain" needs two hops: chain to rel, then rel to ../real/file.txt.
  fs::create_symlink("../real/file.txt", relative_link);
  fs::create_symlink("rel", chained_link);
  for (const fs::path& link : {absolute_link, relative_link, chained_link}) {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.open(link));
    // Compares the folders by identity, since a path that went through ".." may be spelled
    // differently.
    EXPECT_TRUE(fs::equivalent(writer.temp_path().parent_path(), real.parent_path()))
        << "temp must sit beside the real file, not the link: " << writer.temp_path();
    writer.write("via " + link.filename().string());
    ASSERT_TRUE(writer.commit()) << link;
    EXPECT_TRUE(fs::is_symlink(link)) << link << " was replaced instead of saved through";
    EXPECT_EQ(get(real), "via " + link.filename().string());
    EXPECT_EQ(mode_of(real), 0640u);
  }
  EXPECT_EQ(names(dir_ / "real"), std::vector<std::string>{"file.txt"});
  EXPECT_EQ(names(dir_ / "links"), (std::vector<std::string>{"abs", "chain", "rel"}));
}

TEST_F(AtomicFileWriterTest, DanglingLinkCreatesTheFileItNames) {
  const fs::path link = dir_ / "link";
  fs::create_symlink("made.txt", link);
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.open(link));
  writer.write("made");
  ASSERT_TRUE(writer.commit());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(get(dir_ / "made.txt"), "made");
}

TEST_F(AtomicFileWriterTest, CopiedRangesLandBetweenWrittenBytesWhereverTheyComeFrom) {
  std::string source_bytes(3 * 1024 * 1024 + 17, '\0');
  // A page is not a multiple of the 26-byte pattern, so a copy shifted by one page differs from
  // the source.
  for (std::size_t i = 0; i < source_bytes.size(); ++i) source_bytes[i] = static_cast<char>('a' + i % 26);
  const fs::path source = dir_ / "source.txt";
  put(source, source_bytes);
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const std::string_view all(source_bytes);
  const std::size_t near_end = all.size() - 100;
  // The length of `head` is also the target offset where the copy starts. Five bytes agree with
  // source offset 5 but not with offset 0, and the computed head for near_end has the same
  // remainder within a page as near_end itself.
  struct Case {
    const char* what;
    std::string head;       // written first
    int from;               // the descriptor handed over
    std::uint64_t offset;   // where the bytes lie in it
    std::size_t length;
  };
  // The kernel copies when the source and target offsets agree within a
  // page, else the bytes go through a buffer; a file that ends early, or a
  // pipe, gives the rest from memory.
  const Case cases[] = {
      {"aligned", "head|", fd, 5, 2 * 1024 * 1024},
      {"misaligned, more than one buffer", "head|", fd, 0, AtomicFileWriter::kBounceBytes / 2 * 3},
      {"a pipe", "head|", pipe_ends[0], 0, 70000},
      {"aligned, the file ends early", std::string(near_end % AtomicFileWriter::kPageBytes, 'h'), fd, near_end, 100},
      {"misaligned, the file ends early", "head|", fd, near_end, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = dir_ / "copy.txt";
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.open(target));
    ASSERT_TRUE(writer.write(c.head));
    // A claimed length past the file's end is served from `bytes` too.
    const std::string claimed = std::string(all.substr(c.offset, std::min(c.length, all.size() - c.offset))) +
                                (c.offset + c.length >= all.size() ? "tail" : "");
    // Nothing was put into the pipe, so its 70,000 bytes can only come from `claimed`. In the two
    // cases that end early, `claimed` holds 104 bytes: the 100 left in the file, then "tail",
    // which exists only in memory.
    ASSERT_TRUE(writer.write_copy(c.from, c.offset, claimed));
    ASSERT_TRUE(writer.write("|end"));
    ASSERT_TRUE(writer.commit());
    EXPECT_TRUE(get(target) == c.head + claimed + "|end");
  }
  ::close(fd);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace editor
