/*
 * Reads a segment straight from its bytes, decoding values on demand. `open` fixes the counts and
 * section bounds the accessors rely on; later reads go through `element` or first compare their
 * range with the section length. A query runs from trigram to number in `lookup`, from number to
 * block range in `entry`, and from there to file numbers in `files_of`; `file` and `text` then
 * give the record and contents of such a number.
 */
#include "editor/cidx/SegmentView.h"

#include <cstring>

#include "editor/util/LittleEndian.h"

namespace editor::cidx {

// The length is divided, not the index multiplied, so a huge index cannot overflow: a 10-byte
// section holds two whole u32 values, and index 2 gives 0. That 0 looks like a stored zero, so
// callers that must tell them apart check the number first.
template <typename T>
T SegmentView::element(std::size_t section, std::uint64_t index) const {
  const SegmentSection& s = sections_[section];
  if (index >= s.length / sizeof(T)) return 0;
  return load_le<T>(bytes_.data() + s.offset + index * sizeof(T));
}

std::optional<SegmentView> SegmentView::open(std::string_view bytes) {
  if (bytes.size() < kSegmentHeaderSize) return std::nullopt;
  const char* header = bytes.data();
  if (bytes.substr(0, kSegmentMagic.size()) != kSegmentMagic) return std::nullopt;
  const auto version = load_le<std::uint32_t>(header + 8);
  if (version != kSegmentVersion && version != kSegmentVersionWithoutTexts) return std::nullopt;
  if (load_le<std::uint32_t>(header + 12) != kPostingBlockSize) return std::nullopt;
  const std::size_t section_count = version == kSegmentVersion ? kSectionCount : kSectionCountWithoutTexts;
  // Header bytes after the section table must be zero: from 40 + 16 * 13 = 248 in version 3, from
  // 40 + 16 * 11 = 216 in version 2.
  for (std::size_t at = kSectionTableOffset + 16 * section_count; at < kSegmentHeaderSize; ++at) {
    if (header[at] != 0) return std::nullopt;
  }

  SegmentView view;
  view.bytes_ = bytes;
  view.has_texts_ = version == kSegmentVersion;
  view.file_count_ = load_le<std::uint32_t>(header + 16);
  view.trigram_count_ = load_le<std::uint32_t>(header + 20);
  view.posting_count_ = load_le<std::uint64_t>(header + 24);
  view.block_count_ = load_le<std::uint64_t>(header + 32);
  const std::uint64_t files = view.file_count_;
  const std::uint64_t trigrams = view.trigram_count_;
  const std::uint64_t postings = view.posting_count_;
  const std::uint64_t blocks = view.block_count_;
  // These limits also keep the products below within 64 bits: blocks * 128 stays under 2^39 and
  // files * trigrams under 2^56.
  if (trigrams > kMaxSegmentTrigrams || files == 0xFFFFFFFFu || blocks > 0xFFFFFFFFu) return std::nullopt;
  // Each trigram needs a block and each block a posting, a block holds at most 128 postings, and a
  // trigram lists a file at most once. With 3 files and 2 trigrams, more than 6 postings cannot be
  // right.
  if (blocks < trigrams || postings < blocks || blocks * kPostingBlockSize < postings ||
      files * trigrams < postings) {
    return std::nullopt;
  }

  // Sections whose length any value may have are marked with ~0.
  constexpr std::uint64_t kAnyLength = ~std::uint64_t{0};
  // Tables that delimit ranges have one entry more than they have items, hence the extra 4 or 8
  // bytes.
  const std::array<std::uint64_t, kSectionCount> expected = {
      kCellTableBytes, trigrams,  4 * trigrams, 4 * trigrams + 4, 4 * blocks, 8 * blocks + 8, kAnyLength,
      8 * files,       8 * files, 4 * files + 4, kAnyLength,      8 * files + 8, kAnyLength,
  };
  std::uint64_t previous_end = kSegmentHeaderSize;
  for (std::size_t s = 0; s < section_count; ++s) {
    const std::uint64_t offset = load_le<std::uint64_t>(header + kSectionTableOffset + 16 * s);
    const std::uint64_t length = load_le<std::uint64_t>(header + kSectionTableOffset + 16 * s + 8);
    if (offset % kSectionAlignment != 0 || offset < previous_end || offset > bytes.size()) return std::nullopt;
    // Compared with the bytes left after offset, because offset + length could wrap; the line
    // above has made the subtraction valid.
    if (length > bytes.size() - offset) return std::nullopt;
    if (expected[s] != kAnyLength && length != expected[s]) return std::nullopt;
    view.sections_[s] = {offset, length};
    previous_end = offset + length;
  }

  if (view.element<std::uint32_t>(kCellsSection, 0) != 0) return std::nullopt;
  std::uint32_t previous = 0;
  // Cells that start at 0, never fall and end at the trigram count give ranges that lie within the
  // third bytes. One cell spans at most 256 trigrams, since they share the top 16 bits and differ
  // only in the last byte.
  for (std::uint32_t k = 1; k < kCellCount; ++k) {
    const auto cell = view.element<std::uint32_t>(kCellsSection, k);
    if (cell < previous || cell - previous > 256) return std::nullopt;
    previous = cell;
  }
  if (previous != view.trigram_count_) return std::nullopt;
  return view;
}

std::optional<TrigramEntry> SegmentView::entry(std::uint32_t number) const {
  if (number >= trigram_count_) return std::nullopt;
  TrigramEntry result;
  result.doc_freq = element<std::uint32_t>(kDocFreqsSection, number);
  result.first_block = element<std::uint32_t>(kFirstBlocksSection, number);
  result.end_block = element<std::uint32_t>(kFirstBlocksSection, std::uint64_t{number} + 1);
  // Rounds up in 64 bits, as a damaged frequency near 2^32 would wrap: 128 gives one block, 129
  // gives two.
  const std::uint64_t blocks = (std::uint64_t{result.doc_freq} + kPostingBlockSize - 1) / kPostingBlockSize;
  if (result.doc_freq < 1 || result.doc_freq > file_count_ || result.end_block < result.first_block ||
      result.end_block > block_count_ || result.end_block - result.first_block != blocks) {
    return std::nullopt;
  }
  return result;
}

TrigramLookup SegmentView::lookup(std::uint32_t trigram) const {
  if (trigram >= kNoTrigram) return {};
  // Trigram 0x616263 belongs to cell 0x6162, and the third byte sought there is 0x63.
  const std::uint32_t cell = trigram >> 8;
  const std::uint32_t begin = cell_start(cell);
  const std::uint32_t end = cell_start(cell + 1);
  if (begin >= end) return {};
  const SegmentSection& thirds = sections_[kThirdBytesSection];
  if (end > thirds.length) return {TrigramLookup::kDamaged, 0};
  const auto* third = reinterpret_cast<const std::uint8_t*>(bytes_.data() + thirds.offset);
  const auto wanted = static_cast<std::uint8_t>(trigram);
  std::optional<std::uint32_t> found;
  // The scan continues after a hit so that the whole cell is checked: a repeated or misplaced byte
  // anywhere in it makes the result damaged.
  for (std::uint32_t i = begin; i < end; ++i) {
    if (i > begin && third[i] <= third[i - 1]) return {TrigramLookup::kDamaged, 0};
    if (third[i] == wanted) found = i;
  }
  if (!found) return {};
  // A hit with a broken entry is reported as damage, so that it is not taken for a trigram that
  // occurs in no file.
  if (*found >= trigram_count_ || !entry(*found)) return {TrigramLookup::kDamaged, 0};
  return {TrigramLookup::kFound, *found};
}

// Absent and damaged look alike here; a caller that may rule files out only when the trigram is
// truly absent needs `lookup`.
std::optional<std::uint32_t> SegmentView::find(std::uint32_t trigram) const {
  const TrigramLookup result = lookup(trigram);
  if (result.status != TrigramLookup::kFound) return std::nullopt;
  return result.number;
}

// Zero can stand for invalid because `entry` rejects a stored frequency of 0.
std::uint32_t SegmentView::doc_freq(std::uint32_t number) const {
  const auto found = entry(number);
  return found ? found->doc_freq : 0;
}

std::uint64_t SegmentView::list_bytes(std::uint32_t number) const {
  const auto found = entry(number);
  if (!found) return 0;
  const auto start = element<std::uint64_t>(kBlockStartsSection, found->first_block);
  // end_block may equal the block count; the table's extra last entry then supplies the end.
  const auto stop = element<std::uint64_t>(kBlockStartsSection, found->end_block);
  if (start > stop || stop > sections_[kDeltasSection].length) return 0;
  // A block costs a 4-byte first file number and an 8-byte start: two blocks with 150 bytes of
  // differences take 24 + 150 = 174.
  return 12 * std::uint64_t{found->end_block - found->first_block} + (stop - start);
}

std::optional<std::vector<std::uint32_t>> SegmentView::files_of(std::uint32_t number) const {
  const auto found = entry(number);
  if (!found) return std::nullopt;
  // The entry check bounds doc_freq by F, and F by the section of file sizes,
  // so this reservation is backed by bytes of the segment.
  std::vector<std::uint32_t> files;
  files.reserve(found->doc_freq);
  const SegmentSection& deltas = sections_[kDeltasSection];
  const auto* stream = reinterpret_cast<const std::uint8_t*>(bytes_.data() + deltas.offset);
  for (std::uint32_t block = found->first_block; block < found->end_block; ++block) {
    const auto start = element<std::uint64_t>(kBlockStartsSection, block);
    const auto stop = element<std::uint64_t>(kBlockStartsSection, std::uint64_t{block} + 1);
    if (start > stop || stop > deltas.length) return std::nullopt;
    const auto first = element<std::uint32_t>(kBlockFirstFilesSection, block);
    // The first file of a block must exceed the last one of the block before, which keeps the
    // joined list ascending and free of duplicates.
    if (first >= file_count_ || (!files.empty() && first <= files.back())) return std::nullopt;
    files.push_back(first);
    const std::uint32_t block_index = block - found->first_block;
    // Blocks before the last are full, and the first posting is stored apart: a frequency of 300
    // leaves 127, 127 and 300 - 256 - 1 = 43 differences.
    const std::uint32_t remaining =
        block + 1 == found->end_block ? found->doc_freq - kPostingBlockSize * block_index - 1
                                      : kPostingBlockSize - 1;
    std::uint64_t at = start;
    std::uint64_t current = first;
    for (std::uint32_t n = 0; n < remaining; ++n) {
      std::uint64_t delta = 0;
      // Each byte adds seven bits, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300. A
      // sixth byte, or one beyond the block's end, is refused before it is read.
      for (int shift = 0;; shift += 7) {
        if (at >= stop || shift == 35) return std::nullopt;
        const std::uint8_t byte = stream[at++];
        delta |= std::uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) break;
      }
      current += delta;
      // A zero difference would repeat a file. The sum is 64 bits wide, so even a five-byte
      // difference cannot wrap past the range check.
      if (delta == 0 || current >= file_count_) return std::nullopt;
      files.push_back(static_cast<std::uint32_t>(current));
    }
    // Bytes left over mean that the count and the stream disagree, so the whole list is refused.
    if (at != stop) return std::nullopt;
  }
  return files;
}

std::uint32_t SegmentView::cell_start(std::uint32_t cell) const {
  // Cell 65,536 is the table's final entry, which `open` found equal to this count; larger values
  // get the same answer.
  if (cell >= kCellCount - 1) return trigram_count_;
  return element<std::uint32_t>(kCellsSection, cell);
}

std::uint8_t SegmentView::third_byte(std::uint32_t number) const {
  if (number >= trigram_count_) return 0;
  return element<std::uint8_t>(kThirdBytesSection, number);
}

std::uint32_t SegmentView::trigram(std::uint32_t number) const {
  if (number >= trigram_count_) return kNoTrigram;
  std::uint32_t low = 0;
  std::uint32_t high = kCellCount - 1;
  // Largest k in [low, high) with cell[k] <= number; cell[0] is 0.
  while (high - low > 1) {
    const std::uint32_t middle = low + (high - low) / 2;
    // Taking the largest such cell skips empty ones: with starts 0, 0, 2, number 1 lies in cell 1,
    // as cell 0 is empty.
    if (cell_start(middle) <= number) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low * 256 + third_byte(number);
}

std::optional<SegmentFile> SegmentView::file(std::uint32_t number) const {
  if (number >= file_count_) return std::nullopt;
  // Name n runs from entry n to entry n + 1, which exists even for the last file.
  const auto begin = element<std::uint32_t>(kNameEndsSection, number);
  const auto end = element<std::uint32_t>(kNameEndsSection, std::uint64_t{number} + 1);
  const SegmentSection& names = sections_[kNamesSection];
  if (begin > end || end > names.length) return std::nullopt;
  const std::string_view name = bytes_.substr(names.offset + begin, end - begin);
  // Names are not examined by `open`, so one such as "../a" is caught here.
  if (!is_storable_relative_path(name)) return std::nullopt;
  SegmentFile result;
  result.name = std::string(name);
  result.size = element<std::uint64_t>(kFileSizesSection, number);
  result.mtime = element<std::int64_t>(kFileMtimesSection, number);
  return result;
}

std::optional<std::string_view> SegmentView::text(std::uint32_t number) const {
  if (!has_texts_ || number >= file_count_) return std::nullopt;
  const auto begin = element<std::uint64_t>(kTextEndsSection, number);
  const auto end = element<std::uint64_t>(kTextEndsSection, std::uint64_t{number} + 1);
  const SegmentSection& texts = sections_[kTextsSection];
  if (begin > end || end > texts.length) return std::nullopt;
  // Equal offsets give an empty view, which is a valid result and distinct from nothing.
  return bytes_.substr(texts.offset + begin, end - begin);
}

SegmentSizes SegmentView::sizes() const {
  const auto length = [this](std::size_t s) { return sections_[s].length; };
  SegmentSizes result;
  result.dictionary = length(0) + length(1) + length(2) + length(3);
  result.lists = length(4) + length(5) + length(6);
  // The last two lengths stay zero in version 2, so the sum needs no test of the version.
  result.files = length(7) + length(8) + length(9) + length(10) + length(11) + length(12);
  result.disk = bytes_.size();
  return result;
}

}  // namespace editor::cidx
