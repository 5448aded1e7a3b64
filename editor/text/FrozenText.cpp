/*
 * Reads a frozen text by passing its stored root and buffer views to PieceTable::walk_runs, so a
 * reader needs neither the table nor a lock.
 */
#include "editor/text/FrozenText.h"

#include <algorithm>

namespace editor {

FrozenText::FrozenText() = default;
FrozenText::~FrozenText() = default;
FrozenText::FrozenText(const FrozenText&) = default;
FrozenText& FrozenText::operator=(const FrozenText&) = default;
FrozenText::FrozenText(FrozenText&&) noexcept = default;
FrozenText& FrozenText::operator=(FrozenText&&) noexcept = default;

void FrozenText::walk(std::uint64_t from, std::uint64_t length, RunCallback callback, void* context) const {
  struct Forward {
    RunCallback callback;
    void* context;
  } forward{callback, context};
  // walk_runs reports loose arguments, so this captureless lambda packs them into a Run. `forward`
  // can live on the stack because the walk finishes before this function returns.
  PieceTable::walk_runs(
      root_, original_, added_, from, length,
      [](void* to, BufferKind buffer, std::uint64_t offset, std::string_view bytes) {
        const auto* target = static_cast<const Forward*>(to);
        return target->callback(target->context, Run{buffer, offset, bytes});
      },
      &forward);
}

std::string FrozenText::substr(std::uint64_t from, std::uint64_t length) const {
  std::string out;
  if (from >= size_ || length == 0) return out;
  // The check above keeps the subtraction from wrapping, and clipping avoids oversized
  // reservations: size 10, from 7, length 100 reserves 3.
  out.reserve(std::min(length, size_ - from));
  for_each_chunk(from, length, [&out](std::string_view run) {
    out.append(run);
    return true;
  });
  return out;
}

int FrozenText::original_fd() const { return mapping_ ? mapping_->fd() : -1; }

bool FrozenText::damaged() const { return damaged_at_freeze_ || (mapping_ && mapping_->damaged()); }

}  // namespace editor
