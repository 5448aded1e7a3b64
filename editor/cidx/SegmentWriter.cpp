/*
 * Checks sorted trigram and file pairs, works out the size of every section, then writes the
 * segment front to back. build_dictionary validates the pairs, fills the lookup arrays and counts
 * the bytes of the delta stream without keeping them. Those counts give the section table, which
 * goes out in the header ahead of the sections. put_deltas later walks the same pairs and emits
 * the bytes counted earlier, so the two passes must cut blocks and encode differences alike. All
 * output passes through one Sink, whose position is compared with the layout before the commit.
 */
#include "editor/cidx/SegmentWriter.h"

#include "editor/io/AtomicFileWriter.h"
#include "editor/util/LittleEndian.h"

#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

namespace editor::cidx {

namespace {

// Relaxed order is enough: the flag only ends the work early and guards no other data.
bool stopped(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// A buffer in front of the atomic writer that counts every byte put. After
// the first failed write nothing more is written, the position still
// advances, and `commit` refuses.
class Sink {
 public:
  bool open(const std::filesystem::path& path) {
    buffer_.reserve(kSegmentSinkBufferSize);
    return writer_.open(path);
  }

  // Small pieces gather in the buffer, which is written out once it reaches
  // kSegmentSinkBufferSize. It can briefly hold almost twice that, since the check follows the
  // insert.
  void put(const void* data, std::size_t size) {
    position_ += size;
    if (failed_) return;
    if (size < kSegmentSinkBufferSize) {
      const char* bytes = static_cast<const char*>(data);
      buffer_.insert(buffer_.end(), bytes, bytes + size);
      if (buffer_.size() >= kSegmentSinkBufferSize) write_out_buffer();
      return;
    }
    // A piece this large goes to the writer without a copy; the buffered bytes must go first or
    // the file would be out of order.
    write_out_buffer();
    if (!failed_ && !writer_.write(data, size)) failed_ = true;
  }
  void put(std::string_view bytes) { put(bytes.data(), bytes.size()); }

  // Zero bytes up to `offset`; a position already beyond it is a fault of
  // the layout and fails the write.
  void pad_to(std::uint64_t offset) {
    static constexpr char kZeros[kSectionAlignment] = {};
    if (position_ > offset) failed_ = true;
    while (position_ < offset) {
      put(kZeros, static_cast<std::size_t>(std::min<std::uint64_t>(offset - position_, sizeof kZeros)));
    }
  }

  bool commit() {
    // The last flush can fail too, so failed_ is read only after it.
    write_out_buffer();
    if (failed_) {
      writer_.abort();
      return false;
    }
    return writer_.commit();
  }

  std::uint64_t position() const { return position_; }

 private:
  void write_out_buffer() {
    if (!failed_ && !buffer_.empty() && !writer_.write(buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
  }

  AtomicFileWriter writer_;
  std::vector<char> buffer_;
  std::uint64_t position_ = 0;
  bool failed_ = false;
};

template <typename T>
void put_little_endian(Sink& sink, const std::vector<T>& values) {
  if constexpr (std::endian::native == std::endian::little) {
    sink.put(values.data(), values.size() * sizeof(T));
  } else {
    std::array<unsigned char, 4096> chunk;
    std::size_t used = 0;
    for (const T value : values) {
      auto bits = static_cast<std::make_unsigned_t<T>>(value);
      for (std::size_t i = 0; i < sizeof(T); ++i, bits >>= 8) chunk[used++] = static_cast<unsigned char>(bits);
      // The chunk size is a multiple of the element sizes in use (1, 4 and 8), so used lands
      // exactly on chunk.size() and no value is split.
      if (used == chunk.size()) {
        sink.put(chunk.data(), used);
        used = 0;
      }
    }
    sink.put(chunk.data(), used);
  }
}

std::uint64_t align_up(std::uint64_t offset) {
  return (offset + kSectionAlignment - 1) / kSectionAlignment * kSectionAlignment;
}

// The in-memory half of a segment: everything but the delta stream.
struct Dictionary {
  // Trigrams are numbered in ascending order; those whose upper two bytes are c have the numbers
  // from cells[c] up to, but not including, cells[c + 1].
  std::vector<std::uint32_t> cells;  // kCellCount cumulative entries once finished
  std::vector<std::uint8_t> third_bytes;
  std::vector<std::uint32_t> doc_freqs;
  std::vector<std::uint32_t> first_blocks;  // one per trigram, then B
  // The file number that opens each block, stored whole so that a block can be decoded without the
  // one before it.
  std::vector<std::uint32_t> block_first_files;
  std::vector<std::uint64_t> block_starts;  // one per block, then the delta length
  std::uint64_t delta_length = 0;
};

bool build_dictionary(std::span<const std::uint64_t> pairs, std::uint64_t file_count,
                      const std::atomic<bool>* stop, Dictionary& dict) {
  std::vector<std::uint32_t> cell_counts(kCellCount - 1, 0);
  std::uint64_t previous_pair = 0;
  std::uint32_t previous_file = 0;
  std::uint64_t posting = 0;  // within the current trigram
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i % kWriterStopPollInterval == 0 && stopped(stop)) return false;
    const std::uint64_t pair = pairs[i];
    const auto file = static_cast<std::uint32_t>(pair);
    if (pair >= kPairLimit || file >= file_count) return false;
    // Strict order rules out repeats and keeps each difference within a trigram at 1 or more. The
    // i > 0 test lets the very first pair be 0.
    if (i > 0 && pair <= previous_pair) return false;
    const auto trigram = static_cast<std::uint32_t>(pair >> 32);
    // Trigram 0x616263 counts in cell 0x6162 and has the third byte 0x63. The i == 0 test is
    // needed because previous_pair starts at 0, which would otherwise hide a first trigram of 0.
    if (i == 0 || trigram != static_cast<std::uint32_t>(previous_pair >> 32)) {
      dict.third_bytes.push_back(static_cast<std::uint8_t>(trigram));
      ++cell_counts[trigram >> 8];
      dict.doc_freqs.push_back(0);
      dict.first_blocks.push_back(static_cast<std::uint32_t>(dict.block_first_files.size()));
      posting = 0;
    }
    // A new trigram always opens a new block. Files 3, 7 and 310 in one block store 3 as its first
    // file and the differences 4 and 303, which add 1 + 2 bytes to delta_length.
    if (posting % kPostingBlockSize == 0) {
      // Keeps the final block count within the 32 bits that first_blocks has for it.
      if (dict.block_first_files.size() > 0xFFFFFFFEu) return false;
      dict.block_first_files.push_back(file);
      dict.block_starts.push_back(dict.delta_length);
    } else {
      dict.delta_length += leb128_length(file - previous_file);
    }
    ++dict.doc_freqs.back();
    ++posting;
    previous_file = file;
    previous_pair = pair;
  }
  dict.cells.assign(kCellCount, 0);
  // Counts become running totals: 2, 0, 3 turn into 0, 2, 2, 5.
  for (std::size_t k = 0; k + 1 < kCellCount; ++k) dict.cells[k + 1] = dict.cells[k] + cell_counts[k];
  // The closing entries let the end of item k be read from entry k + 1, for the last item too.
  dict.first_blocks.push_back(static_cast<std::uint32_t>(dict.block_first_files.size()));
  dict.block_starts.push_back(dict.delta_length);
  return true;
}

// Second pass: the differences of every posting that does not open a block.
bool put_deltas(Sink& sink, std::span<const std::uint64_t> pairs, const std::atomic<bool>* stop) {
  std::array<unsigned char, 64 * 1024> chunk;
  std::size_t used = 0;
  std::uint64_t posting = 0;
  std::uint32_t previous_trigram = 0;
  std::uint32_t previous_file = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i % kWriterStopPollInterval == 0 && stopped(stop)) return false;
    const auto trigram = static_cast<std::uint32_t>(pairs[i] >> 32);
    const auto file = static_cast<std::uint32_t>(pairs[i]);
    // The count restarts exactly where build_dictionary restarts it; otherwise the block
    // boundaries here would not match block_starts.
    if (i == 0 || trigram != previous_trigram) posting = 0;
    if (posting % kPostingBlockSize != 0) {
      // A 32-bit difference takes at most five bytes of seven bits each, so room is made before
      // encoding.
      if (used + 5 > chunk.size()) {
        sink.put(chunk.data(), used);
        used = 0;
      }
      std::uint32_t delta = file - previous_file;
      // Seven bits at a time, lowest first, with 0x80 set on all but the last byte: 300 becomes AC
      // 02.
      while (delta >= 0x80) {
        chunk[used++] = static_cast<unsigned char>(delta | 0x80);
        delta >>= 7;
      }
      chunk[used++] = static_cast<unsigned char>(delta);
    }
    ++posting;
    previous_trigram = trigram;
    previous_file = file;
  }
  sink.put(chunk.data(), used);
  return !stopped(stop);
}

}  // namespace

bool write_segment(const std::filesystem::path& path, std::span<const std::uint64_t> pairs,
                   std::span<const SegmentFile> files, const std::atomic<bool>* stop,
                   SegmentSizes* sizes) {
  if (files.size() > kMaxSegmentFiles) return false;
  const std::uint64_t file_count = files.size();

  std::vector<std::uint32_t> name_ends;
  std::vector<std::uint64_t> text_ends;
  name_ends.reserve(file_count + 1);
  text_ends.reserve(file_count + 1);
  // With a leading 0, file i spans entry i to entry i + 1: the names a.c and src/b.c give 0, 3,
  // 10.
  name_ends.push_back(0);
  text_ends.push_back(0);
  std::uint64_t names_length = 0;
  std::uint64_t texts_length = 0;
  for (const SegmentFile& file : files) {
    if (!is_storable_relative_path(file.name)) return false;
    names_length += file.name.size();
    // name_ends holds 32-bit values, so the total is checked before it is narrowed; text_ends is
    // 64 bits wide and needs no such limit.
    if (names_length > 0xFFFFFFFFu) return false;
    name_ends.push_back(static_cast<std::uint32_t>(names_length));
    texts_length += file.text.size();
    text_ends.push_back(texts_length);
  }

  Dictionary dict;
  if (!build_dictionary(pairs, file_count, stop, dict)) return false;
  const std::uint64_t trigram_count = dict.doc_freqs.size();
  const std::uint64_t block_count = dict.block_first_files.size();

  // Entries stand in section order and must agree with the arrays written below. The extra 4 or 8
  // bytes are the closing entry of first_blocks and block_starts and the leading 0 of name_ends
  // and text_ends.
  std::array<std::uint64_t, kSectionCount> lengths = {
      kCellTableBytes,        trigram_count,          4 * trigram_count,  4 * trigram_count + 4,
      4 * block_count,        8 * block_count + 8,    dict.delta_length,  8 * file_count,
      8 * file_count,         4 * file_count + 4,     names_length,       8 * file_count + 8,
      texts_length,
  };
  std::array<std::uint64_t, kSectionCount> offsets{};
  offsets[0] = kSegmentHeaderSize;
  for (std::size_t s = 1; s < kSectionCount; ++s) offsets[s] = align_up(offsets[s - 1] + lengths[s - 1]);
  const std::uint64_t expected_size = offsets[kSectionCount - 1] + lengths[kSectionCount - 1];

  std::array<unsigned char, kSegmentHeaderSize> header{};
  std::memcpy(header.data(), kSegmentMagic.data(), kSegmentMagic.size());
  store_le<std::uint32_t>(header.data() + 8, kSegmentVersion);
  store_le<std::uint32_t>(header.data() + 12, kPostingBlockSize);
  store_le<std::uint32_t>(header.data() + 16, static_cast<std::uint32_t>(file_count));
  store_le<std::uint32_t>(header.data() + 20, static_cast<std::uint32_t>(trigram_count));
  store_le<std::uint64_t>(header.data() + 24, pairs.size());
  store_le<std::uint64_t>(header.data() + 32, block_count);
  for (std::size_t s = 0; s < kSectionCount; ++s) {
    store_le<std::uint64_t>(header.data() + kSectionTableOffset + 16 * s, offsets[s]);
    store_le<std::uint64_t>(header.data() + kSectionTableOffset + 16 * s + 8, lengths[s]);
  }

  Sink sink;
  if (!sink.open(path)) return false;
  sink.put(header.data(), header.size());
  const auto section = [&](std::size_t s, const auto& values) {
    sink.pad_to(offsets[s]);
    put_little_endian(sink, values);
    return !stopped(stop);
  };
  if (!section(kCellsSection, dict.cells) || !section(kThirdBytesSection, dict.third_bytes) ||
      !section(kDocFreqsSection, dict.doc_freqs) || !section(kFirstBlocksSection, dict.first_blocks) ||
      !section(kBlockFirstFilesSection, dict.block_first_files) ||
      !section(kBlockStartsSection, dict.block_starts)) {
    return false;
  }
  // Frees the arrays before the long part of the write; offsets and lengths already hold what is
  // still needed.
  dict = Dictionary{};

  sink.pad_to(offsets[kDeltasSection]);
  if (!put_deltas(sink, pairs, stop)) return false;

  {
    std::vector<std::uint64_t> file_sizes;
    std::vector<std::int64_t> file_mtimes;
    file_sizes.reserve(file_count);
    file_mtimes.reserve(file_count);
    for (const SegmentFile& file : files) {
      file_sizes.push_back(file.size);
      file_mtimes.push_back(file.mtime);
    }
    sink.pad_to(offsets[kFileSizesSection]);
    put_little_endian(sink, file_sizes);
    sink.pad_to(offsets[kFileMtimesSection]);
    put_little_endian(sink, file_mtimes);
  }
  sink.pad_to(offsets[kNameEndsSection]);
  put_little_endian(sink, name_ends);
  sink.pad_to(offsets[kNamesSection]);
  for (const SegmentFile& file : files) sink.put(file.name);
  if (stopped(stop)) return false;
  sink.pad_to(offsets[kTextEndsSection]);
  put_little_endian(sink, text_ends);
  sink.pad_to(offsets[kTextsSection]);
  for (const SegmentFile& file : files) sink.put(file.text);

  // The commit comes last because it publishes the file. A position other than expected_size means
  // the sections did not come out as the header says, so nothing is committed.
  if (stopped(stop) || sink.position() != expected_size || !sink.commit()) return false;
  if (sizes != nullptr) {
    sizes->dictionary = lengths[0] + lengths[1] + lengths[2] + lengths[3];
    sizes->lists = lengths[4] + lengths[5] + lengths[6];
    sizes->files = lengths[7] + lengths[8] + lengths[9] + lengths[10] + lengths[11] + lengths[12];
    sizes->disk = expected_size;
  }
  return true;
}

}  // namespace editor::cidx
