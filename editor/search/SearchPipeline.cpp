#include "editor/search/SearchPipeline.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "editor/find/TextQuery.h"
#include "editor/rules/QueryFilter.h"
#include "editor/search/FileSearchOptions.h"
#include "editor/search/ScratchString.h"
#include "editor/search/SearchOneFile.h"

namespace editor::detail {
namespace {

// The producer and the deliverer re-check cancellation at least this often
// while they wait.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);
// With many slots outstanding the calling thread is not woken per finished
// slot (a wake-up per file costs more than the file); it looks again after
// this long and delivers what finished meanwhile in one go.
constexpr auto kBusyPollSlice = std::chrono::milliseconds(1);
// A worker takes up to this many slots at once, and only while more than
// kTakeAheadPerWorker slots per worker wait to be taken.
constexpr std::uint64_t kTakeBatch = 8;
constexpr std::uint64_t kTakeAheadPerWorker = 4;
// Listed entries (or parts) the producer hands over at once; fewer when it
// is about to wait (see flush).
constexpr std::size_t kAddBatch = 16;
// New slots per idle worker woken.
constexpr std::uint64_t kSlotsPerWake = 4;
// Outstanding slots per worker up to which every front completion wakes the
// calling thread at once.
constexpr std::uint64_t kPromptSlotsPerWorker = 2;

}  // namespace

Pipeline::Pipeline(Config config) : config_(std::move(config)) {}

Pipeline::~Pipeline() {
  stop_all();
  for (std::thread& thread : threads_) thread.join();
}

void Pipeline::stop_all() {
  {
    std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  work_cv_.notify_all();
  rich_cv_.notify_all();
}

bool Pipeline::cancelled_now() {
  if (config_.cancelled == nullptr || !*config_.cancelled || !(*config_.cancelled)()) return false;
  stop_all();
  return true;
}

bool Pipeline::entry_done_at(std::size_t index) const {
  if (index >= slots_.size()) return false;
  const std::uint32_t parts = slots_[index].entry.parts;
  for (std::uint32_t i = 0; i < parts; ++i)
    if (!slots_[index + i].done.load(std::memory_order_acquire)) return false;
  return true;
}

bool Pipeline::front_done() const { return entry_done_at(0); }

void Pipeline::wait_for_front() {
  std::unique_lock lock(mutex_);
  if (slots_.empty()) return;
  if (added_ - delivered_ > kPromptSlotsPerWorker * config_.workers) {
    front_end_.store(0);
    if (!front_done()) slot_done_cv_.wait_for(lock, kBusyPollSlice);
    return;
  }
  // Published before `done` is looked at, so that a worker finishing a front
  // slot either is seen here or sees this and notifies under the lock.
  front_end_.store(delivered_ + slots_.front().entry.parts);
  if (!front_done()) slot_done_cv_.wait_for(lock, kWaitSlice);
}

bool Pipeline::add(Entry entry) {
  if (!deliver()) return false;
  const std::uint32_t parts =
      entry.rich ? 1 : split_count(entry.size, entry.limit, config_.part_bytes);
  entry.part = 0;
  entry.parts = parts;
  entry.part_bytes = parts > 1 ? (entry.size + parts - 1) / parts : entry.size;
  // Queued entries count against the bounds as if they were slots already.
  for (;;) {
    const bool full =
        added_ + queued_parts_ + parts - delivered_ > kMaxOutstandingSlots || held_.load() >= kMaxHeldBytes;
    if (!full) break;
    hand_over();
    wait_for_front();
    if (!deliver()) return false;
  }
  queued_parts_ += parts;
  queued_.push_back(std::move(entry));
  if (queued_.size() >= kAddBatch || queued_parts_ >= kAddBatch) hand_over();
  return true;
}

bool Pipeline::flush() {
  if (!deliver()) return false;
  hand_over();
  return true;
}

void Pipeline::hand_over() {
  if (queued_.empty()) return;
  const std::uint64_t slots = queued_parts_;
  std::size_t idle = 0;
  {
    std::lock_guard lock(mutex_);
    for (Entry& entry : queued_) {
      const std::uint32_t parts = entry.parts;
      for (std::uint32_t k = 0; k < parts; ++k) {
        Slot& slot = slots_.emplace_back();
        slot.entry = k + 1 < parts ? entry : std::move(entry);
        slot.entry.part = k;
        slot.sequence = added_ + k;
      }
      added_ += parts;
    }
    idle = idle_;
  }
  queued_.clear();
  queued_parts_ = 0;

  // Workers are started as slots arrive. Of the idle ones, one is woken per
  // few new slots: a woken worker goes on taking slots while there are any,
  // and a wake-up per listed file costs more than many small files.
  std::uint64_t unstarted = slots;
  while (unstarted > 0 && threads_.size() < config_.workers) {
    threads_.emplace_back([this] { work(); });
    --unstarted;
    if (config_.listing->stats != nullptr)
      config_.listing->stats->peak_threads =
          std::max<std::uint32_t>(config_.listing->stats->peak_threads, static_cast<std::uint32_t>(threads_.size()));
  }
  const std::uint64_t wakes = std::min<std::uint64_t>(idle, (unstarted + kSlotsPerWake - 1) / kSlotsPerWake);
  for (std::uint64_t i = 0; i < wakes; ++i) work_cv_.notify_one();
}

bool Pipeline::finish() {
  hand_over();
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  work_cv_.notify_all();
  for (;;) {
    if (!deliver()) return false;
    if (delivered_ == added_) return true;
    wait_for_front();
  }
}

bool Pipeline::deliver() {
  for (;;) {
    if (stop_.load() || cancelled_now()) return false;
    // Deliver every finished entry at the front, then pop them under one lock.
    std::size_t ready = 0;
    while (entry_done_at(ready)) {
      if (ready > 0 && cancelled_now()) return false;
      const std::uint32_t parts = slots_[ready].entry.parts;
      std::optional<FileSearchResult> result = entry_result(ready);
      if (stop_.load() || cancelled_now()) return false;
      if (result) (*config_.on_result)(std::move(*result));
      ready += parts;
      config_.progress->add();
    }
    if (ready == 0) return true;

    const bool was_full = held_.load() >= kMaxHeldBytes;
    {
      std::lock_guard lock(mutex_);
      for (std::size_t i = 0; i < ready; ++i) {
        held_.fetch_sub(slots_.front().held_bytes);
        slots_.pop_front();
      }
      delivered_ += ready;
    }
    if (was_full) work_cv_.notify_all();
  }
}

std::optional<FileSearchResult> Pipeline::entry_result(std::size_t index) {
  Slot& front = slots_[index];
  const std::uint32_t parts = front.entry.parts;
  if (parts == 1) return std::move(front.outcome.result);
  std::vector<PartOutcome*> outcomes;
  bool redo = false, all_ok = true;
  for (std::uint32_t i = 0; i < parts; ++i) {
    PartOutcome& outcome = slots_[index + i].outcome;
    outcomes.push_back(&outcome);
    redo = redo || outcome.redo;
    all_ok = all_ok && outcome.part_ok;
  }
  const Entry& first = front.entry;
  if (redo) return search_whole_again(first);
  if (!outcomes[0]->part_ok) return std::move(outcomes[0]->result);  // part 0 searched the file whole, or could not
  if (!all_ok) return search_whole_again(first);
  const auto path = !first.path.empty() || !first.has_index() ? first.path : config_.listing->open_path(first);
  return merge_parts(outcomes, path, config_.listing->stats);
}

std::optional<FileSearchResult> Pipeline::search_whole_again(const Entry& entry) {
  Entry whole = entry;
  whole.part = 0;
  whole.parts = 1;
  const std::string path =
      !whole.path.empty() || !whole.has_index() ? whole.path : config_.listing->open_path(whole);
  const StopPredicate stop = [this] { return stop_.load() || cancelled_now(); };
  return search_plain(whole, path, *config_.listing, *config_.query, scratch_, stop);
}

void Pipeline::work() {
  // This worker's read buffer, from and back to the pool the thread-local
  // scratch strings use.
  struct Scratch {
    std::string text = take_pooled_storage();
    ~Scratch() { pool_storage(std::move(text)); }
  } read_buffer;
  std::string& scratch = read_buffer.text;
  std::optional<TextQuery> own;
  if (config_.query->options().regex && !config_.pattern.empty()) own.emplace(config_.pattern, config_.query->options());
  const TextQuery& query = own ? *own : *config_.query;
  std::vector<Slot*> batch;
  for (;;) {
    batch.clear();
    {
      std::unique_lock lock(mutex_);
      while (!stop_.load()) {
        const bool front_slot = !slots_.empty() && taken_ < delivered_ + slots_.front().entry.parts;
        const bool room = held_.load() < kMaxHeldBytes;
        if (taken_ < added_ && (room || front_slot)) {
          // With a long queue a worker takes a few consecutive slots at once,
          // so that the workers do not queue up on the lock once per file.
          const std::uint64_t waiting = added_ - taken_;
          const std::uint64_t share = waiting / (kTakeAheadPerWorker * config_.workers);
          const std::uint64_t count = room ? std::clamp<std::uint64_t>(share, 1, kTakeBatch) : 1;
          for (std::uint64_t i = 0; i < count; ++i) {
            batch.push_back(&slots_[static_cast<std::size_t>(taken_ - delivered_)]);
            ++taken_;
          }
          break;
        }
        // A worker leaves only when nothing is left to take: slots held back
        // by the memory bound are taken once delivery frees room.
        if (finished_ && taken_ == added_) return;
        ++idle_;
        work_cv_.wait(lock);
        --idle_;
      }
      if (batch.empty()) return;
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
      Slot* const slot = batch[i];
      if (i > 0 && held_.load() >= kMaxHeldBytes) {
        // The held results reached the bound while this batch ran: the rest
        // of it waits like any slot that is not the front entry's.
        std::unique_lock lock(mutex_);
        work_cv_.wait(lock, [&] {
          return stop_.load() || held_.load() < kMaxHeldBytes ||
                 slot->sequence < delivered_ + slots_.front().entry.parts;
        });
      }
      if (stop_.load()) return;
      // Once done, the slot may be delivered and destroyed at any moment.
      const std::uint64_t sequence = slot->sequence;
      run_slot(*slot, query, scratch);
      // Only the front entry's completion lets the calling thread deliver or
      // add again, so only that wakes it.
      if (sequence < front_end_.load()) {
        { std::lock_guard lock(mutex_); }
        slot_done_cv_.notify_one();
      }
    }
  }
}

void Pipeline::run_slot(Slot& slot, const TextQuery& query, std::string& scratch) {
  const Listing& listing = *config_.listing;
  const Entry& entry = slot.entry;
  const StopPredicate stop = [this] { return stop_.load(); };
  PartOutcome outcome;
  outcome.part_ok = true;

  const bool filtered_out = listing.filter != nullptr && entry.has_index() &&
                            !listing.filter->admits(listing.relative_path(entry));
  if (!filtered_out) {
    const std::string path =
        !entry.path.empty() || !entry.has_index() ? entry.path : listing.open_path(entry);
    if (entry.rich && config_.extractor != nullptr) {
      const RichGate gate{[this, &slot] { return enter_rich(slot.sequence); }, [this] { leave_rich(); }};
      outcome.result = search_rich(entry, path, listing, query, *config_.extractor, scratch,
                                   config_.scratch_cap, stop, gate);
    } else if (entry.parts == 1) {
      outcome.result = search_plain(entry, path, listing, query, scratch, stop);
    } else {
      outcome = search_part(entry, path, listing, query, scratch, stop);
    }
  }

  const std::uint64_t held = outcome.result ? held_bytes(*outcome.result) : 0;
  slot.outcome = std::move(outcome);
  slot.held_bytes = held;
  const std::uint64_t now_held = held_.fetch_add(held) + held;
  std::uint64_t peak = peak_held_.load();
  while (now_held > peak && !peak_held_.compare_exchange_weak(peak, now_held)) {
  }
  slot.done.store(true);
}

std::uint64_t Pipeline::peak_held_bytes() const { return peak_held_.load(); }

bool Pipeline::enter_rich(std::uint64_t sequence) {
  bool entered = false;
  {
    std::unique_lock lock(mutex_);
    rich_waiting_.insert(sequence);
    rich_cv_.wait(lock, [&] {
      return stop_.load() || (rich_running_ < kMaxConcurrentExtractions && *rich_waiting_.begin() == sequence);
    });
    rich_waiting_.erase(sequence);
    entered = !stop_.load();
    if (entered) ++rich_running_;
  }
  rich_cv_.notify_all();
  return entered;
}

void Pipeline::leave_rich() {
  {
    std::lock_guard lock(mutex_);
    --rich_running_;
  }
  rich_cv_.notify_all();
}

}  // namespace editor::detail
