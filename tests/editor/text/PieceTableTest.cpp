/*
 * Holds PieceTable to a plain std::string that receives the same edits, comparing text, invariants
 * and line lookups after them. Shared helpers derive the expected line starts from that string and
 * write files with a known line layout into a temporary folder. One group of tests covers edits,
 * snapshots and restores. Another follows the progressive line index, which fills block by block
 * and becomes complete with its last missing block or with the first edit. The rest load or map
 * files and check which bytes stay readable once a mapping is released or destroyed.
 */
#include "editor/text/PieceTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace editor {
namespace {

namespace fs = std::filesystem;

std::uint64_t newlines_in(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string whole(const PieceTable& table) { return table.substr(0, table.size()); }

// Offsets of each line start of `text` (line 0 at 0).
std::vector<std::uint64_t> line_starts(const std::string& text) {
  // A trailing newline opens one more, empty line: "a\n" gives {0, 2}, whose last start equals the
  // text's size.
  std::vector<std::uint64_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}

// Every line lookup of `table` against the model text.
void expect_lines_match(const PieceTable& table, const std::string& model) {
  // A failed ASSERT returns from this helper only; the calling test is marked failed but carries
  // on.
  const auto starts = line_starts(model);
  ASSERT_EQ(table.line_count(), starts.size());
  for (std::size_t line = 0; line < starts.size(); ++line)
    ASSERT_EQ(table.offset_of_line(static_cast<std::uint32_t>(line)), starts[line])
        << "line " << line;
  // One line past the last is clipped to the end of the text.
  ASSERT_EQ(table.offset_of_line(static_cast<std::uint32_t>(starts.size())), model.size());
  // The loop runs to one past the end, so the clipping of offsets in line_at and to_location is
  // covered too.
  for (std::uint64_t offset = 0; offset <= model.size() + 1; ++offset) {
    const std::uint64_t clipped = std::min<std::uint64_t>(offset, model.size());
    const auto line = static_cast<std::uint32_t>(
        std::upper_bound(starts.begin(), starts.end(), clipped) - starts.begin() - 1);
    ASSERT_EQ(table.line_at(offset), line) << "offset " << offset;
    const Location location = table.to_location(offset);
    ASSERT_EQ(location.line, line);
    ASSERT_EQ(location.column, clipped - starts[line]);
    ASSERT_EQ(table.to_position(location), clipped);
  }
}

// A folder that lives as long as the object. The tests declare it before their tables, so the
// tables and their mappings are destroyed first and the files are deleted afterwards.
class TempDir {
 public:
  TempDir() {
    // The process id and the test's name keep test processes running side by side apart. Two
    // objects in one test would share a folder, and outside a running test current_test_info() is
    // null.
    path_ = fs::temp_directory_path() /
            ("kiv-piece-table-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended early may have left a folder with the same name, whose files would
    // otherwise mix with the new ones.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name, const std::string& bytes) const {
    const fs::path target = path_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller opens the path. Binary mode keeps "\r\n" and '\n' as given.
    std::ofstream(target, std::ios::binary) << bytes;
    return target.string();
  }
  // A file of `size` bytes with a line of `line_length` bytes, '\n' included.
  std::string lines_file(const std::string& name, std::uint64_t size,
                         std::uint64_t line_length) const {
    std::string bytes(size, 'x');
    // With size 1000 and line_length 10 the newlines fall on bytes 9, 19 and so on up to 999,
    // which makes 100 newlines and 101 lines. A size that is no multiple of line_length leaves a
    // shorter last line without a newline.
    for (std::uint64_t i = line_length - 1; i < size; i += line_length) bytes[i] = '\n';
    return file(name, bytes);
  }
  fs::path path() const { return path_; }

 private:
  fs::path path_;
};

TEST(PieceTable, RandomEditsMatchAStringModel) {
  // The seed is fixed, so a failing step number comes up again on the next run.
  std::mt19937 random(20261221);
  // Two of the eight characters are newlines, so about a quarter of the inserted text breaks
  // lines.
  const std::string alphabet = "abc\n\nxyz";
  PieceTable table(std::string("first line\nsecond\n\nthird"));
  std::string model = "first line\nsecond\n\nthird";
  std::vector<std::pair<PieceTable::Snapshot, std::string>> kept;

  for (int step = 0; step < 3000; ++step) {
    // Reaches up to two past the end, so edits that start outside the text are part of the mix.
    const std::uint64_t offset = random() % (model.size() + 3);
    // Three steps in five insert, on average 3.5 characters, and the others ask to erase 5.5 on
    // average. Growth and shrinkage nearly balance, which keeps the text short and the full
    // comparisons below cheap. An empty model takes the insert branch.
    if (model.empty() || random() % 5 < 3) {
      // One to six characters, but zero to five at each fiftieth step, which lets an empty insert
      // occur.
      std::string text(random() % 6 + (step % 50 == 0 ? 0 : 1), ' ');
      for (char& c : text) c = alphabet[random() % alphabet.size()];
      const auto range = table.insert(offset, text);
      const std::uint64_t at = std::min<std::uint64_t>(offset, model.size());
      if (!text.empty()) {
        ASSERT_EQ(range, std::make_pair(at, at + text.size()));
        model.insert(at, text);
      }
    } else {
      const std::uint64_t length = random() % 12;
      const std::string removed = table.erase(offset, length);
      // std::string::substr throws when the offset lies beyond the size, while the table is
      // expected to return an empty string there.
      const std::string expected =
          offset < model.size() ? model.substr(offset, length) : std::string();
      ASSERT_EQ(removed, expected) << "step " << step;
      if (!expected.empty()) model.erase(offset, length);
    }
    ASSERT_TRUE(table.verify_invariants()) << "step " << step;
    ASSERT_EQ(table.size(), model.size());
    ASSERT_EQ(whole(table), model) << "step " << step;
    const std::uint64_t from = random() % (model.size() + 2);
    const std::uint64_t length = random() % 40;
    ASSERT_EQ(table.substr(from, length),
              from < model.size() ? model.substr(from, length) : std::string());
    ASSERT_EQ(table.at(from), from < model.size() ? model[from] : '\0');
    // This check walks every offset of the text, so it runs only at each tenth step.
    if (step % 10 == 0) expect_lines_match(table, model);
    // Steps 0, 300 and so on up to 2700 keep ten snapshots, each with the text it must still give
    // back at the end.
    if (step % 300 == 0) kept.emplace_back(table.snapshot(), model);
  }
  expect_lines_match(table, model);
  // The oldest snapshot has seen nearly 3000 later edits by now. Its text is read twice, through
  // substr and by joining its pieces from the buffers they name, so both views of the same tree
  // must agree.
  for (const auto& [snapshot, text] : kept) {
    EXPECT_EQ(snapshot.length, text.size());
    EXPECT_EQ(snapshot.newlines, newlines_in(text));
    EXPECT_EQ(table.substr(snapshot, 0, snapshot.length), text);
    std::string joined;
    for (const Piece& piece : table.pieces(snapshot))
      joined += table.buffer_view(piece.buffer).substr(piece.start, piece.length);
    EXPECT_EQ(joined, text) << "pieces of a kept snapshot";
  }
}

TEST(PieceTable, ReplaceRangesMatchesAStringModel) {
  std::mt19937 random(20261227);
  const std::string alphabet = "ab\nxy";
  // Many pieces to cut: random inserts first.
  PieceTable table(std::string("0123456789\nabcdefghij\n"));
  std::string model = "0123456789\nabcdefghij\n";
  for (int step = 0; step < 200; ++step) {
    const std::uint64_t at = random() % (model.size() + 1);
    const std::string text(1 + random() % 4, alphabet[random() % alphabet.size()]);
    table.insert(at, text);
    model.insert(at, text);
  }
  for (int batch = 0; batch < 60; ++batch) {
    // Taken before the batch, so the test can tell whether replace_ranges changed nodes that an
    // older snapshot still uses.
    const PieceTable::Snapshot before = table.snapshot();
    const std::string before_text = model;
    // Ascending, not overlapping; empty ranges and empty texts included.
    std::vector<PieceTable::RangeEdit> edits;
    std::vector<std::string> texts;
    // The capacity equals the loop's limit of 40, so the vector does not reallocate and a
    // reference or view into an earlier text stays valid while the edits are in use.
    texts.reserve(40);
    // Each round continues from the end of the previous range plus 0 to 8 bytes. After the range 2
    // to 5 the next may start at 5, so ranges can touch, and several empty ranges can share one
    // offset. A start equal to the size gives an empty range at the end.
    for (std::uint64_t at = random() % 4; at <= model.size() && texts.size() < 40; at += random() % 9) {
      const std::uint64_t end = std::min<std::uint64_t>(model.size(), at + random() % 4);
      texts.emplace_back(random() % 3, alphabet[random() % alphabet.size()]);
      edits.push_back({at, end, texts.back()});
      at = end;
    }
    table.replace_ranges(edits);
    // All offsets refer to the text before the batch. Going from last to first keeps the earlier
    // ones valid, and two inserts at the same offset keep their order: "a" then "b" at 5 puts in
    // "b" first and "a" before it, giving "ab".
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
      model.replace(edit->start, edit->end - edit->start, edit->text);
    }
    ASSERT_TRUE(table.verify_invariants()) << "batch " << batch;
    ASSERT_EQ(whole(table), model) << "batch " << batch;
    ASSERT_EQ(table.substr(before, 0, before.length), before_text) << "the old snapshot stays readable";
    if (batch % 10 == 0) expect_lines_match(table, model);
  }
  expect_lines_match(table, model);

  // A progressive table completes its index first.
  std::string text;
  for (int line = 0; line < 40; ++line) text += "line " + std::to_string(line) + "\n";
  PieceTable progressive;
  // The 40 lines make 310 bytes, so blocks of 16 bytes need 20 of them and none has been ingested
  // yet.
  progressive.seed_progressive(text, 16);
  progressive.replace_ranges({{0, 4, "LINE"}, {text.size() - 3, text.size(), ""}});
  EXPECT_FALSE(progressive.progressive());
  EXPECT_TRUE(progressive.verify_invariants());
  // The second edit drops the last three bytes, "39\n". Of the 310 bytes, 4 are replaced and 3
  // removed, so 303 bytes from offset 4 remain.
  const std::string expected = "LINE" + text.substr(4, text.size() - 7);
  EXPECT_EQ(whole(progressive), expected);
  expect_lines_match(progressive, expected);
}

TEST(PieceTable, RestoreGivesBackTheSnapshotWhileSharingTheTree) {
  PieceTable table(std::string("one\ntwo\nthree\n"));
  const PieceTable::Snapshot loaded = table.snapshot();
  table.insert(4, "inserted\n");
  const PieceTable::Snapshot edited = table.snapshot();
  table.erase(0, 4);
  // Offset 100 is past the end, so the text is appended.
  table.insert(100, "tail");
  EXPECT_EQ(whole(table), "inserted\ntwo\nthree\ntail");

  table.restore(loaded);
  EXPECT_EQ(whole(table), "one\ntwo\nthree\n");
  EXPECT_EQ(table.snapshot().root, loaded.root) << "the very node, not a copy";
  EXPECT_EQ(table.line_count(), 4u);
  // The restore of `edited` below needs these bytes, since its tree refers to them by position in
  // the added buffer. Shrinking that buffer on a restore would break it.
  EXPECT_NE(table.buffer_view(BufferKind::Added).find("inserted\n"), std::string_view::npos)
      << "the added buffer keeps bytes an undo dropped";
  table.restore(edited);
  EXPECT_EQ(whole(table), "one\ninserted\ntwo\nthree\n");
  EXPECT_EQ(table.offset_of_line(2), 13u);
  EXPECT_TRUE(table.verify_invariants());
}

// Every node reachable from `root`.
std::set<const PieceTable::Node*> nodes_of(const PieceTable::NodePtr& root) {
  // Nodes are told apart by address, so a subtree shared by two roots yields the same entries in
  // both sets. The raw pointers keep nothing alive; whoever calls this must hold the root for as
  // long as the addresses are compared.
  std::set<const PieceTable::Node*> nodes;
  std::vector<const PieceTable::Node*> stack;
  if (root) stack.push_back(root.get());
  while (!stack.empty()) {
    const PieceTable::Node* node = stack.back();
    stack.pop_back();
    nodes.insert(node);
    if (node->left) stack.push_back(node->left.get());
    if (node->right) stack.push_back(node->right.get());
  }
  return nodes;
}

TEST(PieceTable, AnEditCopiesOnlyAPathOfTheTree) {
  PieceTable table(std::string(5000, 'o'));
  std::mt19937 random(5);
  // The table starts with 5000 bytes, so the modulo has no zero divisor. Inserts at scattered
  // offsets cut the single piece into thousands of nodes.
  for (int i = 0; i < 2000; ++i) table.insert(random() % table.size(), "+");
  const PieceTable::Snapshot before = table.snapshot();
  const std::string text = whole(table);
  // `before` keeps the old nodes alive during the edits. Otherwise a new node could reuse a freed
  // address and be missed in the count.
  const auto old_nodes = nodes_of(before.root);
  ASSERT_GT(old_nodes.size(), 2000u);

  table.insert(table.size() / 2, "middle");
  table.erase(table.size() / 3, 10);
  // Counts the nodes of the new tree that the old one lacks. The limit of 200 is under a tenth of
  // the old tree, so rebuilding the whole tree would fail.
  std::size_t fresh = 0;
  for (const PieceTable::Node* node : nodes_of(table.snapshot().root))
    if (old_nodes.count(node) == 0) ++fresh;
  EXPECT_LT(fresh, 200u) << "two edits of a tree of " << old_nodes.size()
                         << " nodes built " << fresh << " new nodes";
  EXPECT_EQ(table.substr(before, 0, before.length), text);
}

TEST(PieceTable, ClipsOutOfRangeArguments) {
  PieceTable empty;
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.line_count(), 1u);
  EXPECT_EQ(empty.offset_of_line(0), 0u);
  EXPECT_EQ(empty.offset_of_line(3), 0u);
  EXPECT_EQ(empty.at(0), '\0');
  EXPECT_EQ(empty.erase(0, 5), "");
  // An erase that finds nothing leaves a default-built table at version 0.
  EXPECT_EQ(empty.version(), 0u);
  EXPECT_TRUE(empty.verify_invariants());

  PieceTable table(std::string("ab\ncd"));
  // The text has 5 bytes, so offset 99 becomes 5 and the returned range is 5 to 6, where the text
  // really went.
  EXPECT_EQ(table.insert(99, "!"), (std::pair<std::uint64_t, std::uint64_t>(5, 6)));
  EXPECT_EQ(table.insert(2, ""), (std::pair<std::uint64_t, std::uint64_t>(2, 2)));
  EXPECT_EQ(whole(table), "ab\ncd!");
  const auto before = table.snapshot();
  EXPECT_EQ(table.erase(6, 3), "") << "erase at the end";
  EXPECT_EQ(table.snapshot().root, before.root) << "root unchanged";
  // Only bytes 4 and 5 of "ab\ncd!" exist from there on, so the result is shorter than the length
  // asked for.
  EXPECT_EQ(table.erase(4, 100), "d!");
  EXPECT_EQ(whole(table), "ab\nc");
  EXPECT_EQ(table.offset_of_line(2), 4u);
  EXPECT_EQ(table.offset_of_line(1000), 4u);
  EXPECT_EQ(table.line_at(table.size()), 1u);
  EXPECT_EQ(table.substr(4, 10), "");
  EXPECT_EQ(table.substr(1, 0), "");
}

TEST(PieceTable, ChunksCoverTheRangeAndStopWhenAsked) {
  PieceTable table(std::string("0123456789"));
  table.insert(5, "abc");
  table.insert(0, "<");
  table.insert(table.size(), ">");
  const std::string text = whole(table);  // "<01234abc56789>"
  for (std::uint64_t from = 0; from <= text.size(); ++from) {
    // The last length of each round ends one byte past the text, so a range that must be clipped
    // is tried from every start.
    for (std::uint64_t length = 0; length <= text.size() + 1 - from; ++length) {
      std::string joined;
      table.for_each_chunk(from, length, [&](std::string_view run) {
        // A callback may rely on getting no empty run, even for a range of length 0 or one cut
        // exactly at a piece's edge.
        EXPECT_FALSE(run.empty());
        joined.append(run);
        return true;
      });
      ASSERT_EQ(joined, text.substr(std::min<std::size_t>(from, text.size()), length));
    }
  }
  std::vector<std::string> runs;
  table.for_each_chunk(0, text.size(), [&](std::string_view run) {
    runs.emplace_back(run);
    // Returning false at the second run ends the walk. The inserts split the digits at 5, so the
    // first two runs are "<" and "01234".
    return runs.size() < 2;
  });
  EXPECT_EQ(runs, (std::vector<std::string>{"<", "01234"}));
}

TEST(PieceTable, VersionsAreFreshAndMovesLeaveTheSourceEmpty) {
  PieceTable first(std::string("a\nb"));
  PieceTable second(std::string("c"));
  EXPECT_GT(first.version(), 0u);
  EXPECT_GT(second.version(), first.version());
  const std::uint64_t version = first.version();

  PieceTable moved(std::move(first));
  EXPECT_EQ(moved.version(), version);
  EXPECT_EQ(whole(moved), "a\nb");
  // Reading the moved-from tables is intended: they must behave like a default-built one, with no
  // text and version 0.
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(first.version(), 0u);
  EXPECT_FALSE(first.progressive());

  second = std::move(moved);
  EXPECT_EQ(whole(second), "a\nb");
  EXPECT_EQ(second.line_count(), 2u);
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.version(), 0u);
}

TEST(PieceTable, FirstEditOfAProgressiveTableCompletesItsIndex) {
  std::string text;
  for (int line = 0; line < 40; ++line) text += "line " + std::to_string(line) + "\n";
  for (bool erase : {false, true}) {
    PieceTable table;
    table.seed_progressive(text, 16);
    ASSERT_TRUE(table.progressive());
    EXPECT_EQ(table.progressive_size(), text.size());
    const std::uint64_t version = table.version();
    // False does not mean refused. The call returns true only when the block completes the index,
    // and here the other blocks are still missing.
    EXPECT_FALSE(table.ingest_block_from_worker(2, scan_block(table.original_block_bytes(2)),
                                                version));
    // The index counts newlines, and a text has one line more than newlines.
    EXPECT_EQ(table.line_count(), table.line_index().progressive_line_count() + 1)
        << "an estimate while progressive";
    if (erase)
      table.erase(0, 5);
    else
      table.insert(0, "new\n");
    std::string model = text;
    if (erase)
      model.erase(0, 5);
    else
      model.insert(0, "new\n");
    EXPECT_FALSE(table.progressive());
    EXPECT_EQ(table.progressive_size(), 0u);
    EXPECT_TRUE(table.line_index().is_complete());
    // The edit does not raise the version either, so comparing versions does not reveal that the
    // text was edited.
    EXPECT_EQ(table.version(), version) << "completion keeps the version";
    EXPECT_TRUE(table.verify_invariants());
    EXPECT_EQ(whole(table), model);
    expect_lines_match(table, model);
  }
}

TEST(PieceTable, WorkerBlocksAreTakenOnlyForTheCurrentVersion) {
  const std::string text = "aaaaaaa\nbbbbbbb\nccccccc\nddd\n";  // 28 bytes, 4 lines
  PieceTable table;
  // 28 bytes in blocks of 8 make three full blocks and one of 4 bytes, numbered 0 to 3.
  table.seed_progressive(text, 8);
  ASSERT_EQ(table.index_block_count(), 4u);
  ASSERT_EQ(table.index_block_size(), 8u);
  EXPECT_EQ(table.original_block_bytes(3), "ddd\n");
  EXPECT_EQ(table.original_block_bytes(4), "");
  const std::uint64_t version = table.version();
  auto block = [&](std::uint64_t number) { return scan_block(table.original_block_bytes(number)); };

  EXPECT_FALSE(table.ingest_block_from_worker(0, block(0), version - 1)) << "stale version";
  EXPECT_FALSE(table.ingest_block_from_worker(0, block(0), version + 1)) << "future version";
  EXPECT_EQ(table.line_index().ingested_count(), 0u);
  EXPECT_FALSE(table.ingest_block_from_worker(0, block(0), version));
  EXPECT_EQ(table.line_count(), table.line_index().progressive_line_count() + 1);
  EXPECT_EQ(table.offset_of_line(1), 8u) << "exact inside the indexed prefix";
  EXPECT_FALSE(table.ingest_block_from_worker(0, block(0), version)) << "duplicate";
  EXPECT_EQ(table.line_index().ingested_count(), 1u);
  // Blocks may arrive in any order; what completes the index is that none is missing, here once
  // block 1 comes last.
  EXPECT_FALSE(table.ingest_block_from_worker(2, block(2), version));
  EXPECT_FALSE(table.ingest_block_from_worker(3, block(3), version));
  EXPECT_TRUE(table.ingest_block_from_worker(1, block(1), version)) << "the last block completes";
  EXPECT_FALSE(table.progressive());
  EXPECT_EQ(table.line_count(), 5u);
  EXPECT_TRUE(table.verify_invariants());
  expect_lines_match(table, text);
  EXPECT_FALSE(table.ingest_block_from_worker(1, block(1), version)) << "after completion";
}

TEST(PieceTable, RestoredFullIndexReplacesTheProgressiveOne) {
  const std::string text = "12\n45\n78\n";
  PieceTable table;
  table.seed_progressive(text, 4);
  const std::uint64_t version = table.version();

  // An index of another size is not installed.
  table.restore_full_index(BufferLineIndex::from_absolute_blocks(text.size() + 1, 4, {}));
  EXPECT_TRUE(table.progressive());

  BufferLineIndex scanned;
  scanned.begin_progressive(text.size(), 4);
  scanned.scan_original(text);
  std::vector<std::vector<std::uint64_t>> blocks;
  for (std::uint64_t block = 0; block < scanned.block_count(); ++block) {
    blocks.emplace_back();
    // The full index takes offsets from the start of the text, while the scanned one counts from
    // the start of each block. Local offset 1 in block 1 becomes 1 * 4 + 1 = 5. The factor must
    // equal the block size given to both indexes.
    for (std::uint32_t offset : scanned.block_local_offsets(block)) blocks.back().push_back(block * 4 + offset);
  }
  table.restore_full_index(BufferLineIndex::from_absolute_blocks(text.size(), 4, std::move(blocks)));
  EXPECT_FALSE(table.progressive());
  // Unlike completion by an edit, installing an index raises the version, so blocks that workers
  // scanned for the old version are refused.
  EXPECT_GT(table.version(), version);
  EXPECT_EQ(table.line_count(), 4u);
  expect_lines_match(table, text);
  EXPECT_TRUE(table.verify_invariants());
}

TEST(PieceTable, LoadsSmallFilesIntoMemoryAndMapsLargeOnes) {
  TempDir dir;
  const std::string small = dir.lines_file("small.txt", 1000, 10);
  struct Case {
    std::uint64_t threshold;
    bool mapped;
  };
  // The file has 1000 bytes: a threshold of 1001 reads it into memory, and 1000 maps it, so a file
  // exactly as large as the threshold is mapped.
  for (const Case& c : {Case{1001, false}, Case{1000, true}, Case{0, true}}) {
    PieceTable table;
    ASSERT_TRUE(table.load_from_file(small, c.threshold));
    EXPECT_EQ(table.has_mapping(), c.mapped) << "threshold " << c.threshold;
    EXPECT_FALSE(table.progressive()) << "below 4 MiB the whole file is scanned at once";
    EXPECT_EQ(table.size(), 1000u);
    EXPECT_EQ(table.line_count(), 101u);
    EXPECT_EQ(table.offset_of_line(50), 500u);
    EXPECT_TRUE(table.verify_invariants());
  }

  PieceTable empty_file;
  // mmap rejects a length of zero, so an empty file must load without a mapping even at threshold
  // 0.
  ASSERT_TRUE(empty_file.load_from_file(dir.file("empty.txt", ""), 0));
  EXPECT_TRUE(empty_file.empty());
  EXPECT_EQ(empty_file.line_count(), 1u);
  EXPECT_EQ(empty_file.at(0), '\0');

  const std::string crlf = dir.file("crlf.txt", "a\r\nb\r\n");
  PieceTable raw;
  ASSERT_TRUE(raw.load_from_file(crlf, kMapThreshold));
  EXPECT_EQ(whole(raw), "a\r\nb\r\n") << "bytes are read untranslated";

  PieceTable missing(std::string("old text"));
  const std::uint64_t old_version = missing.version();
  // A failed load does not keep the previous text: the table ends up empty with a new version.
  EXPECT_FALSE(missing.load_from_file((dir.path() / "missing.txt").string(), kMapThreshold));
  EXPECT_TRUE(missing.empty());
  EXPECT_GT(missing.version(), old_version);
  EXPECT_FALSE(missing.load_from_file(dir.path().string(), kMapThreshold)) << "a folder";
}

TEST(PieceTable, LargeMappedFileStartsProgressiveWithBlockZero) {
  TempDir dir;
  const std::uint64_t size = kProgressiveThreshold + 1000;
  const std::string path = dir.lines_file("large.txt", size, 100);
  PieceTable table;
  ASSERT_TRUE(table.load_from_file(path, kMapThreshold));
  ASSERT_TRUE(table.has_mapping());
  ASSERT_TRUE(table.progressive());
  EXPECT_EQ(table.progressive_size(), size);
  EXPECT_EQ(table.index_block_size(), kDefaultIndexBlockSize);
  EXPECT_EQ(table.index_block_count(), 5u);
  EXPECT_TRUE(table.line_index().block_ingested(0));
  EXPECT_EQ(table.line_index().ingested_count(), 1u);
  // Counts the whole lines inside block 0. Adding 100 below picks a line beyond it, whose offset
  // can only be estimated for now.
  const std::uint64_t in_block0 = kDefaultIndexBlockSize / 100;
  EXPECT_EQ(table.line_count(), table.line_index().progressive_line_count() + 1);
  EXPECT_EQ(table.offset_of_line(10), 1000u) << "exact inside block 0";
  EXPECT_EQ(table.line_at(150), 1u);
  const std::uint64_t far_line = in_block0 + 100;
  EXPECT_EQ(table.offset_of_line(static_cast<std::uint32_t>(far_line)),
            table.line_index().estimate_offset_of_line(far_line));
  EXPECT_FALSE(table.release_mmap_to_owned(kReleaseMappingLimit)) << "while progressive";

  // The edit completes the index, which turns the estimate into an exact offset and allows the
  // mapping to be released.
  table.insert(0, "x");
  EXPECT_FALSE(table.progressive());
  EXPECT_EQ(table.line_count(), size / 100 + 1);
  // Each line has 100 bytes, and the inserted "x" moves all later lines by one.
  EXPECT_EQ(table.offset_of_line(static_cast<std::uint32_t>(far_line)), far_line * 100 + 1);
  EXPECT_TRUE(table.release_mmap_to_owned(kReleaseMappingLimit));
  EXPECT_FALSE(table.has_mapping());
  // The text now has size + 1 bytes, so only 6 of the 10 asked for exist: the end of the last full
  // line and the 4 bytes left over after it.
  EXPECT_EQ(table.substr(size - 5, 10), "x\nxxxx");
  EXPECT_TRUE(table.verify_invariants());
}

TEST(PieceTable, ReleasesOnlyMappingsBelowTheLimit) {
  TempDir dir;
  // A sparse file of exactly the limit: zero bytes, no newlines.
  const fs::path limit_file = dir.path() / "limit.bin";
  std::ofstream(limit_file).close();
  fs::resize_file(limit_file, kReleaseMappingLimit);
  PieceTable at_limit;
  ASSERT_TRUE(at_limit.load_from_file(limit_file.string(), kMapThreshold));
  // Completes the index if the load left it progressive, since a progressive table refuses the
  // release for another reason. The insert below restores the length, so only the limit can
  // explain the refusal.
  at_limit.erase(0, 1);
  ASSERT_FALSE(at_limit.progressive());
  // Built by count, because a string made from the literal "\0" would be empty.
  at_limit.insert(0, std::string(1, '\0'));
  EXPECT_FALSE(at_limit.release_mmap_to_owned(kReleaseMappingLimit));
  EXPECT_TRUE(at_limit.has_mapping());

  const std::string small = dir.lines_file("small.txt", 4096, 64);
  PieceTable table;
  ASSERT_TRUE(table.load_from_file(small, 4096));
  ASSERT_TRUE(table.has_mapping());
  const std::string before = whole(table);
  const std::uint64_t version = table.version();
  // The limit is exclusive: a mapping of 4096 bytes is refused at 4096 and released at 4097.
  EXPECT_FALSE(table.release_mmap_to_owned(4096));
  EXPECT_TRUE(table.release_mmap_to_owned(4097));
  EXPECT_FALSE(table.has_mapping());
  EXPECT_EQ(table.version(), version);
  EXPECT_EQ(whole(table), before);
  EXPECT_FALSE(table.release_mmap_to_owned(4097)) << "no mapping any more";
  fs::remove(small);
  EXPECT_EQ(whole(table), before) << "the text no longer depends on the file";
}

TEST(PieceTable, DestroyedMappingLeavesNoDanglingReads) {
  TempDir dir;
  PieceTable table;
  ASSERT_TRUE(table.load_from_file(dir.lines_file("mapped.txt", 8192, 32), 0));
  ASSERT_TRUE(table.has_mapping());
  table.insert(4096, "added\n");
  const PieceTable::Snapshot edited = table.snapshot();
  table.destroy_mapping();
  EXPECT_FALSE(table.has_mapping());
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.line_count(), 1u);
  // The snapshot still counts the lost pieces in its length, but substr skips them and returns
  // just the bytes from the added buffer.
  EXPECT_EQ(table.substr(edited, 0, edited.length), "added\n")
      << "only the bytes that still exist";
  table.restore(edited);
  // Offsets do not move after the loss: a missing byte reads as '\0', and the inserted text is
  // still found at 4096.
  EXPECT_EQ(table.at(0), '\0');
  EXPECT_EQ(table.at(4096), 'a');
}

// A reader on another thread holds a share of the original: releasing the
// mapping, replacing the table or destroying it leaves those bytes in place.
TEST(PieceTable, AShareOfTheOriginalOutlivesWhatTheTableDoesWithIt) {
  TempDir dir;
  const std::string path = dir.lines_file("shared.txt", 8192, 32);
  for (const char* step : {"release", "replace", "destroy"}) {
    // Held by pointer, so the "destroy" step can end the table's life while the share is still in
    // use.
    auto table = std::make_unique<PieceTable>();
    ASSERT_TRUE(table->load_from_file(path, 0));
    ASSERT_TRUE(table->has_mapping());
    const std::string before = whole(*table);
    const PieceTable::OriginalShare share = table->share_original();
    ASSERT_EQ(share.bytes, before);
    if (std::string_view(step) == "release") {
      ASSERT_TRUE(table->release_mmap_to_owned(kReleaseMappingLimit));
      EXPECT_NE(table->original_data(), share.bytes.data()) << "the table has its own copy";
    } else if (std::string_view(step) == "replace") {
      *table = PieceTable(std::string("other"));
    } else {
      table.reset();
    }
    EXPECT_EQ(share.bytes, before) << step;
  }
  const PieceTable owned(std::string("owned text"));
  const PieceTable::OriginalShare share = owned.share_original();
  EXPECT_EQ(share.bytes, "owned text");
  // A text that was never mapped has an owner too, so a reader can hold a share without asking
  // where the bytes came from.
  EXPECT_NE(share.owner, nullptr);
  EXPECT_EQ(PieceTable().share_original().bytes.size(), 0u);
}

}  // namespace
}  // namespace editor
