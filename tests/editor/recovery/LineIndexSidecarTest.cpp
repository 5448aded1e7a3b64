/*
 * Exercises the stored form of a line index: an index is built from text, serialized together with
 * a key for the file it describes, and read back under the same key. The tests take two routes
 * into the reader. Some serialize a finished index and then damage the bytes, others assemble a
 * record by hand so that its checksum is right and only one fact in it is wrong. A record carries
 * its key, the sizes, the newline count, the newline offsets of each block and a closing checksum,
 * and the reader has to agree with all of them. One test carries a restored index on into a mapped
 * document.
 */
#include "editor/recovery/LineIndexSidecar.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "editor/document/Document.h"
#include "editor/util/Fnv1a.h"

namespace editor {
namespace {

// Builds a finished index by scanning the text block by block, as a background scan would. The
// index must be given every block before it counts as complete. substr clamps its length, so the
// last block may be shorter than block_size: 13 bytes in blocks of 8 give 8 and then 5.
BufferLineIndex complete_index(const std::string& text, std::uint64_t block_size) {
  BufferLineIndex index;
  index.begin_progressive(text.size(), block_size);
  for (std::uint64_t block = 0; block < index.block_count(); ++block) {
    index.ingest_block(block, scan_block(std::string_view(text).substr(block * block_size, block_size)));
  }
  return index;
}

// The head and tail hashes cover 65,536 bytes each. In a file of 100,000 bytes the tail starts at
// 34,464, so the two ranges share the middle. The marks at the first and last byte lie in one
// range each, which makes the two hashes differ and exposes a swap.
TEST(LineIndexSidecar, KeyHashesOverlappingEnds) {
  std::string bytes(100'000, 'x');
  bytes[0] = 'a';
  bytes[99'999] = 'z';
  const auto key = make_sidecar_key(bytes.data(), bytes.size(), 7);
  EXPECT_EQ(key.head_hash, fnv1a64(std::string_view(bytes).substr(0, 65'536)));
  EXPECT_EQ(key.tail_hash, fnv1a64(std::string_view(bytes).substr(100'000 - 65'536)));
  // Without data, the key keeps the size and time and sets both hashes to zero.
  EXPECT_EQ(make_sidecar_key(nullptr, 5, 7), (SidecarKey{5, 7, 0, 0}));
}

// Blocks of 8 cut this 34-byte text into five, and the cuts fall inside lines. The first block
// holds newlines at 3 and 7, the third, "our and ", holds none, and the last has only 2 bytes.
// Offsets are local to their block, so they are compared block by block.
TEST(LineIndexSidecar, RoundTripsACompleteIndex) {
  const std::string text = "one\ntwo\n\nthree\nfour and more\nfive\n";
  const auto key = make_sidecar_key(text.data(), text.size(), 123);
  const auto original = complete_index(text, 8);
  const std::string record = serialize_index(*original.share_original(), key);
  auto restored = deserialize_index(record, key);
  ASSERT_TRUE(restored.has_value());
  EXPECT_TRUE(restored->is_complete());
  EXPECT_EQ(restored->exact_original_newline_count(), 6u);
  for (std::uint64_t block = 0; block < original.block_count(); ++block) {
    EXPECT_EQ(restored->block_local_offsets(block), original.block_local_offsets(block)) << "block " << block;
  }

  // An empty file has no blocks, so its record is just the 72 bytes of fixed fields and the 8-byte
  // checksum. It must still count as complete.
  BufferLineIndex empty;
  empty.begin_progressive(0, kDefaultIndexBlockSize);
  const SidecarKey empty_key{0, 1, 0, 0};
  const std::string empty_record = serialize_index(*empty.share_original(), empty_key);
  EXPECT_EQ(empty_record.size(), 72u + 8u);
  ASSERT_TRUE(deserialize_index(empty_record, empty_key).has_value());
  EXPECT_TRUE(deserialize_index(empty_record, empty_key)->is_complete());
}

TEST(LineIndexSidecar, RefusesAnyDamage) {
  const std::string text = "a\nbb\nccc\ndddd\n";
  const auto key = make_sidecar_key(text.data(), text.size(), 99);
  const std::string record = serialize_index(*complete_index(text, 4).share_original(), key);
  // Each step of FNV-1a is reversible, so changing a single byte always changes the sum. That is
  // why no position is exempt here, the checksum's own bytes included.
  for (std::size_t i = 0; i < record.size(); ++i) {
    std::string flipped = record;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
    EXPECT_FALSE(deserialize_index(flipped, key).has_value()) << "flipped byte " << i;
  }
  // The length has to be exact: one byte too many is refused just like one too few.
  EXPECT_FALSE(deserialize_index(record + '\0', key).has_value());
  EXPECT_FALSE(deserialize_index(record.substr(0, record.size() - 1), key).has_value());
  // The bytes are intact here, so the refusal comes from comparing the stored key with the one
  // asked for.
  SidecarKey other_time = key;
  other_time.mtime = 100;
  EXPECT_FALSE(deserialize_index(record, other_time).has_value());
}

TEST(LineIndexSidecar, RefusesAnInconsistentNewlineCountEvenWithAValidChecksum) {
  const std::string text = "a\nb\n";
  const auto key = make_sidecar_key(text.data(), text.size(), 1);
  std::string record = serialize_index(*complete_index(text, 1024).share_original(), key);
  // Drops the old checksum so that a new one can be computed over the altered bytes. With the old
  // one left in place, the checksum would fail and the count would not be what is tested.
  record.resize(record.size() - 8);
  // The newline count follows 4 bytes of magic, 4 of version and seven 8-byte fields, so its
  // lowest byte is at 64.
  record[64] = 3;  // claims three newlines where the blocks hold two
  std::string checksum;
  const std::uint64_t sum = fnv1a64(record);
  for (int i = 0; i < 8; ++i) checksum.push_back(static_cast<char>((sum >> (8 * i)) & 0xff));
  EXPECT_FALSE(deserialize_index(record + checksum, key).has_value());
}

// Writes the low byte first, the order the record uses for its numbers: 258 in four bytes becomes
// 2, 1, 0, 0.
void put_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A record as a careless or hostile writer could make it: any blocks, a
// matching newline count and a valid checksum.
std::string crafted_record(const SidecarKey& key, std::uint64_t total, std::uint64_t block_size,
                           const std::vector<std::vector<std::uint32_t>>& blocks) {
  std::string out("ZUX1");
  put_le(out, kSidecarVersion, 4);
  for (std::uint64_t field : {key.size, key.mtime, key.head_hash, key.tail_hash, total, block_size,
                              static_cast<std::uint64_t>(blocks.size())}) {
    put_le(out, field, 8);
  }
  std::uint64_t newlines = 0;
  for (const auto& block : blocks) newlines += block.size();
  put_le(out, newlines, 8);
  for (const auto& block : blocks) {
    put_le(out, block.size(), 4);
    for (std::uint32_t offset : block) put_le(out, offset, 4);
  }
  // The hash is an argument, so it is computed before the first checksum byte is appended and
  // covers just what comes before it.
  put_le(out, fnv1a64(out), 8);
  return out;
}

TEST(LineIndexSidecar, RefusesNewlinesOutsideTheFileOrOutOfOrder) {
  const std::string text = "ab\ncd\nefgh\nij";  // 13 bytes: a full block of 8, then 5
  const auto key = make_sidecar_key(text.data(), text.size(), 3);
  // The first case proves that crafted records are well formed, so the other refusals come from
  // the offsets alone. The last block has 5 bytes, which allows offsets 0 to 4. The 6 would pass a
  // check against the block size of 8, so the reader must use the block's real length. Offsets
  // must rise strictly, which rules out repeats too.
  const struct {
    const char* name;
    std::vector<std::vector<std::uint32_t>> blocks;
    bool accepted;
  } cases[] = {
      {"the real index", {{2, 5}, {2}}, true},
      {"past the end of the short last block", {{2, 5}, {2, 6}}, false},
      {"descending", {{5, 2}, {2}}, false},
      {"the same newline twice", {{2, 2}, {2}}, false},
  };
  for (const auto& c : cases) {
    const auto index = deserialize_index(crafted_record(key, text.size(), 8, c.blocks), key);
    EXPECT_EQ(index.has_value(), c.accepted) << c.name;
  }
}

// The record's way back in: a large mapped document takes the stored index
// at once, with exact line counts, and stays clean.
TEST(LineIndexSidecar, RestoredRecordCompletesAMappedDocument) {
  // The process id keeps test runs at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("kiv-sidecar-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / "big.log";
  std::string text;
  while (text.size() < 5 * kDefaultIndexBlockSize) text += "entry " + std::to_string(text.size()) + "\n";
  text += "tail without a break";
  std::ofstream(path, std::ios::binary) << text;

  Document doc;
  ASSERT_TRUE(doc.load(path));
  // The restore only means something while the document's own index is still unfinished, so this
  // is checked first.
  ASSERT_TRUE(doc.table().progressive());
  const auto key = make_sidecar_key(text.data(), text.size(), 42);
  // The block size has to suit the document's table, hence the default one instead of a small test
  // size.
  auto restored = deserialize_index(serialize_index(*complete_index(text, kDefaultIndexBlockSize).share_original(), key), key);
  ASSERT_TRUE(restored.has_value());
  int progress = 0;
  auto sub = doc.add_listener([&](const Document::Change& change) {
    if (change.kind == Document::Change::Kind::IndexProgress) ++progress;
  });
  doc.restore_index_from_sidecar(std::move(*restored));
  EXPECT_FALSE(doc.table().progressive());
  EXPECT_EQ(progress, 1);
  // The text does not end in a newline, so there is one more line than there are newlines. Lines
  // count from 0, and the last one starts just after the last newline.
  const auto lines = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n') + 1);
  EXPECT_EQ(doc.table().line_count(), lines);
  EXPECT_EQ(doc.table().offset_of_line(lines - 1), text.rfind('\n') + 1);
  EXPECT_FALSE(doc.dirty()) << "installing an index is not an edit";
  EXPECT_TRUE(doc.table().verify_invariants());
  std::filesystem::remove_all(folder);
}

// Records with a valid checksum but a total that is not the keyed file's
// size, or a block size no index holds, are refused before anything is
// allocated for them.
TEST(LineIndexSidecar, RefusesSizesTheKeyedFileDoesNotHave) {
  // Forges a record with one block that holds no newlines, so the block count and newline count
  // are consistent and only the sizes are in question.
  const auto forge = [](std::uint64_t key_size, std::uint64_t total, std::uint64_t block_size) {
    std::string record("ZUX1", 4);
    const auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) record.push_back(char((v >> (8 * i)) & 0xff)); };
    const auto u64 = [&](std::uint64_t v) { for (int i = 0; i < 8; ++i) record.push_back(char((v >> (8 * i)) & 0xff)); };
    u32(1);
    u64(key_size), u64(9), u64(0), u64(0);
    u64(total), u64(block_size), u64(1), u64(0);
    u32(0);
    u64(fnv1a64(record));
    return record;
  };
  const SidecarKey key{std::uint64_t{1} << 62, 9, 0, 0};
  // One block as large as the whole file adds up arithmetically, so this refusal has to come from
  // a limit on the block size.
  EXPECT_FALSE(deserialize_index(forge(key.size, key.size, key.size), key).has_value());
  const SidecarKey small{100, 9, 0, 0};
  EXPECT_FALSE(deserialize_index(forge(small.size, 50, 1024), small).has_value());
  // The same forged layout with matching sizes is accepted, which shows that the two refusals
  // above are due to the sizes.
  EXPECT_TRUE(deserialize_index(forge(small.size, 100, 1024), small).has_value());
}

TEST(LineIndexSidecar, ReaderSurvivesRandomMutations) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += std::string(i % 17, 'x') + "\n";
  const auto key = make_sidecar_key(text.data(), text.size(), 5);
  const std::string record = serialize_index(*complete_index(text, 256).share_original(), key);
  std::mt19937 rng(7);
  for (int round = 0; round < 5000; ++round) {
    std::string mutated = record;
    // The size guard keeps the modulo below from dividing by zero once a cut has left just the 40
    // bytes of magic, version and key.
    for (int e = 1 + static_cast<int>(rng() % 3); e > 0 && mutated.size() > 40; --e) {
      const std::size_t at = 40 + rng() % (mutated.size() - 40);  // past the key, so the parser goes on
      if (rng() % 4 == 0) {
        mutated.resize(at);
      } else {
        mutated[at] = static_cast<char>(rng());
      }
    }
    // A random byte may equal the one it replaces, so an accepted record is fine as long as it is
    // the unchanged one.
    EXPECT_FALSE(deserialize_index(mutated, key).has_value() && mutated != record) << "round " << round;
  }
}

}  // namespace
}  // namespace editor
