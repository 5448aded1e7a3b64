/*
 * Checks that reported file changes, laid over an immutable scanned table, give the same listing
 * as scanning the folder again. Each test scans a temporary folder into a base table, changes the
 * disk, and passes the reported paths to apply_changes, which returns an overlay naming the base
 * folders it hides and the folders it lists anew. Merging table and overlay gives the listing to
 * compare, often with a fresh scan. Verdicts on files must survive as long as the file is
 * unchanged. The expected numbers are positions in the sorted folder and file lists, so adding a
 * file to a setup shifts them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "FilesTestSupport.h"
#include "editor/files/ApplyChanges.h"
#include "editor/files/FileTableOverlay.h"
#include "editor/files/ScanTree.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using test::listed_files;
using test::TempFolder;
using Strings = std::vector<std::string>;

std::shared_ptr<const FileTable> scan_table(const fs::path& root, const RootRules& rules = default_root_rules()) {
  ScanProgress progress;
  std::atomic<bool> cancel{false};
  ScanResult r = scan_tree(root, rules, nullptr, 2, progress, cancel);
  EXPECT_EQ(r.status, kScanDone) << r.error;
  // A failed scan is recorded by the check above and then yields null; callers that dereference
  // the table rely on the scan having worked.
  if (!r.table) return nullptr;
  return std::make_shared<const FileTable>(std::move(*r.table));
}

// What a snapshot holds, as "folder/name" lines.
Strings effective(const FileTableSnapshot& snapshot) {
  // A failed merge fails the test and gives an empty list, so the caller's comparison can still
  // run.
  const std::optional<FileTable> merged = merge(snapshot);
  EXPECT_TRUE(merged.has_value()) << "the snapshot did not merge";
  return merged ? listed_files(*merged) : Strings{};
}

Strings dir_paths(const FileTableOverlay& overlay) {
  Strings out;
  for (const OverlayDir& dir : overlay.dirs()) out.push_back(dir.path);
  return out;
}

class ApplyChanges : public ::testing::Test {
 protected:
  // `moved` lists those of the changed paths that were created or moved. The snapshot is only
  // read; results come back in the returned overlay.
  ApplyResult apply(const FileTableSnapshot& snapshot, const Strings& paths, const Strings& moved = {},
                    const RootRules& rules = default_root_rules()) {
    return apply_changes(snapshot, rules, paths, moved, cancel_);
  }

  TempFolder temp_;
  // Shared by all apply calls of a test, so one that sets it must clear it before expecting normal
  // results.
  std::atomic<bool> cancel_{false};
};

TEST(FileTableOverlay, BuildsFileRangesAndCountsLearnedVerdicts) {
  // Five verdicts are given for three files; the surplus is ignored.
  std::vector<OverlayDir> dirs{{"a", {{"x", 1, 1}, {"y", 2, 2}}}, {"b", {}}, {"c", {{"z", 3, 3}}}};
  const FileTableOverlay overlay({4, 7}, std::move(dirs), {1, 0, 2, 2, 2});
  // Folder i owns the files from entry i up to, not including, entry i + 1. The empty "b"
  // therefore has 2 and 2, and the last entry is the total.
  EXPECT_EQ(overlay.dir_first_file(), (std::vector<std::uint64_t>{0, 2, 2, 3}));
  EXPECT_EQ(overlay.file_count(), 3u);
  EXPECT_EQ(overlay.verdict(0), FileVerdict::Text);
  EXPECT_EQ(overlay.verdict(2), FileVerdict::Binary);
  // Only a step from Unknown to a known verdict counts as learned: file 1 counts once although it
  // is set twice, and resetting file 0 to Unknown adds nothing.
  overlay.set_verdict(1, FileVerdict::Binary);
  overlay.set_verdict(1, FileVerdict::Text);
  overlay.set_verdict(0, FileVerdict::Unknown);
  EXPECT_EQ(overlay.verdicts_learned(), 1u);
  const FileTableOverlay short_verdicts({}, {{"", {{"p", 1, 1}, {"q", 1, 1}}}}, {2});
  // A verdict list shorter than the file list leaves the rest Unknown.
  EXPECT_EQ(short_verdicts.verdict(1), FileVerdict::Unknown);
}

TEST(BaseUnder, SelectsFoldersStrictlyBelowAPath) {
  // The order is by bytes, '-' before '/' before '0', so "a-b" sorts between "a" and "a/b". The
  // folders below "a" are still contiguous, but they do not start right after "a" itself.
  const FileTable table("/r", test::make_data({{"", {}}, {"a", {}}, {"a-b", {}}, {"a/b", {}}, {"a/b/c", {}},
                                               {"a0", {}}, {"b", {}}}));
  using Range = std::pair<std::size_t, std::size_t>;
  // Ranges are half-open and leave out the path itself: the root is entry 0, so everything below
  // it is 1 to 7. A known folder without children and an unknown path both give an empty range.
  EXPECT_EQ(base_under(table, ""), (Range{1, 7}));
  EXPECT_EQ(base_under(table, "a"), (Range{3, 5}));
  EXPECT_EQ(base_under(table, "a/b"), (Range{4, 5}));
  EXPECT_EQ(base_under(table, "a-b").first, base_under(table, "a-b").second);
  EXPECT_EQ(base_under(table, "zz").first, base_under(table, "zz").second);
}

TEST_F(ApplyChanges, UnchangedFolderKeepsTheSnapshotsOverlay) {
  temp_.write("a/b/c.txt");
  temp_.write("d.txt");
  const FileTableSnapshot bare{scan_table(temp_.path()), nullptr};
  // The same path twice must do no harm, since a change may be reported more than once.
  const ApplyResult same = apply(bare, {"a/b/c.txt", "a/b/c.txt"});
  EXPECT_EQ(same.status, ApplyResult::Applied);
  EXPECT_FALSE(same.changed);
  EXPECT_EQ(same.overlay, nullptr);

  temp_.write("a/new.txt");
  const ApplyResult grown = apply(bare, {"a/new.txt"});
  ASSERT_EQ(grown.status, ApplyResult::Applied);
  ASSERT_TRUE(grown.changed);
  const FileTableSnapshot with_overlay{bare.table, grown.overlay};
  const ApplyResult again = apply(with_overlay, {"a/new.txt", "a/b/c.txt", "d.txt"});
  EXPECT_EQ(again.status, ApplyResult::Applied);
  EXPECT_FALSE(again.changed);
  // This compares pointers, not contents: the very same overlay object must come back.
  EXPECT_EQ(again.overlay, grown.overlay) << "an unchanged listing must not make a new overlay";
}

TEST_F(ApplyChanges, NewFileRelistsItsFolderAndCarriesVerdicts) {
  temp_.write("a/b/c.txt");
  temp_.write("a/b/d.bin");
  temp_.write("top.txt");
  const auto table = scan_table(temp_.path());
  ASSERT_EQ(table->dir_paths(), (Strings{"", "a", "a/b"}));
  ASSERT_EQ(listed_files(*table), (Strings{"top.txt", "a/b/c.txt", "a/b/d.bin"}));
  // Files are numbered folder by folder: top.txt is 0, a/b/c.txt is 1 and a/b/d.bin is 2. Verdicts
  // can be set through a pointer to a const table.
  table->set_verdict(1, FileVerdict::Text);
  table->set_verdict(2, FileVerdict::Binary);
  temp_.write("a/b/new.txt");

  const FileTableSnapshot snapshot{table, nullptr};
  const ApplyResult r = apply(snapshot, {"a/b/new.txt"}, {"a/b/new.txt"});
  ASSERT_EQ(r.status, ApplyResult::Applied);
  ASSERT_TRUE(r.changed);
  // 2 is the position of "a/b" among the base folders. That folder is hidden as a whole and
  // replaced by its new listing.
  EXPECT_EQ(r.overlay->removed(), (std::vector<std::uint32_t>{2}));
  ASSERT_EQ(dir_paths(*r.overlay), (Strings{"a/b"}));
  const auto& files = r.overlay->dirs()[0].files;
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[2].name, "new.txt");
  // The overlay numbers its own files from 0, so c.txt moves from base index 1 to 0 and d.bin from
  // 2 to 1, each taking its verdict along.
  EXPECT_EQ(r.overlay->verdict(0), FileVerdict::Text);
  EXPECT_EQ(r.overlay->verdict(1), FileVerdict::Binary);
  EXPECT_EQ(r.overlay->verdict(2), FileVerdict::Unknown);
  EXPECT_EQ(snapshot.overlay, nullptr) << "the snapshot passed in is never modified";
  EXPECT_EQ(effective({table, r.overlay}), listed_files(*scan_table(temp_.path())));

  // A second change to the same folder carries verdicts from the overlay and
  // forgets the verdict of the file whose size changed.
  temp_.write("a/b/d.bin", "now longer");
  const ApplyResult again = apply({table, r.overlay}, {"a/b/d.bin"});
  ASSERT_EQ(again.status, ApplyResult::Applied);
  ASSERT_TRUE(again.changed);
  EXPECT_EQ(again.overlay->verdict(0), FileVerdict::Text);
  EXPECT_EQ(again.overlay->verdict(1), FileVerdict::Unknown);
  // The base folder was already hidden by the first overlay and must not be listed twice.
  EXPECT_EQ(again.overlay->removed(), (std::vector<std::uint32_t>{2}));
}

TEST_F(ApplyChanges, ChangeInsideANewFolderWalksItFromTheNearestKnownAncestor) {
  temp_.write("keep.txt");
  const auto table = scan_table(temp_.path());
  temp_.write("x/y/z.txt");
  temp_.write("x/w.txt");
  // Only z.txt is reported, yet w.txt must turn up too: "x" is unknown, so the root is the nearest
  // known folder and all of "x" is walked.
  const ApplyResult r = apply({table, nullptr}, {"x/y/z.txt"});
  ASSERT_EQ(r.status, ApplyResult::Applied);
  ASSERT_TRUE(r.changed);
  EXPECT_EQ(dir_paths(*r.overlay), (Strings{"x", "x/y"}));
  // The base never held "x", so nothing in it needs hiding.
  EXPECT_TRUE(r.overlay->removed().empty());
  EXPECT_EQ(effective({table, r.overlay}), (Strings{"keep.txt", "x/w.txt", "x/y/z.txt"}));

  fs::remove_all(temp_.path() / "x");
  // Neither path is "x" itself; its loss has to be noticed from the paths below it.
  const ApplyResult gone = apply({table, r.overlay}, {"x/w.txt", "x/y"});
  ASSERT_EQ(gone.status, ApplyResult::Applied);
  ASSERT_TRUE(gone.changed);
  // The folders existed only in the overlay, so dropping them leaves it empty, and the result
  // still counts as changed.
  EXPECT_TRUE(gone.overlay->dirs().empty());
  EXPECT_EQ(effective({table, gone.overlay}), (Strings{"keep.txt"}));
}

TEST_F(ApplyChanges, DeletedFolderTakesEverythingBelowIt) {
  for (const char* file : {"a/b/c/f", "a/g", "a-z/k", "h"}) temp_.write(file);
  const auto table = scan_table(temp_.path());
  ASSERT_EQ(table->dir_paths(), (Strings{"", "a", "a-z", "a/b", "a/b/c"}));
  fs::remove_all(temp_.path() / "a");
  const ApplyResult r = apply({table, nullptr}, {"a"});
  ASSERT_EQ(r.status, ApplyResult::Applied);
  ASSERT_TRUE(r.changed);
  // Entry 2 is "a-z", which sorts between "a" and "a/b". Removing a plain run of entries starting
  // at "a" would take it away as well.
  EXPECT_EQ(r.overlay->removed(), (std::vector<std::uint32_t>{1, 3, 4}));
  EXPECT_TRUE(r.overlay->dirs().empty());
  EXPECT_EQ(effective({table, r.overlay}), (Strings{"h", "a-z/k"}));
}

TEST_F(ApplyChanges, FolderMovedOverAKnownOneIsWalkedAgainWhole) {
  temp_.write("a/one/f1");
  temp_.write("b/two/f2");
  const auto table = scan_table(temp_.path());
  fs::rename(temp_.path() / "a", temp_.path() / "old");
  fs::rename(temp_.path() / "b", temp_.path() / "a");
  // "a" exists before and after, so its presence alone does not show that the folder under that
  // name is now another one. Everything below it has to come from disk: a/two in place of a/one.
  const ApplyResult r = apply({table, nullptr}, {"a", "b", "old"}, {"a", "old", "b"});
  ASSERT_EQ(r.status, ApplyResult::Applied);
  EXPECT_EQ(effective({table, r.overlay}), (Strings{"a/two/f2", "old/one/f1"}));
}

TEST_F(ApplyChanges, IgnoreFileChangesFollowTheRules) {
  for (const char* file : {"sub/a.log", "sub/a.c", "sub/deep/b.log", "other/c.log"}) temp_.write(file);
  temp_.mkdir(".git/info");
  RulesConfig config;
  config.use_gitignore = true;
  const RootRules reading(config);
  const RootRules not_reading;
  const auto table = scan_table(temp_.path(), reading);

  struct Case {
    const char* path;
    const RootRules* rules;
    int status;
  };
  // Ignore rules at the root affect the whole tree, so a change to them is refused when the rules
  // read ignore files, whatever the case of the name. Rules that do not read them treat these
  // paths as ordinary files.
  const Case cases[] = {
      {".gitignore", &reading, ApplyResult::Failed},
      {".GitIgnore", &reading, ApplyResult::Failed},
      {".git/info/exclude", &reading, ApplyResult::Failed},
      {".gitignore", &not_reading, ApplyResult::Applied},
      {".git/info/exclude", &not_reading, ApplyResult::Applied},
  };
  for (const Case& c : cases) {
    const ApplyResult r = apply({table, nullptr}, {c.path}, {}, *c.rules);
    EXPECT_EQ(r.status, c.status) << c.path;
    if (c.status == ApplyResult::Failed) {
      EXPECT_EQ(r.overlay, nullptr) << c.path;
    }
  }

  temp_.write("sub/.gitignore", "*.log\n");
  // A nested ignore file affects only its own subtree, so "sub" is walked again down to
  // sub/deep/b.log, while other/c.log stays listed.
  const ApplyResult r = apply({table, nullptr}, {"sub/.gitignore"}, {}, reading);
  ASSERT_EQ(r.status, ApplyResult::Applied);
  EXPECT_EQ(effective({table, r.overlay}), listed_files(*scan_table(temp_.path(), reading)));
  EXPECT_EQ(effective({table, r.overlay}), (Strings{"other/c.log", "sub/.gitignore", "sub/a.c"}));
}

TEST_F(ApplyChanges, FailsOrStopsWithoutAnOverlay) {
  temp_.write("a/x");
  const auto table = scan_table(temp_.path());
  // Without a base table there is nothing to lay changes over.
  EXPECT_EQ(apply({nullptr, nullptr}, {"a/x"}).status, ApplyResult::Failed);

  cancel_ = true;
  const ApplyResult stopped = apply({table, nullptr}, {"a/x"});
  // Stopped is kept apart from Failed so that a cancelled run is not taken for an error.
  EXPECT_EQ(stopped.status, ApplyResult::Stopped);
  EXPECT_EQ(stopped.overlay, nullptr);
  cancel_ = false;

  // A change at the top re-lists the root, which is gone.
  fs::remove_all(temp_.path());
  const ApplyResult gone = apply({table, nullptr}, {"new"});
  EXPECT_EQ(gone.status, ApplyResult::Failed);
  EXPECT_EQ(gone.overlay, nullptr);
}

TEST_F(ApplyChanges, MergeFoldsTheOverlayWithCurrentVerdicts) {
  for (const char* file : {"a/1", "a/2", "b/3"}) temp_.write(file);
  const auto table = scan_table(temp_.path());
  // File 0 is a/1 and file 2 is b/3; a/2 is left Unknown.
  table->set_verdict(0, FileVerdict::Text);
  table->set_verdict(2, FileVerdict::Binary);

  const std::optional<FileTable> plain = merge({table, nullptr});
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->dir_paths(), table->dir_paths());
  EXPECT_EQ(plain->data().names, table->data().names);
  EXPECT_EQ(plain->data().file_size, table->data().file_size);
  EXPECT_EQ(plain->data().file_mtime, table->data().file_mtime);
  for (std::size_t j = 0; j < table->file_count(); ++j) EXPECT_EQ(plain->verdict(j), table->verdict(j)) << j;
  // Verdicts copied by a merge are not counted as learned in the new table.
  EXPECT_EQ(plain->verdicts_learned(), 0u);
  EXPECT_EQ(plain->root(), table->root());

  temp_.write("a/0");
  const ApplyResult r = apply({table, nullptr}, {"a/0"});
  ASSERT_TRUE(r.changed);
  // Set on the overlay after it was made; the merge must read verdicts at the time it runs, not
  // those from the overlay's creation.
  r.overlay->set_verdict(0, FileVerdict::Binary);  // a/0, learned after the change
  const std::optional<FileTable> folded = merge({table, r.overlay});
  ASSERT_TRUE(folded.has_value());
  EXPECT_EQ(listed_files(*folded), (Strings{"a/0", "a/1", "a/2", "b/3"}));
  // In order: a/0 from the overlay, a/1 carried from the base into the overlay, a/2 never judged,
  // and b/3 straight from the base.
  const FileVerdict expected[] = {FileVerdict::Binary, FileVerdict::Text, FileVerdict::Unknown,
                                  FileVerdict::Binary};
  for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(folded->verdict(j), expected[j]) << j;
  EXPECT_FALSE(merge({nullptr, nullptr}).has_value());
}

}  // namespace
}  // namespace editor
