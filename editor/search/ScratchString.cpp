/*
 * Lends each thread strings whose storage outlives a single use. A slot draws a string from the
 * mutex-guarded pool when built and offers it back when destroyed. In between, guards borrow it
 * one at a time through in_use, which needs no lock while the slot stays on one thread.
 */
#include "editor/search/ScratchString.h"

#include <mutex>
#include <vector>

namespace editor::detail {
namespace {

struct Pool {
  std::mutex mutex;
  std::vector<std::string> kept;  // guarded by mutex
  std::uint64_t bytes = 0;        // their capacities, guarded by mutex
};

Pool& pool() {
  static Pool instance;
  return instance;
}

}  // namespace

std::string take_pooled_storage() {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  if (p.kept.empty()) return {};
  std::string s = std::move(p.kept.back());
  p.kept.pop_back();
  // The move hands over the heap buffer, so this subtracts the capacity that pool_storage added.
  p.bytes -= s.capacity();
  return s;
}

void pool_storage(std::string&& s) {
  const std::uint64_t capacity = s.capacity();
  if (capacity <= std::string().capacity()) return;  // nothing allocated
  if (capacity > kScratchKeepBytes) return;
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  // With 60 MiB kept, 8 MiB more is refused and stays with the caller's string; 4 MiB fits.
  if (p.bytes + capacity > kPooledScratchBytes) return;
  p.bytes += capacity;
  p.kept.push_back(std::move(s));
}

ScratchSlot::ScratchSlot() : text(take_pooled_storage()) {}

ScratchSlot::~ScratchSlot() { pool_storage(std::move(text)); }

void release_large(std::string& s) {
  if (s.capacity() > kScratchKeepBytes) std::string().swap(s);
}

ScratchString::ScratchString(ScratchSlot& slot) : slot_(slot.in_use ? nullptr : &slot) {
  if (slot_ != nullptr) {
    slot_->in_use = true;
    text_ = &slot_->text;
  } else {
    text_ = &own_;
  }
}

ScratchString::~ScratchString() {
  release_large(*text_);
  if (slot_ != nullptr) slot_->in_use = false;
}

}  // namespace editor::detail
