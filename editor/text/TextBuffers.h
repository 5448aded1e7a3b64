// The buffers a piece table's pieces point into, held through shared
// pointers so that a frozen copy of the text (FrozenText) keeps reading them
// on another thread while the table edits, releases its mapping or goes:
//
//   MappedOriginal  a read-only private mapping of a file; unmapped, and
//                   its descriptor closed, when the last holder lets go
//   AddedBytes      the append-only buffer of inserted bytes; bytes once
//                   appended never move, so a reader of the first n bytes
//                   never races with an append after them
//
// Used by PieceTable and FrozenText only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "editor/text/MappingFaultGuard.h"

namespace editor {

class MappedOriginal {
 public:
  // Maps the first `size` bytes of the open file `fd` (size > 0) and takes
  // the descriptor over; null (the descriptor closed) when it cannot.
  static std::shared_ptr<MappedOriginal> map(int fd, std::uint64_t size);
  ~MappedOriginal();
  MappedOriginal(const MappedOriginal&) = delete;
  MappedOriginal& operator=(const MappedOriginal&) = delete;

  std::string_view bytes() const { return {data_, static_cast<std::size_t>(length_)}; }
  // The mapped file's descriptor, open as long as the mapping.
  int fd() const { return fd_; }
  // The file shrank under the mapping and zeros were read in place of the
  // missing bytes.
  bool damaged() const { return guard_.damaged(); }

 private:
  MappedOriginal(const char* data, std::uint64_t length, int fd);

  const char* data_;
  std::uint64_t length_;
  int fd_;
  MappingFaultGuard guard_;
};

class AddedBytes {
 public:
  AddedBytes() = default;
  AddedBytes(AddedBytes&& other) noexcept;
  AddedBytes& operator=(AddedBytes&& other) noexcept;
  AddedBytes(const AddedBytes&) = delete;
  AddedBytes& operator=(const AddedBytes&) = delete;

  std::string_view view() const { return {block_ ? block_->data.get() : "", size_}; }
  std::uint64_t size() const { return size_; }
  // Appends after the current end. A full block moves into a new one twice
  // as large; the old block lives on while a holder keeps it.
  void append(std::string_view bytes);
  // Empty again, with no block.
  void clear();
  // Keeps the bytes of view() readable, whatever is appended later.
  std::shared_ptr<const void> holder() const { return block_; }

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
  };
  std::shared_ptr<Block> block_;
  std::size_t size_ = 0;
};

}  // namespace editor
