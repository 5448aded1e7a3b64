// The ordered, bounded worker pipeline of one find-in-files call. The
// producer (the calling thread) adds listed entries; a pool of workers,
// started as entries arrive, searches them; the calling thread hands each
// file's result to the result callback strictly in the order the entries were
// added, however the workers finish. Large plain files are split among
// workers and their parts merged as if searched whole.
//
//   detail::Pipeline pipeline(config);
//   for (auto& entry : listing_entries) if (!pipeline.add(std::move(entry))) return;  // stopped
//   pipeline.finish();
//
// Undelivered work is bounded by kMaxOutstandingSlots slots and kMaxHeldBytes
// of held results; at most kMaxConcurrentExtractions rich documents are
// extracted at once, in listing order. add, finish, the result callback,
// `cancelled` and progress run on the calling thread only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor/search/FileSearchResult.h"
#include "editor/search/SearchListing.h"
#include "editor/search/SearchProgress.h"
#include "editor/search/SplitFile.h"
#include "editor/search/TextExtractor.h"

namespace editor {

class TextQuery;

namespace detail {

class Pipeline {
 public:
  struct Config {
    const Listing* listing = nullptr;
    const TextQuery* query = nullptr;
    // The query's source (empty: share `query`): workers compile their own
    // copy of a regular expression, since one shared compiled expression
    // serialises them. Must outlive the pipeline.
    std::string_view pattern;
    std::uint32_t workers = 1;       // at least 1
    std::uint64_t part_bytes = 0;    // split part size; 0 never splits
    std::uint64_t scratch_cap = 0;   // a worker frees its read buffer above this after a rich file
    const TextExtractor* extractor = nullptr;  // usable or null
    const std::function<void(FileSearchResult)>* on_result = nullptr;
    const std::function<bool()>* cancelled = nullptr;  // may point to an empty function
    Progress* progress = nullptr;
  };

  explicit Pipeline(Config config);
  // Stops and joins the workers; undelivered results are dropped.
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Delivers what is ready, waits while the buffer is full (re-checking
  // cancellation at least every 10 ms), then queues the entry (split into
  // parts when it qualifies). Queued entries count against the buffer's
  // bounds and go to the workers a few at a time: once enough are queued,
  // before any wait, at flush and at finish. False once the search stopped.
  bool add(Entry entry);
  // Delivers what is ready and hands the queued entries to the workers now.
  // The producer calls it before it waits for anything, so that no queued
  // entry waits with it. False once the search stopped.
  bool flush();
  // Marks the listing complete and delivers everything. False when stopped.
  bool finish();

  // How many workers were started (at most the configured count).
  std::size_t started_workers() const { return threads_.size(); }
  // The most result bytes that waited for delivery at any time.
  std::uint64_t peak_held_bytes() const;

 private:
  // The entry fields are fixed once added. `outcome` and `held_bytes` are
  // written by the one worker that took the slot, before it sets `done`
  // (release); the calling thread reads them after seeing `done` (acquire).
  struct Slot {
    Entry entry;
    std::uint64_t sequence = 0;
    PartOutcome outcome;
    std::uint64_t held_bytes = 0;
    std::atomic<bool> done{false};
  };

  bool deliver();
  // Calling thread only: moves the queued entries into slots, starting or
  // waking workers for them.
  void hand_over();
  void stop_all();  // caller holds no lock
  // Calling thread only: every slot of the entry starting at slot `index`
  // (counted from the front) is done.
  bool entry_done_at(std::size_t index) const;
  bool front_done() const;
  // Calling thread only: the result of the finished entry at `index`,
  // merging split parts or searching the file again whole.
  std::optional<FileSearchResult> entry_result(std::size_t index);
  // Calling thread only: waits at most kWaitSlice for the front entry.
  void wait_for_front();
  bool cancelled_now();
  void work();
  // Searches the slot and stores what it found, then marks it done.
  void run_slot(Slot& slot, const TextQuery& query, std::string& scratch);
  bool enter_rich(std::uint64_t sequence);
  void leave_rich();
  std::optional<FileSearchResult> search_whole_again(const Entry& entry);

  const Config config_;
  std::string scratch_;  // the delivering thread's, for searches made again whole
  std::vector<std::thread> threads_;

  mutable std::mutex mutex_;
  std::condition_variable work_cv_;
  std::condition_variable slot_done_cv_;
  std::condition_variable rich_cv_;
  // Front = oldest undelivered; elements keep their addresses while the
  // queue grows at the back and shrinks at the front. Only the calling
  // thread changes the queue and added_/delivered_ (under the lock), so it
  // reads them without the lock; workers read them under it.
  std::deque<Slot> slots_;
  std::uint64_t added_ = 0;      // slots ever added
  std::uint64_t taken_ = 0;      // slots handed to workers (under the lock)
  std::uint64_t delivered_ = 0;  // slots popped after delivery
  std::atomic<std::uint64_t> held_{0};  // bytes of results waiting in slots
  std::atomic<std::uint64_t> peak_held_{0};
  // One past the last slot of the front entry the calling thread waits for;
  // a worker finishing a slot below it wakes the calling thread.
  std::atomic<std::uint64_t> front_end_{0};
  bool finished_ = false;
  std::size_t idle_ = 0;  // workers waiting for a slot (under the lock)
  std::uint32_t rich_running_ = 0;
  std::set<std::uint64_t> rich_waiting_;
  std::atomic<bool> stop_{false};  // written under the lock, read anywhere
  // Calling thread only: entries added but not yet handed to the workers,
  // and their slots.
  std::vector<Entry> queued_;
  std::uint64_t queued_parts_ = 0;
};

}  // namespace detail
}  // namespace editor
