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
//
// Search workers live for one search, and fresh memory costs a page fault
// per page on first touch; so a slot takes kept storage from a process-wide
// pool when it is made and gives its storage back when its thread ends, and
// the next search's workers start with memory that is in place already.
#pragma once

#include <cstdint>
#include <string>

namespace editor::detail {

// Storage above this capacity is freed when a guard is released.
inline constexpr std::uint64_t kScratchKeepBytes = 16u * 1024u * 1024u;
// The pool keeps storage of at most this many bytes in all.
inline constexpr std::uint64_t kPooledScratchBytes = 64u * 1024u * 1024u;

// Storage kept between threads. Both calls are thread-safe.
// A string with kept storage (content unspecified), or an empty one.
std::string take_pooled_storage();
// Keeps `s`'s storage when it is at most kScratchKeepBytes and the pool
// stays within kPooledScratchBytes; frees it otherwise.
void pool_storage(std::string&& s);

// One per thread and use (declare it thread_local). Holds the kept storage,
// taken from the pool and given back to it.
struct ScratchSlot {
  ScratchSlot();
  ~ScratchSlot();
  ScratchSlot(const ScratchSlot&) = delete;
  ScratchSlot& operator=(const ScratchSlot&) = delete;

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
