// The reading side of an index build: verdicts, decoding, whole and part
// reads, files that change while read, rich documents, and the batch.
#include "editor/cidx/IndexWorkers.h"

#include "BuildTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace editor::cidx {
namespace {

using testing::BuildRoot;
using testing::index_hits;
using testing::indexed_names;
using testing::kTestPartSize;
using testing::manifest_segments;
using testing::stored_text;
using Names = std::vector<std::string>;

// Most tests here write a small tree through BuildRoot, run build_content_index over it, and
// compare the returned counts with what the index then holds. The pipe and rich-document tests
// take the table first and change the files afterwards, so the build works from an outdated
// listing. The last two tests skip the build and drive a BuildBatch directly: one thread blocks in
// add while the test thread plays the builder. The UTF-16 helper puts the FF FE mark first, then
// each ASCII character with its low byte leading.
std::string utf16le(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST(IndexWorkersTest, LearnsVerdictsFromTheFirstBytes) {
  BuildRoot root;
  // The explicit length of 9 keeps the bytes after the NUL; built from the literal alone, the
  // string would end at "head".
  root.add("nul.dat", std::string("head\0tail", 9));
  // The first NUL sits at offset 8192 and must not make the file binary, so only a NUL nearer the
  // start decides.
  root.add("late-nul.txt", std::string(8192, 'x') + std::string("\0late", 5));
  // Every second byte after the mark is NUL here, so the mark has to outweigh the NULs for this
  // file to count as text.
  root.add("wide.txt", utf16le("wide words"));
  root.add("plain.txt", "plain words");
  const auto table = root.table();

  const BuildResult result = build_content_index({table, nullptr}, root.options());

  ASSERT_EQ(result.outcome, BuildOutcome::Finished);
  const struct {
    const char* path;
    FileVerdict verdict;
  } cases[] = {{"nul.dat", FileVerdict::Binary},
               {"late-nul.txt", FileVerdict::Text},
               {"wide.txt", FileVerdict::Text},
               {"plain.txt", FileVerdict::Text}};
  // The build writes what it learned into the table it was given, which is why the same table is
  // asked afterwards.
  for (const auto& c : cases)
    EXPECT_EQ(table->verdict(testing::table_index(*table, c.path)), c.verdict) << c.path;
  EXPECT_EQ(result.stats.binary_learned, 1u);
  EXPECT_EQ(result.stats.utf16_32, 1u);
  EXPECT_EQ(result.stats.indexed, 3u);
  EXPECT_EQ(indexed_names(root.index, root.options().binding), (Names{"late-nul.txt", "plain.txt", "wide.txt"}));
  // The UTF-16 file is indexed by its decoded text.
  EXPECT_EQ(index_hits(root.index, root.options().binding, *table, "wide w"), (Names{"wide.txt"}));
}

TEST(IndexWorkersTest, ReadsWholeUpToThePartSizeAndInPartsBeyond) {
  BuildRoot root;
  // A word across the end of the first part must still be found.
  std::string whole(kTestPartSize, 'a');
  // This file is exactly one part long and the word fills its last four bytes, so a read that
  // drops the end would lose it.
  whole.replace(kTestPartSize - 4, 4, "qzxw");
  std::string parts(kTestPartSize + 1, 'b');
  // With one byte more than a part, "jq" ends the first part and "k" is alone in the second.
  parts.replace(kTestPartSize - 2, 3, "jqk");
  root.add("whole.txt", whole);
  root.add("parts.txt", parts);
  // The text doubles in size on disk: with N for the part size, 2 bytes of mark and 2 * (N + 4) of
  // text make 2N + 10, so decoding has to carry on across parts.
  root.add("wide-parts.txt", utf16le(std::string(kTestPartSize, 'c') + " vyw"));
  const auto table = root.table();

  const BuildResult result = build_content_index({table, nullptr}, root.options());

  ASSERT_EQ(result.outcome, BuildOutcome::Finished);
  EXPECT_EQ(result.stats.indexed, 3u);
  EXPECT_EQ(result.stats.large_text, 2u) << "files above the part size are the large ones";
  // Large text is counted in bytes on disk, so the UTF-16 file adds its listed size and not its
  // decoded length.
  EXPECT_EQ(result.stats.large_text_bytes, parts.size() + table->data().file_size[testing::table_index(*table, "wide-parts.txt")]);
  EXPECT_EQ(result.stats.utf16_32, 1u);
  const auto& binding = root.options().binding;
  EXPECT_EQ(index_hits(root.index, binding, *table, "qzxw"), (Names{"whole.txt"}));
  // The trigram "jqk" spans the two parts; it is found only if the end of one part is joined to
  // the start of the next.
  EXPECT_EQ(index_hits(root.index, binding, *table, "bjqk"), (Names{"parts.txt"}));
  EXPECT_EQ(index_hits(root.index, binding, *table, "c vyw"), (Names{"wide-parts.txt"}));
}

TEST(IndexWorkersTest, FileChangedWhileReadIsLeftForTheNextBuild) {
  BuildRoot root;
  root.add("steady.txt", "steady text");
  root.add("grows.txt", "growing text");
  root.add("big-grows.txt", std::string(kTestPartSize * 3, 'g'));
  BuildOptions options = root.options();
  // Appending changes the size as well as the time, so the change shows even where the clock is
  // coarse. One file is read whole and the other spans three parts, which covers both ways of
  // reading.
  options.before_recheck = [](const std::filesystem::path& path) {
    if (path.filename() != "steady.txt") {
      std::ofstream(path, std::ios::app) << "more";
    }
  };

  const BuildResult result = build_content_index(root.snapshot(), options);

  ASSERT_EQ(result.outcome, BuildOutcome::Finished);
  EXPECT_EQ(indexed_names(root.index, options.binding), (Names{"steady.txt"}));
  // A changed file counts as left, not as unreadable, and its text does not reach the index.
  EXPECT_EQ(result.stats.files_left, 2u);
  EXPECT_EQ(result.stats.unreadable, 0u);
  EXPECT_EQ(result.stats.indexed, 1u);
}

TEST(IndexWorkersTest, FileReplacedByAPipeIsUnreadableWithoutWaitingForAWriter) {
  BuildRoot root;
  root.add("steady.txt", "steady text");
  root.add("pipe.txt", "listed as a file");
  // The table is made while pipe.txt is still a plain file, so the build expects one when it gets
  // there.
  const auto table = root.table();
  std::filesystem::remove(root.root / "pipe.txt");
  ASSERT_EQ(::mkfifo((root.root / "pipe.txt").c_str(), 0600), 0);

  // A worker that opened the pipe would wait for a writer for ever: play
  // that writer once, so a failing build still ends, and note it.
  std::atomic<bool> built{false};
  std::atomic<bool> waited_for_writer{false};
  std::thread writer([&] {
    while (!built) {
      // A non-blocking open for writing fails while nobody has the pipe open for reading. A valid
      // descriptor therefore shows that a worker opened it, and also releases that worker.
      const int fd = ::open((root.root / "pipe.txt").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        waited_for_writer = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const BuildResult result = build_content_index({table, nullptr}, root.options());
  // The writer loops until this is set, so it must come before the join. Nothing between starting
  // the thread and joining it may return early, as destroying a joinable std::thread ends the
  // program.
  built = true;
  writer.join();

  EXPECT_FALSE(waited_for_writer) << "a worker opened the pipe and waited for a writer";
  EXPECT_EQ(result.outcome, BuildOutcome::Finished);
  EXPECT_EQ(result.stats.unreadable, 1u);
  EXPECT_EQ(indexed_names(root.index, root.options().binding), (Names{"steady.txt"}));
}

TEST(IndexWorkersTest, RichDocumentsGoThroughTheExtractor) {
  BuildRoot root;
  constexpr std::uint64_t kMaxRich = 100;
  root.add("story.book", "raw bytes of a story");
  root.add("blank.book", "raw bytes without text");
  root.add("grown.book", "listed small");
  // One byte over the limit of 100, so this document is already too big in the listing.
  root.add("huge.book", std::string(kMaxRich + 1, 'h'));
  const auto table = root.table();
  // Listed with 12 bytes, the file now has 112, so the limit is passed only by the time it is
  // read.
  std::ofstream(root.root / "grown.book", std::ios::app) << std::string(kMaxRich, 'x');

  const TextExtractor extractor{
      [](const std::filesystem::path& path) { return path.extension() == ".book"; },
      [](const std::filesystem::path& path, std::string_view, const std::function<bool()>&)
          -> std::optional<std::string> {
        if (path.filename() == "story.book") return std::string("once upon a time");
        return std::nullopt;
      }};
  BuildOptions options = root.options();
  options.extractor = &extractor;
  options.max_rich_bytes = kMaxRich;

  const BuildResult result = build_content_index({table, nullptr}, options);

  ASSERT_EQ(result.outcome, BuildOutcome::Finished);
  // A document without text is still indexed, with an empty stored text; the two oversized ones
  // are not.
  EXPECT_EQ(indexed_names(root.index, options.binding), (Names{"blank.book", "story.book"}));
  EXPECT_EQ(stored_text(root.index, options.binding, "story.book"), "once upon a time");
  EXPECT_EQ(stored_text(root.index, options.binding, "blank.book"), "");
  EXPECT_EQ(index_hits(root.index, options.binding, *table, "upon a"), (Names{"story.book"}));
  // All four documents count as rich, even the two that stay out of the index.
  EXPECT_EQ(result.stats.rich, 4u);
  EXPECT_EQ(result.stats.files_left, 1u) << "the grown document is left, uncounted otherwise";
  EXPECT_EQ(result.stats.unreadable, 0u);
}

TEST(IndexWorkersTest, SmallPairBudgetPutsTwoFilesIntoTwoSegments) {
  BuildRoot root;
  root.add("one.txt", "abcdefghij");  // 8 trigrams each
  root.add("two.txt", "klmnopqrst");
  std::uint64_t peak = 0;
  BuildOptions options = root.options();
  // A pair takes 16 bytes. Two files of 8 pairs need 256 bytes together, so the second has to wait
  // until the first is written out as a segment.
  options.pair_memory_bytes = 160;  // 10 pairs
  options.threads = 2;
  options.peak_memory = &peak;

  const BuildResult result = build_content_index(root.snapshot(), options);

  ASSERT_EQ(result.outcome, BuildOutcome::Finished);
  EXPECT_EQ(manifest_segments(root.index), (std::vector<std::uint32_t>{1, 2}));
  // Which file comes first depends on the two threads, so the names are checked over the whole
  // index and not by segment.
  EXPECT_EQ(indexed_names(root.index, options.binding), (Names{"one.txt", "two.txt"}));
  EXPECT_GT(peak, 0u);
  EXPECT_LE(peak, options.pair_memory_bytes);
}

TEST(IndexWorkersTest, FullBatchAsksForAFlushAndClosingReleasesTheWaiter) {
  detail::PeakMemory peak;
  // Room for 10 pairs and 1000 bytes of text: the first 8 pairs fit, 8 more would make 16.
  detail::BuildBatch batch(10, 1000, peak);
  const std::vector<std::uint32_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(batch.add("first", {}, eight, false, {}));

  // Starts as true, so that a false at the end can only come from add.
  bool second_added = true;
  std::thread waiter([&] { second_added = batch.add("second", {}, eight, false, {}); });
  // Closing before the waiter has asked for a flush could let the test pass without add ever
  // having waited.
  for (;;) {
    std::lock_guard lock(batch.mutex);
    if (batch.flush_wanted) break;
  }
  batch.close();
  waiter.join();

  EXPECT_FALSE(second_added);
  EXPECT_EQ(batch.files.size(), 1u);
  EXPECT_EQ(batch.pairs.size(), 8u);
}

TEST(IndexWorkersTest, StoredTextsFillABatchToo) {
  detail::PeakMemory peak;
  detail::BuildBatch batch(1000, 10, peak);
  // No pairs at all: 6 bytes of text fit the limit of 10, and 6 more would make 12.
  ASSERT_TRUE(batch.add("a", {}, {}, false, "123456"));
  std::thread waiter([&] { batch.add("b", {}, {}, false, "7890ab"); });
  for (;;) {
    std::lock_guard lock(batch.mutex);
    if (batch.flush_wanted) break;
  }
  {
    // What the builder does once it wrote the segment.
    std::lock_guard lock(batch.mutex);
    batch.files.clear();
    batch.text_bytes = 0;
    batch.flush_wanted = false;
    // Nothing closes this batch, so the waiter depends on this call to look again at the emptied
    // batch.
    batch.wake.notify_all();
  }
  waiter.join();
  ASSERT_EQ(batch.files.size(), 1u);
  EXPECT_EQ(batch.files[0].name, "b");
  // The count restarts with the new batch: 6 bytes, not 12.
  EXPECT_EQ(batch.text_bytes, 6u);
}

}  // namespace
}  // namespace editor::cidx
