// A validated, non-owning view of one content-index segment in memory
// (normally a mapping the caller keeps alive; layout in SegmentFormat.h).
//
//   auto view = editor::cidx::SegmentView::open(mapped.view());
//   if (!view) return;                          // not a segment we can read
//   if (auto number = view->find(trigram)) {
//     if (auto files = view->files_of(*number)) ...  // ascending file numbers
//   }
//
// `open` checks the header, the section table and the cell table; posting
// lists, names and texts are checked by the accessors that read them, each of
// which bounds-checks every index, so a damaged segment can make a query miss
// or over-select files but never makes a read leave the bytes. A view holds
// no resource, may be copied freely, and may be used from any number of
// threads at once; it is valid while the bytes stay mapped.
#pragma once

#include "editor/cidx/SegmentFormat.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace editor::cidx {

struct SegmentSection {
  std::uint64_t offset = 0;  // from the start of the file
  std::uint64_t length = 0;  // in bytes
};

// The result of looking a trigram value up.
struct TrigramLookup {
  enum Status : std::uint8_t { kAbsent = 0, kFound = 1, kDamaged = 2 };
  Status status = kAbsent;
  std::uint32_t number = 0;  // the trigram number; meaningful when found
};

// The dictionary entry of one trigram: its posting list is blocks
// first_block to end_block - 1.
struct TrigramEntry {
  std::uint32_t doc_freq = 0;
  std::uint32_t first_block = 0;
  std::uint32_t end_block = 0;
};

// The value `trigram` returns for a number that is not below the count.
inline constexpr std::uint32_t kNoTrigram = 0x1000000;

class SegmentView {
 public:
  // A view of `bytes` (the whole file), or nothing when the header, section
  // table or cell table does not check out. Versions 3 and 2 are read.
  static std::optional<SegmentView> open(std::string_view bytes);

  // Finds trigram value `trigram` by scanning its cell (at most 256 third
  // bytes). Damaged when the cell is not strictly ascending or the entry of
  // the number found does not check out. Values of 2^24 or more are absent.
  TrigramLookup lookup(std::uint32_t trigram) const;
  // The number `lookup` finds; nothing when absent or damaged.
  std::optional<std::uint32_t> find(std::uint32_t trigram) const;
  // The entry of trigram `number`, when its frequency is 1 to F and its
  // blocks are exactly ceil(df / 128) within the block count.
  std::optional<TrigramEntry> entry(std::uint32_t number) const;
  // The document frequency; 0 when the number or its entry is invalid.
  std::uint32_t doc_freq(std::uint32_t number) const;
  // Bytes the posting list takes on disk (12 per block plus its
  // differences); 0 when invalid.
  std::uint64_t list_bytes(std::uint32_t number) const;
  // The ascending file numbers of trigram `number`; nothing when any part of
  // the list is damaged (never a partial list).
  std::optional<std::vector<std::uint32_t>> files_of(std::uint32_t number) const;
  // The trigram value of `number`; kNoTrigram when it is not below T.
  std::uint32_t trigram(std::uint32_t number) const;
  // cell[k]: the first trigram number whose top 16 bits are k; T for k of
  // 65,536 or more.
  std::uint32_t cell_start(std::uint32_t cell) const;
  // The third byte of trigram `number`; 0 when out of range.
  std::uint8_t third_byte(std::uint32_t number) const;
  // Name, size and time of file `number`, with an empty text; nothing when
  // the number is out of range or the name does not read as a storable path.
  std::optional<SegmentFile> file(std::uint32_t number) const;
  // The stored text of file `number`, a view into the bytes; nothing for a
  // version 2 segment, an out-of-range number or damaged text offsets.
  std::optional<std::string_view> text(std::uint32_t number) const;
  // The byte counts of the sections and of the whole file.
  SegmentSizes sizes() const;

  std::string_view bytes() const { return bytes_; }
  // Sections 11 and 12 are zero in a version 2 segment.
  const SegmentSection& section(std::size_t index) const { return sections_[index]; }
  std::uint32_t file_count() const { return file_count_; }
  std::uint32_t trigram_count() const { return trigram_count_; }
  std::uint64_t posting_count() const { return posting_count_; }
  std::uint64_t block_count() const { return block_count_; }
  bool has_texts() const { return has_texts_; }

 private:
  SegmentView() = default;

  // Element `index` of a section of T-sized elements, 0 beyond the section.
  template <typename T>
  T element(std::size_t section, std::uint64_t index) const;

  std::string_view bytes_;
  // Each lies within bytes_, in file order, and has the length its counts
  // require (sections 6, 10 and 12 excepted).
  std::array<SegmentSection, kSectionCount> sections_{};
  std::uint32_t file_count_ = 0;
  std::uint32_t trigram_count_ = 0;
  std::uint64_t posting_count_ = 0;
  std::uint64_t block_count_ = 0;
  bool has_texts_ = false;
};

}  // namespace editor::cidx
