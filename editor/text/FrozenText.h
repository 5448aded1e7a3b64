// One moment of a piece table's text that another thread may read: the
// snapshot's tree together with shared holds on both buffers, so it stays
// whole while the table goes on editing, releases its mapping to owned
// memory, loads another file or is destroyed. Making one costs a few
// reference counts; nothing is copied.
//
//   const editor::FrozenText text = table.freeze();   // owning thread
//   worker([text] { text.for_each_chunk(0, text.size(), write); });
//
// A save streams it off the GUI thread; `for_each_run` tells where each run
// lies, so that unchanged runs of a mapped file can be copied by the kernel
// from `original_fd()`. Const use from any number of threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "editor/text/PieceTable.h"

namespace editor {

class MappedOriginal;

class FrozenText {
 public:
  // Where one run of the text lies: its buffer, its offset there, its bytes.
  struct Run {
    BufferKind buffer = BufferKind::Original;
    std::uint64_t offset = 0;
    std::string_view bytes;
  };

  // An empty text.
  FrozenText();
  ~FrozenText();
  FrozenText(const FrozenText&);
  FrozenText& operator=(const FrozenText&);
  FrozenText(FrozenText&&) noexcept;
  FrozenText& operator=(FrozenText&&) noexcept;

  std::uint64_t size() const { return size_; }

  // As PieceTable::for_each_chunk: `fn(std::string_view run)` for each run
  // of [from, from + length) (clipped) in order until it returns false.
  template <typename Fn>
  void for_each_chunk(std::uint64_t from, std::uint64_t length, Fn&& fn) const {
    for_each_run(from, length, [&fn](const Run& run) { return fn(run.bytes); });
  }
  // The same with where each run lies.
  template <typename Fn>
  void for_each_run(std::uint64_t from, std::uint64_t length, Fn&& fn) const {
    auto thunk = [](void* context, const Run& run) -> bool {
      return (*static_cast<std::remove_reference_t<Fn>*>(context))(run);
    };
    walk(from, length, thunk, &fn);
  }
  // Bytes of [from, from + length) clipped to the text.
  std::string substr(std::uint64_t from, std::uint64_t length) const;

  // The descriptor of the mapped file the original runs come from, open
  // while this text exists; -1 when the original is held in memory.
  int original_fd() const;
  // The mapped file shrank, before or after the freeze, so that zeros were
  // read for some of its bytes.
  bool damaged() const;

 private:
  friend class PieceTable;
  using RunCallback = bool (*)(void* context, const Run& run);
  void walk(std::uint64_t from, std::uint64_t length, RunCallback callback, void* context) const;

  PieceTable::NodePtr root_;
  std::uint64_t size_ = 0;
  std::string_view original_;
  std::string_view added_;
  std::shared_ptr<const std::string> owned_original_;  // when the original is held in memory
  std::shared_ptr<const MappedOriginal> mapping_;      // when it is mapped
  std::shared_ptr<const void> added_holder_;
  bool damaged_at_freeze_ = false;
};

}  // namespace editor
