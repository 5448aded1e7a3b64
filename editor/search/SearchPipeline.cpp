#include "editor/search/SearchPipeline.h"

#include <chrono>
#include <utility>

#include "editor/find/TextQuery.h"
#include "editor/rules/QueryFilter.h"
#include "editor/search/FileSearchOptions.h"
#include "editor/search/SearchOneFile.h"

namespace editor::detail {
namespace {

// The producer and the deliverer re-check cancellation at least this often
// while they wait.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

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

bool Pipeline::front_done_locked() const {
  if (slots_.empty()) return false;
  const std::uint32_t parts = slots_.front().entry.parts;
  for (std::uint32_t i = 0; i < parts; ++i)
    if (!slots_[i].done) return false;
  return true;
}

bool Pipeline::add(Entry entry) {
  const std::uint32_t parts =
      entry.rich ? 1 : split_count(entry.size, entry.limit, config_.part_bytes);
  entry.part = 0;
  entry.parts = parts;
  entry.part_bytes = parts > 1 ? (entry.size + parts - 1) / parts : entry.size;

  for (;;) {
    if (!deliver()) return false;
    std::unique_lock lock(mutex_);
    const bool full = added_ + parts - delivered_ > kMaxOutstandingSlots || held_ >= kMaxHeldBytes;
    if (!full) {
      for (std::uint32_t k = 0; k < parts; ++k) {
        Slot& slot = slots_.emplace_back();
        slot.entry = k + 1 < parts ? entry : std::move(entry);
        slot.entry.part = k;
        slot.sequence = added_ + k;
      }
      added_ += parts;
      break;
    }
    if (!front_done_locked()) slot_done_cv_.wait_for(lock, kWaitSlice);
  }

  for (std::uint32_t k = 0; k < parts; ++k) {
    if (threads_.size() < config_.workers) {
      threads_.emplace_back([this] { work(); });
      if (config_.listing->stats != nullptr)
        config_.listing->stats->peak_threads =
            std::max<std::uint32_t>(config_.listing->stats->peak_threads, static_cast<std::uint32_t>(threads_.size()));
    } else {
      work_cv_.notify_one();
    }
  }
  return true;
}

bool Pipeline::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  work_cv_.notify_all();
  for (;;) {
    if (!deliver()) return false;
    std::unique_lock lock(mutex_);
    if (delivered_ == added_) return true;
    if (!front_done_locked()) slot_done_cv_.wait_for(lock, kWaitSlice);
  }
}

bool Pipeline::deliver() {
  for (;;) {
    if (stop_.load()) return false;
    if (cancelled_now()) return false;
    std::uint32_t parts = 0;
    {
      std::lock_guard lock(mutex_);
      if (!front_done_locked()) return true;
      parts = slots_.front().entry.parts;
    }
    // The front entry's slots are finished: only this thread touches them now.
    std::optional<FileSearchResult> result;
    if (parts == 1) {
      result = std::move(slots_.front().outcome.result);
    } else {
      std::vector<PartOutcome*> outcomes;
      bool redo = false, all_ok = true;
      for (std::uint32_t i = 0; i < parts; ++i) {
        outcomes.push_back(&slots_[i].outcome);
        redo = redo || slots_[i].outcome.redo;
        all_ok = all_ok && slots_[i].outcome.part_ok;
      }
      const Entry& first = slots_.front().entry;
      if (redo) {
        result = search_whole_again(first);
      } else if (!outcomes[0]->part_ok) {
        result = std::move(outcomes[0]->result);  // part 0 searched the file whole, or could not
      } else if (all_ok) {
        const auto path = !first.path.empty() || !first.has_index() ? first.path : config_.listing->open_path(first);
        result = merge_parts(outcomes, path, config_.listing->stats);
      } else {
        result = search_whole_again(first);
      }
    }

    if (stop_.load() || cancelled_now()) return false;
    if (result) (*config_.on_result)(std::move(*result));

    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      wake = held_ >= kMaxHeldBytes;
      for (std::uint32_t i = 0; i < parts; ++i) {
        held_ -= slots_.front().held_bytes;
        slots_.pop_front();
      }
      delivered_ += parts;
    }
    if (wake) work_cv_.notify_all();
    config_.progress->add();
  }
}

std::optional<FileSearchResult> Pipeline::search_whole_again(const Entry& entry) {
  Entry whole = entry;
  whole.part = 0;
  whole.parts = 1;
  const std::filesystem::path path =
      !whole.path.empty() || !whole.has_index() ? whole.path : config_.listing->open_path(whole);
  const StopPredicate stop = [this] { return stop_.load() || cancelled_now(); };
  return search_plain(whole, path, *config_.listing, *config_.query, scratch_, stop);
}

void Pipeline::work() {
  std::string scratch;  // this worker's read buffer
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(mutex_);
      while (!stop_.load()) {
        const bool front_slot = !slots_.empty() && taken_ < delivered_ + slots_.front().entry.parts;
        if (taken_ < added_ && (held_ < kMaxHeldBytes || front_slot)) {
          slot = &slots_[static_cast<std::size_t>(taken_ - delivered_)];
          ++taken_;
          break;
        }
        // A worker leaves only when nothing is left to take: slots held back
        // by the memory bound are taken once delivery frees room.
        if (finished_ && taken_ == added_) return;
        work_cv_.wait(lock);
      }
      if (slot == nullptr) return;
    }
    run_slot(*slot, scratch);
    slot_done_cv_.notify_one();
  }
}

void Pipeline::run_slot(Slot& slot, std::string& scratch) {
  const Listing& listing = *config_.listing;
  const Entry& entry = slot.entry;
  const StopPredicate stop = [this] { return stop_.load(); };
  PartOutcome outcome;
  outcome.part_ok = true;

  const bool filtered_out = listing.filter != nullptr && entry.has_index() &&
                            !listing.filter->admits(listing.relative_path(entry));
  if (!filtered_out) {
    const std::filesystem::path path =
        !entry.path.empty() || !entry.has_index() ? entry.path : listing.open_path(entry);
    if (entry.rich && config_.extractor != nullptr) {
      const RichGate gate{[this, &slot] { return enter_rich(slot.sequence); }, [this] { leave_rich(); }};
      outcome.result = search_rich(entry, path, listing, *config_.query, *config_.extractor, scratch,
                                   config_.scratch_cap, stop, gate);
    } else if (entry.parts == 1) {
      outcome.result = search_plain(entry, path, listing, *config_.query, scratch, stop);
    } else {
      outcome = search_part(entry, path, listing, *config_.query, scratch, stop);
    }
  }

  const std::uint64_t held = outcome.result ? held_bytes(*outcome.result) : 0;
  std::lock_guard lock(mutex_);
  slot.outcome = std::move(outcome);
  slot.held_bytes = held;
  slot.done = true;
  held_ += held;
  peak_held_ = std::max(peak_held_, held_);
}

std::uint64_t Pipeline::peak_held_bytes() const {
  std::lock_guard lock(mutex_);
  return peak_held_;
}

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
