// The KIVCSEG segment file of the content index: the constants and records the
// writer (SegmentWriter.h) and the reader (SegmentView.h) share.
//
// A segment maps every trigram of a batch of files to the ascending list of
// those files, and records each file's root-relative name, size, modification
// time and (for rich documents) extracted text. Little-endian throughout: a
// 256-byte header, then 13 sections (11 in version 2, which stores no texts),
// section 0 at byte 256 and each later one at the first multiple of 8 after
// the end of the one before, the gaps zero:
//
//   0  cell table: u32 x 65,537, entry k = trigrams whose top 16 bits are < k
//   1  third byte of each trigram (T bytes)
//   2  document frequency of each trigram (u32 x T)
//   3  first posting block of each trigram, entry T = B (u32 x T+1)
//   4  first file number of each block (u32 x B)
//   5  start of each block's differences in section 6, entry B = its length (u64 x B+1)
//   6  LEB128 differences: the postings of a block after its first
//   7  file sizes (u64 x F)        8  file mtimes, ns since 1970 (i64 x F)
//   9  name ends in section 10 (u32 x F+1)    10  names, concatenated
//   11 text ends in section 12 (u64 x F+1)    12  texts, concatenated
//
// The header: magic (8), version u32, block size u32, F u32, T u32, P u64
// (pairs), B u64 (blocks), then the section table of {u64 offset, u64 length}
// and zeros up to byte 256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace editor::cidx {

inline constexpr std::string_view kSegmentMagic{"KIVCSEG\0", 8};
// The version written; it stores texts.
inline constexpr std::uint32_t kSegmentVersion = 3;
// The older version still read: sections 0 to 10 only, no texts.
inline constexpr std::uint32_t kSegmentVersionWithoutTexts = 2;
inline constexpr std::uint32_t kPostingBlockSize = 128;
inline constexpr std::uint64_t kSegmentHeaderSize = 256;
inline constexpr std::uint64_t kSectionTableOffset = 40;
inline constexpr std::size_t kSectionCount = 13;
inline constexpr std::size_t kSectionCountWithoutTexts = 11;
// Entries of the cell table: one per 16-bit prefix, plus the final total.
inline constexpr std::uint32_t kCellCount = 65537;
inline constexpr std::uint64_t kCellTableBytes = 4 * std::uint64_t{kCellCount};
inline constexpr std::uint32_t kMaxSegmentTrigrams = 0x1000000;
inline constexpr std::uint32_t kMaxSegmentFiles = 0xFFFFFFFE;
// A pair is trigram * 2^32 + file number; no valid pair reaches this.
inline constexpr std::uint64_t kPairLimit = std::uint64_t{1} << 56;
// Sections are placed at multiples of this.
inline constexpr std::uint64_t kSectionAlignment = 8;

// Section numbers, in file order.
enum SegmentSectionIndex : std::size_t {
  kCellsSection = 0,
  kThirdBytesSection,
  kDocFreqsSection,
  kFirstBlocksSection,
  kBlockFirstFilesSection,
  kBlockStartsSection,
  kDeltasSection,
  kFileSizesSection,
  kFileMtimesSection,
  kNameEndsSection,
  kNamesSection,
  kTextEndsSection,
  kTextsSection,
};

// One file of a segment: what the writer is handed and what a view returns.
struct SegmentFile {
  std::string name;     // path relative to the root, "/" between components
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // nanoseconds since 1970-01-01 UTC
  std::string text;     // empty for plain text; the extracted text of a rich document
};

// Byte counts of a segment, as the build statistics report them. The header
// and the padding count only in `disk`.
struct SegmentSizes {
  std::uint64_t dictionary = 0;  // sections 0 to 3
  std::uint64_t lists = 0;       // sections 4 to 6
  std::uint64_t files = 0;       // sections 7 to 12 (7 to 10 without texts)
  std::uint64_t disk = 0;        // the whole file
};

// True when every "/"-separated component of `name` is a storable file name
// (not empty, not "." or "..", valid UTF-8, no NUL): the rule for the names a
// segment holds, checked by the writer and by every reader of a name.
bool is_storable_relative_path(std::string_view name);

// Bytes the unsigned LEB128 form of `value` takes (1 to 5).
constexpr std::uint32_t leb128_length(std::uint32_t value) {
  std::uint32_t length = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++length;
  }
  return length;
}

}  // namespace editor::cidx
