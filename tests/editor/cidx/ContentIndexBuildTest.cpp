// Building, reusing, resuming and resetting a content index, its outcomes
// and its statistics.
#include "editor/cidx/ContentIndexBuild.h"

#include "editor/cidx/IndexFolder.h"
#include "BuildTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

namespace editor::cidx {
namespace {

namespace fs = std::filesystem;
using testing::BuildRoot;
using testing::indexed_names;
using testing::kTestPartSize;
using testing::manifest_segments;
using testing::read_file;
using testing::write_file;
using Names = std::vector<std::string>;
using Ids = std::vector<std::uint32_t>;

// Records the files a build reads, from its worker threads.
struct ReadLog {
  // Guards `names`, since several workers may call the hook at the same time.
  std::mutex mutex;
  std::set<std::string> names;
  // The hook keeps a pointer to this log, so the log must outlive the build. It records bare file
  // names in a set: files of the same name in two folders, or a second read of one file, leave a
  // single entry.
  std::function<void(const fs::path&)> hook() {
    return [this](const fs::path& path) {
      std::lock_guard lock(mutex);
      names.insert(path.filename().string());
    };
  }
};

// Each file gets its own text, so the files differ in content as well as in name.
void add_words(BuildRoot& root, int count) {
  for (int i = 0; i < count; ++i)
    root.add("f" + std::to_string(i) + ".txt", "word" + std::to_string(i) + " and some text of file " + std::to_string(i));
}

TEST(ContentIndexBuildTest, IndexOfReusedSegmentsFinishesWithoutWriting) {
  BuildRoot root;
  add_words(root, 3);
  const BuildOptions options = root.options();
  ASSERT_EQ(build_content_index(root.snapshot(), options).outcome, BuildOutcome::Finished);
  const Ids first = manifest_segments(root.index);
  // The segment's write time is the evidence: had the second build written it again, even with the
  // same bytes, the time would be expected to move.
  const auto written = fs::last_write_time(root.index / "1.seg");

  ReadLog log;
  BuildOptions again = options;
  again.before_recheck = log.hook();
  const BuildResult result = build_content_index(root.snapshot(), again);

  EXPECT_EQ(result.outcome, BuildOutcome::Finished);
  EXPECT_EQ(manifest_segments(root.index), first);
  EXPECT_EQ(fs::last_write_time(root.index / "1.seg"), written);
  EXPECT_TRUE(log.names.empty());
  // Files taken over from an old segment count as indexed although this build read none of them.
  EXPECT_EQ(result.stats.indexed, 3u);
  EXPECT_EQ(result.stats.files_left, 0u);
}

TEST(ContentIndexBuildTest, AnotherKeyOrStampEmptiesAndRebuilds) {
  // Each case changes one part of the binding and keeps the other two as root.options() has them,
  // so each part alone must be enough to discard the index.
  const struct {
    const char* name;
    IndexBinding binding;
  } cases[] = {{"key", {"other-key", 42, kTestPartSize}},
               {"stamp", {"root-key", 43, kTestPartSize}},
               {"part size", {"root-key", 42, kTestPartSize * 2}}};
  for (const auto& c : cases) {
    BuildRoot root;
    add_words(root, 2);
    BuildOptions options = root.options();
    options.pair_memory_bytes = 16 * 30;  // one file per segment
    ASSERT_EQ(build_content_index(root.snapshot(), options).outcome, BuildOutcome::Finished) << c.name;
    // The tiny memory budget splits two files into two segments. The rebuild gets the default
    // budget and needs just one, so a leftover 2.seg would prove that the folder was not emptied.
    ASSERT_EQ(manifest_segments(root.index), (Ids{1, 2})) << c.name;

    ReadLog log;
    options.binding = c.binding;
    options.pair_memory_bytes = kDefaultPairMemoryBytes;
    options.before_recheck = log.hook();
    const BuildResult result = build_content_index(root.snapshot(), options);

    EXPECT_EQ(result.outcome, BuildOutcome::Finished) << c.name;
    // Both files are read again; nothing of the old segments may be reused under another binding.
    EXPECT_EQ(log.names, (std::set<std::string>{"f0.txt", "f1.txt"})) << c.name;
    EXPECT_EQ(manifest_segments(root.index), (Ids{1})) << c.name;
    EXPECT_FALSE(fs::exists(root.index / "2.seg")) << c.name;
    EXPECT_EQ(indexed_names(root.index, c.binding), (Names{"f0.txt", "f1.txt"})) << c.name;
  }
}

TEST(ContentIndexBuildTest, StopMidBuildIsInterruptedAndTheNextBuildResumes) {
  BuildRoot root;
  add_words(root, 6);
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  BuildOptions options = root.options();
  // One worker reads the files one after the other, so the stop falls at a steady place in the
  // build.
  options.threads = 1;
  options.pair_memory_bytes = 16 * 30;  // one file per segment
  options.stop = &stop;
  options.before_recheck = [&](const fs::path&) {
    // The flag is raised during the fourth read. With one file per segment, some earlier files are
    // already saved by then and later ones are not.
    if (++reads == 4) stop = true;
  };

  const BuildResult stopped = build_content_index(root.snapshot(), options);

  ASSERT_EQ(stopped.outcome, BuildOutcome::Interrupted);
  // An interrupted build still saves its statistics, with its own outcome text.
  EXPECT_EQ(load_stats(root.index)->outcome, "interrupted");
  const Names kept = indexed_names(root.index, options.binding);
  // The resume is worth testing just when something was kept and something is missing, so these
  // two are assertions that end the test.
  ASSERT_FALSE(kept.empty());
  ASSERT_LT(kept.size(), 6u);

  // `options` still points to this flag; left set, it would stop the second build too.
  stop = false;
  ReadLog log;
  options.before_recheck = log.hook();
  const BuildResult resumed = build_content_index(root.snapshot(), options);

  EXPECT_EQ(resumed.outcome, BuildOutcome::Finished);
  EXPECT_EQ(resumed.stats.indexed, 6u);
  // Saved files are not read again: if 3 were kept, the second build reads the other 3.
  EXPECT_EQ(log.names.size(), 6u - kept.size());
  for (const std::string& name : kept) EXPECT_FALSE(log.names.contains(name)) << name << " was read again";
  EXPECT_EQ(indexed_names(root.index, options.binding).size(), 6u);
}

TEST(ContentIndexBuildTest, MaxSegmentsEndsTheBuildAfterThatMany) {
  BuildRoot root;
  add_words(root, 4);
  BuildOptions options = root.options();
  options.pair_memory_bytes = 16 * 30;
  options.max_segments = 1;

  const BuildResult result = build_content_index(root.snapshot(), options);

  // Reaching the limit counts as an interruption, not as finished, because three of the four files
  // are still to do. The small budget makes one segment hold one file.
  EXPECT_EQ(result.outcome, BuildOutcome::Interrupted);
  EXPECT_EQ(manifest_segments(root.index), (Ids{1}));
  EXPECT_EQ(indexed_names(root.index, options.binding).size(), 1u);
  EXPECT_EQ(result.stats.indexed, 1u);
}

TEST(ContentIndexBuildTest, LowFreeSpaceStopsBeforeAnyFileIsRead) {
  BuildRoot root;
  add_words(root, 2);
  ReadLog log;
  BuildOptions options = root.options();
  // root.options() sets the minimum to 0 so that the other tests do not depend on the real disk.
  // Here the default is put back and the reported space is one byte below it.
  options.min_free_bytes = kDefaultMinFreeBytes;
  options.free_space = [] { return kDefaultMinFreeBytes - 1; };
  options.before_recheck = log.hook();

  const BuildResult result = build_content_index(root.snapshot(), options);

  EXPECT_EQ(result.outcome, BuildOutcome::DiskSpace);
  EXPECT_TRUE(log.names.empty());
  EXPECT_EQ(result.stats.outcome, "stopped: disk space");
  // The small statistics file is written even when space is short, so the reason for the stop can
  // be read later.
  EXPECT_EQ(load_stats(root.index)->outcome, "stopped: disk space");
  EXPECT_EQ(result.stats.files_left, 2u);
  EXPECT_TRUE(manifest_segments(root.index).empty());
}

TEST(ContentIndexBuildTest, TooLittleRoomForASegmentStopsBeforeWritingIt) {
  BuildRoot root;
  add_words(root, 2);
  BuildOptions options = root.options();
  options.min_free_bytes = 1000;
  // Enough to start, not for the segment's pairs on top of the minimum.
  options.free_space = [] { return std::uint64_t{1001}; };

  const BuildResult result = build_content_index(root.snapshot(), options);

  EXPECT_EQ(result.outcome, BuildOutcome::DiskSpace);
  EXPECT_TRUE(manifest_segments(root.index).empty());
  EXPECT_FALSE(fs::exists(root.index / "1.seg"));
  // The files may have been read, but without a saved segment they still count as left.
  EXPECT_EQ(result.stats.files_left, 2u);
}

TEST(ContentIndexBuildTest, SegmentWhoseManifestCannotBeSavedIsRemoved) {
  BuildRoot root;
  add_words(root, 2);
  BuildOptions options = root.options();
  // The hook runs for each file, perhaps on several workers at once; the flag makes the damage
  // happen a single time.
  std::once_flag once;
  options.before_recheck = [&](const fs::path&) {
    std::call_once(once, [&] {
      // A folder where the manifest goes makes every later save fail.
      fs::remove(root.index / "manifest");
      fs::create_directory(root.index / "manifest");
    });
  };

  const BuildResult result = build_content_index(root.snapshot(), options);

  EXPECT_EQ(result.outcome, BuildOutcome::WriteFailed);
  EXPECT_EQ(load_stats(root.index)->outcome, "stopped: write failed");
  // The segment was written before its manifest failed. Since no manifest lists it, it must be
  // taken away again, and its files do not count as indexed.
  EXPECT_FALSE(fs::exists(root.index / "1.seg"));
  EXPECT_EQ(result.stats.indexed, 0u);
}

TEST(ContentIndexBuildTest, CleaningRemovesOnlyLeftoversOfTheIndex) {
  BuildRoot root;
  add_words(root, 1);
  const BuildOptions options = root.options();
  ASSERT_EQ(build_content_index(root.snapshot(), options).outcome, BuildOutcome::Finished);
  write_file(root.index / "9.seg", "a segment no manifest lists");
  write_file(root.index / ".manifest.17.tmp", "an interrupted save");
  write_file(root.index / "notes.txt", "not the index's");
  // A folder with a segment's name is not a segment file, so the cleaning has to leave it and its
  // content alone.
  fs::create_directory(root.index / "5.seg");
  write_file(root.index / "5.seg" / "inner", "kept");
  const fs::path outside = root.temp / "outside";
  fs::create_directory(outside);
  write_file(outside / "precious", "kept");
  // The link has a segment's name but leads out of the index, to files that must survive.
  fs::create_directory_symlink(outside, root.index / "12.seg");

  // Everything is already indexed, so this build has nothing new to read; the cleaning must happen
  // all the same.
  ASSERT_EQ(build_content_index(root.snapshot(), options).outcome, BuildOutcome::Finished);

  EXPECT_FALSE(fs::exists(root.index / "9.seg"));
  EXPECT_FALSE(fs::exists(root.index / ".manifest.17.tmp"));
  // symlink_status looks at the link itself. Plain exists() on the path would follow it and ask
  // about the folder outside.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root.index / "12.seg"))) << "a stray link goes as a link";
  EXPECT_EQ(read_file(outside / "precious"), "kept");
  EXPECT_EQ(read_file(root.index / "notes.txt"), "not the index's");
  EXPECT_EQ(read_file(root.index / "5.seg" / "inner"), "kept");
  EXPECT_TRUE(fs::exists(root.index / "1.seg"));
}

TEST(ContentIndexBuildTest, LinkedIndexFolderIsReplacedWithoutTouchingItsTarget) {
  BuildRoot root;
  add_words(root, 2);
  const fs::path target = root.temp / "target";
  fs::create_directory(target);
  const std::vector<std::pair<std::string, std::string>> contents = {
      {"manifest", "someone's manifest"}, {"1.seg", "someone's segment"},
      {"build-stats.txt", "version=1\n"}, {"notes.txt", "someone's notes"}};
  for (const auto& [name, content] : contents) write_file(target / name, content);
  fs::create_directory_symlink(target, root.index);
  // A bound, valid index behind the link must not make the build use it.
  BuildOptions options = root.options();
  // Builds straight into the target, so that a complete index with the right binding lies behind
  // the link.
  options.index_dir = target;
  ASSERT_EQ(build_content_index(root.snapshot(), options).outcome, BuildOutcome::Finished);
  // Cleaning the index behind the link would remove this unlisted segment.
  write_file(target / "9.seg", "someone's other segment");
  // Names and contents are kept before the build and compared after it, so an added, removed or
  // changed file in the target shows up.
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(target))
    before[entry.path().filename().string()] = read_file(entry.path());

  const BuildResult result = build_content_index(root.snapshot(), root.options());

  EXPECT_EQ(result.outcome, BuildOutcome::Finished);
  // The link's place is taken by a folder of its own, into which the index is then built from
  // scratch.
  EXPECT_TRUE(is_real_folder(root.index));
  std::map<std::string, std::string> after;
  for (const auto& entry : fs::directory_iterator(target))
    after[entry.path().filename().string()] = read_file(entry.path());
  EXPECT_EQ(after, before);
  EXPECT_EQ(indexed_names(root.index, root.options().binding), (Names{"f0.txt", "f1.txt"}));
}

TEST(ContentIndexBuildTest, WorkerCountFollowsTheProcessors) {
  // A thread count of 0 means automatic: half the processors, rounded down and at least 1, so 8
  // give 4, 3 give 1 and an unknown 0 gives 1. A given count is used even above the number of
  // processors, as 6 on 2. Both are held to the number of candidates, so 5 threads for 2 files
  // become 2.
  const struct {
    std::uint32_t threads, processors;
    std::uint64_t candidates;
    std::uint32_t expected;
  } cases[] = {{0, 8, 100, 4}, {0, 2, 100, 1}, {0, 3, 100, 1}, {0, 4, 100, 2}, {0, 0, 100, 1},
               {6, 2, 100, 6}, {0, 8, 3, 3},   {5, 8, 2, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(build_worker_count(c.threads, c.processors, c.candidates), c.expected)
        << c.threads << " threads, " << c.processors << " processors, " << c.candidates << " candidates";
}

TEST(ContentIndexBuildTest, StatisticsCountEveryKindOfFile) {
  BuildRoot root;
  // 74 bytes, ten more than the part size of 64, which makes such a file a large one.
  const std::string big(kTestPartSize + 10, 'b');
  root.add("a.txt", "small text");
  root.add("big.txt", big);
  root.add("known.bin", "listed binary", FileVerdict::Binary);
  root.add("known-big.bin", big, FileVerdict::Binary);
  // The length is passed because the text starts with a NUL, at which a plain C string would end.
  root.add("new.bin", std::string("\0new", 4));
  root.add("new-big.bin", std::string("\0", 1) + big);
  root.add_missing("gone.txt", "gone");
  // Missing files have a size in the table, so even an unreadable one can be counted as large.
  root.add_missing("gone-big.txt", big);
  // Starts with the byte order mark of little-endian UTF-16, followed by two letters of two bytes
  // each.
  root.add("wide.txt", std::string("\xFF\xFEw\0i\0", 6));
  root.add("doc.book", "rich document");
  // Treats files ending in .book as rich documents and gives a fixed text for them, so no real
  // document format is needed.
  const TextExtractor extractor{
      [](const fs::path& path) { return path.extension() == ".book"; },
      [](const fs::path&, std::string_view, const std::function<bool()>&) -> std::optional<std::string> {
        return std::string("document text");
      }};
  BuildOptions options = root.options();
  options.extractor = &extractor;
  // One table serves both builds, because what the workers learn about a file is kept with the
  // table. Each call of root.table() would make a new one that knows nothing of it.
  const auto table = root.table();

  const BuildResult result = build_content_index({table, nullptr}, options);

  RootStats expected;
  expected.outcome = "finished";
  // The ten files split into 4 indexed, 2 unreadable and 4 binary. Of the binary ones, known.bin
  // is the small known one, new.bin and new-big.bin are learned, and known-big.bin is counted
  // among the large.
  expected.table_files = 10;
  expected.rich = 1;
  expected.large_binary = 2;
  // 74 bytes of known-big.bin and 75 of new-big.bin, which has a NUL in front: 149.
  expected.large_binary_bytes = big.size() + big.size() + 1;
  expected.large_unreadable = 1;
  expected.binary_known = 1;
  expected.binary_learned = 2;
  expected.unreadable = 2;
  expected.indexed = 4;
  expected.utf16_32 = 1;
  expected.large_text = 1;
  expected.large_text_bytes = big.size();
  expected.large_text_max = big.size();
  expected.builder = 4;
  EXPECT_EQ(result.outcome, BuildOutcome::Finished);
  // Compares the encoded texts, so a failure prints the counters by name.
  EXPECT_EQ(encode_stats(result.stats), encode_stats(expected));
  EXPECT_EQ(load_stats(root.index), result.stats);

  // A second build reuses everything; what the workers learned carries over.
  const BuildResult again = build_content_index({table, nullptr}, options);
  RootStats carried = expected;
  // new.bin moves into this count, yet the learned count below stays at 2, as it is carried over
  // from the first build.
  carried.binary_known = 2;  // new.bin is known now
  carried.binary_learned = 2;
  carried.large_binary = 2;
  carried.large_binary_bytes = expected.large_binary_bytes;
  carried.files_left = 0;
  carried.large_unreadable = 1;
  carried.unreadable = 2;
  EXPECT_EQ(encode_stats(again.stats), encode_stats(carried));
}

TEST(ContentIndexBuildTest, RichFileOfAnOldSegmentIsReadAgainAndCountedOnce) {
  BuildRoot root;
  root.add("doc.book", "rich document");
  root.add("a.txt", "plain text");
  const TextExtractor extractor{
      [](const fs::path& path) { return path.extension() == ".book"; },
      [](const fs::path&, std::string_view, const std::function<bool()>&) -> std::optional<std::string> {
        return std::string("document text");
      }};
  BuildOptions options = root.options();
  options.extractor = &extractor;
  ASSERT_EQ(build_content_index(root.snapshot(), options).outcome, BuildOutcome::Finished);
  // Puts the segment back into the older format, in which the rich file's entry is not good enough
  // to be reused.
  write_file(root.index / "1.seg", testing::as_version_2(read_file(root.index / "1.seg")));

  ReadLog log;
  options.before_recheck = log.hook();
  const BuildResult result = build_content_index(root.snapshot(), options);

  EXPECT_EQ(result.outcome, BuildOutcome::Finished);
  // Plain text in the old segment is still good, so a.txt is not read a second time.
  EXPECT_EQ(log.names, (std::set<std::string>{"doc.book"}));
  // doc.book now lies in both segments but counts once, giving 2 and not 3.
  EXPECT_EQ(result.stats.indexed, 2u);
  // The old segment stays because it still serves a.txt; the new text of doc.book comes from the
  // newer one.
  EXPECT_EQ(manifest_segments(root.index), (Ids{1, 2}));
  EXPECT_EQ(testing::stored_text(root.index, options.binding, "doc.book"), "document text");
}

TEST(ContentIndexBuildTest, OverlayFilesAreReadInsteadOfTheFoldersTheyHide) {
  BuildRoot root;
  root.add("top.txt", "top text");
  root.add("sub/old.txt", "old text");
  const auto table = root.table();
  // The disk changes after the table was made, so the table still lists a file that is gone and
  // does not know the new one.
  fs::remove(root.root / "sub" / "old.txt");
  write_file(root.root / "sub" / "new.txt", "new text");
  const std::uint32_t sub = 1;  // folders: "" and "sub"
  // The overlay names the folder it hides by index, so the test makes sure of that index first.
  ASSERT_EQ(table->dir_paths()[sub], "sub");
  // Hides the table's "sub" and puts its own listing in its place, with new.txt at its real size
  // of 8 bytes. The second folder's name holds the byte 0xFF, which is not valid UTF-8, so its
  // file cannot go into a segment.
  auto overlay = std::make_shared<const FileTableOverlay>(
      std::vector<std::uint32_t>{sub},
      std::vector<OverlayDir>{{"sub", {{"new.txt", 8, *mtime_unix_ns(root.root / "sub" / "new.txt")}}},
                              {"sub/bad\xFF", {{"x.txt", 1, 0}}}},
      std::vector<std::uint8_t>{});

  const BuildResult result = build_content_index({table, overlay}, root.options());

  EXPECT_EQ(result.outcome, BuildOutcome::Finished);
  EXPECT_EQ(indexed_names(root.index, root.options().binding), (Names{"sub/new.txt", "top.txt"}));
  // The verdict is written back to the overlay, for its first file, just as it would be to the
  // table.
  EXPECT_EQ(overlay->verdict(0), FileVerdict::Text);
  // Counts top.txt, new.txt and x.txt; the hidden old.txt is left out.
  EXPECT_EQ(result.stats.table_files, 3u);
  EXPECT_EQ(result.stats.unreadable, 1u) << "the file of a folder no segment can name";
}

TEST(ContentIndexBuildTest, SnapshotWithoutTableOnlyRecountsTheIndex) {
  BuildRoot root;
  add_words(root, 3);
  BuildOptions options = root.options();
  // Spreads the three files over several segments, so the recount has to add them up.
  options.pair_memory_bytes = 16 * 30;
  ASSERT_EQ(build_content_index(root.snapshot(), options).outcome, BuildOutcome::Finished);
  RootStats stored = *load_stats(root.index);
  // Saves numbers that do not fit the index. The next build must correct `indexed` and
  // `files_left`, while `rich`, which cannot be told from the index alone, has to stay 5.
  stored.indexed = 99;
  stored.files_left = 7;
  stored.rich = 5;
  ASSERT_TRUE(save_stats(root.index, stored));

  const BuildResult result = build_content_index(FileTableSnapshot{}, options);

  // Without a table there is no way to tell whether files are missing, so the build does not call
  // itself finished.
  EXPECT_EQ(result.outcome, BuildOutcome::Interrupted);
  RootStats expected = stored;
  expected.outcome = "interrupted";
  expected.indexed = 3;
  expected.files_left = 0;
  EXPECT_EQ(result.stats, expected);
  EXPECT_EQ(load_stats(root.index), expected);

  BuildOptions absent = options;
  // With no index to open, the build must not create the folder just to save statistics in it.
  absent.index_dir = root.temp / "absent";
  const BuildResult none = build_content_index(FileTableSnapshot{}, absent);
  EXPECT_EQ(none.outcome, BuildOutcome::Interrupted);
  EXPECT_EQ(none.stats.indexed, 0u);
  EXPECT_FALSE(fs::exists(absent.index_dir)) << "nothing is saved for an index that does not open";
}

TEST(ContentIndexBuildTest, OutcomeTexts) {
  // These texts are stored in the statistics file, so a changed one would no longer match files
  // saved earlier.
  EXPECT_EQ(outcome_text(BuildOutcome::Finished), "finished");
  EXPECT_EQ(outcome_text(BuildOutcome::Interrupted), "interrupted");
  EXPECT_EQ(outcome_text(BuildOutcome::DiskSpace), "stopped: disk space");
  EXPECT_EQ(outcome_text(BuildOutcome::WriteFailed), "stopped: write failed");
}

}  // namespace
}  // namespace editor::cidx
