// Per-thread reusable strings for the find-in-files readers.
//
//   thread_local detail::ScratchSlot slot;
//   detail::ScratchString scratch(slot);
//   std::string& text = scratch.get();   // empty or left over; reuse its storage
//
// Search workers read file after file; keeping each thread's buffers between
// files saves an allocation per file, while freeing storage above
// kScratchKeepBytes when released keeps one huge file from pinning memory for
// the rest of the search. A slot that is already held (a reader called from
// inside another reader's callback on the same thread) is not shared: the
// second guard then works on a private string.
#pragma once

#include <cstdint>
#include <string>

namespace editor::detail {

// Storage above this capacity is freed when a guard is released.
inline constexpr std::uint64_t kScratchKeepBytes = 16u * 1024u * 1024u;

// One per thread and use (declare it thread_local). Holds the kept storage.
struct ScratchSlot {
  std::string text;
  bool in_use = false;
};

// Frees `s`'s storage when its capacity is above kScratchKeepBytes.
void release_large(std::string& s);

// Borrows a slot's string for the guard's lifetime. Not copyable or movable.
class ScratchString {
 public:
  explicit ScratchString(ScratchSlot& slot);
  ~ScratchString();
  ScratchString(const ScratchString&) = delete;
  ScratchString& operator=(const ScratchString&) = delete;

  // The borrowed string; its content is whatever the last user left.
  std::string& get() { return *text_; }

 private:
  ScratchSlot* slot_;  // null when the slot was busy and `own_` is used
  std::string own_;
  std::string* text_;
};

}  // namespace editor::detail
