/*
 * Builds or completes one root's index in a single pass on the calling thread, with a worker pool
 * for the reading. The existing index is opened first, so that classification can skip files its
 * segments already hold; the files left over become candidates. Workers fill a shared batch, and
 * the calling thread takes it over whenever a flush is wanted, sorts the pairs, writes a segment
 * and then the manifest naming it. Inside the builder an empty optional means "go on" and a set
 * one ends the build with that outcome. Statistics are saved after each intermediate segment and
 * again at the end.
 */
#include "editor/cidx/ContentIndexBuild.h"

#include "editor/cidx/IndexFolder.h"
#include "editor/cidx/IndexWorkers.h"
#include "editor/cidx/OpenIndex.h"
#include "editor/cidx/RadixSort.h"
#include "editor/cidx/SegmentWriter.h"
#include "editor/cidx/TableMatch.h"
#include "editor/search/RichFiles.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace editor::cidx {
namespace {

namespace fs = std::filesystem;
using detail::BuildBatch;
using detail::BuildCandidate;
using detail::BuildListing;
using detail::IndexWorkers;
using detail::PeakMemory;
using detail::WorkerCounters;
using Clock = std::chrono::steady_clock;

// Classification reads the stop flag once per this many files.
constexpr std::uint64_t kClassifyStopPoll = 4096;
// The supervisor wakes at least this often, and reports progress at most this often.
constexpr auto kSuperviseInterval = std::chrono::milliseconds(100);
// One nanosecond short of 100 ms, because report_progress skips while the elapsed time is less
// than or equal to this: a wake after exactly 100 ms still reports.
constexpr auto kProgressInterval = std::chrono::nanoseconds(99'999'999);
// The sort scratch grows in steps of this many elements, with a stop check before each.
constexpr std::size_t kScratchGrowStep = std::size_t{1} << 20;

std::uint64_t minus_floor0(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// A manifest is only read where it cannot lead out of the folder.
bool openable_index(const fs::path& dir) {
  // symlink_status looks at the entry itself, so a manifest that is a link does not count as a
  // regular file. A failed query gives another type too, and the folder is treated as holding no
  // index.
  std::error_code ec;
  return is_real_folder(dir) && fs::symlink_status(dir / kManifestFileName, ec).type() == fs::file_type::regular;
}

// The state of one build, meant for a single run() since the counters are never reset. The
// snapshot and options are held by reference and must outlive it. Workers get pointers to
// listing_, counters_ and batch_, and a view of candidates_, so these must stay in place until the
// pool has stopped.
class Builder {
 public:
  // last_report_ is initialised from start_, which works because start_ is declared before it.
  // Starting there also holds back the first progress report for one interval.
  Builder(const FileTableSnapshot& snapshot, const BuildOptions& options)
      : snapshot_(snapshot), options_(options), start_(Clock::now()), last_report_(start_) {}

  BuildResult run();

 private:
  BuildResult statistics_only();
  std::optional<BuildOutcome> build();
  std::optional<BuildOutcome> open_index();
  void keep_segments(const OpenIndex& index);
  bool classify_all();
  bool classify(const BuildCandidate& candidate, const std::string& rel, FileVerdict verdict);
  std::optional<BuildOutcome> read_candidates();
  std::optional<BuildOutcome> supervise();
  std::optional<BuildOutcome> flush(std::vector<std::uint64_t>& pairs, std::vector<SegmentFile>& files,
                                    std::uint64_t utf16_files, bool final);
  void report_progress();
  std::uint64_t free_bytes() const;
  bool stopped() const { return options_.stop != nullptr && options_.stop->load(); }
  void count_large_text(std::uint64_t size);
  RootStats stats_for(BuildOutcome outcome) const;
  void save(const RootStats& stats) const;

  const FileTableSnapshot& snapshot_;
  const BuildOptions& options_;
  const Clock::time_point start_;
  Clock::time_point last_report_;
  std::optional<BuildListing> listing_;

  RootStats loaded_;  // only binary_learned and utf16_32 carry over
  Manifest manifest_;
  // Wider than the 32-bit segment ids, so the value after the largest id can be held and flush can
  // refuse it instead of wrapping to 0.
  std::uint64_t next_segment_ = 1;

  // Root-relative name -> some reused segment stores its text. Emptied once
  // the files are classified; kept_count_ stays.
  std::unordered_map<std::string, bool> kept_;
  std::uint64_t kept_count_ = 0;  // distinct names in the reused segments
  // Rich files held by reused segments without their text, read again.
  std::unordered_set<std::string> reread_;

  std::uint64_t classify_calls_ = 0;
  std::uint64_t table_files_ = 0;
  std::uint64_t rich_ = 0;
  std::uint64_t large_binary_ = 0;
  std::uint64_t large_binary_bytes_ = 0;
  std::uint64_t binary_known_ = 0;
  std::uint64_t unlisted_unreadable_ = 0;  // files whose names cannot be stored
  std::vector<BuildCandidate> candidates_;  // in listing order; read-only once the workers run
  std::uint64_t candidate_bytes_ = 0;

  WorkerCounters counters_;
  PeakMemory peak_;
  std::unique_ptr<BuildBatch> batch_;
  std::vector<std::uint64_t> scratch_;

  std::uint64_t written_ = 0;
  std::uint64_t replaced_ = 0;  // written files that reused segments held already
  std::uint64_t utf16_written_ = 0;
  std::uint64_t segments_written_ = 0;
  std::uint64_t large_text_ = 0;
  std::uint64_t large_text_bytes_ = 0;
  std::uint64_t large_text_max_ = 0;
};

BuildResult Builder::run() {
  if (!snapshot_.table) return statistics_only();

  BuildOutcome outcome = BuildOutcome::WriteFailed;
  try {
    // An empty optional from build() means that nothing stopped it.
    outcome = build().value_or(BuildOutcome::Finished);
  } catch (...) {
    // Exhausted memory or a thread that could not start; the pool has been
    // stopped and joined on the way out.
    outcome = BuildOutcome::WriteFailed;
  }

  // Statistics are gathered for failed and interrupted builds too, so the next run can carry the
  // learned counts on. Should even this throw, the result falls back to zeroed statistics with the
  // write-failed text.
  BuildResult result;
  result.outcome = outcome;
  try {
    if (options_.peak_memory != nullptr) *options_.peak_memory = peak_.bytes.load();
    result.stats = stats_for(outcome);
    save(result.stats);
  } catch (...) {
    result.outcome = BuildOutcome::WriteFailed;
    result.stats = RootStats{};
    result.stats.outcome = std::string(outcome_text(BuildOutcome::WriteFailed));
  }
  return result;
}

// Used when the snapshot has no table: nothing is classified or read, and only the index on disk
// is counted. The other loaded counters are passed on unchanged, unlike in stats_for, which
// carries over two.
BuildResult Builder::statistics_only() {
  BuildResult result;
  result.outcome = BuildOutcome::Interrupted;
  OpenIndex index = openable_index(options_.index_dir) ? OpenIndex::open(options_.index_dir, options_.binding)
                                                       : OpenIndex{};
  if (index.ok) loaded_ = load_stats(options_.index_dir).value_or(RootStats{});

  // Distinct files: a file of a segment without texts that a segment with
  // texts holds too is counted once.
  std::uint64_t distinct = 0;
  bool with_texts = false;
  bool without_texts = false;
  for (const SegmentView& view : index.views) {
    distinct += view.file_count();
    (view.has_texts() ? with_texts : without_texts) = true;
  }
  // Duplicates are looked for only when both kinds of segment exist, which saves building the name
  // set otherwise. Example: a segment with texts holds a and b, one without holds b and c; the sum
  // is 4, b is taken off once, and 3 remain.
  if (with_texts && without_texts) {
    std::unordered_set<std::string> stored;
    for (const SegmentView& view : index.views) {
      if (!view.has_texts()) continue;
      for (std::uint32_t f = 0; f < view.file_count(); ++f)
        if (auto file = view.file(f)) stored.insert(std::move(file->name));
    }
    for (const SegmentView& view : index.views) {
      if (view.has_texts()) continue;
      for (std::uint32_t f = 0; f < view.file_count(); ++f)
        if (auto file = view.file(f); file && stored.contains(file->name)) --distinct;
    }
  }

  result.stats = loaded_;
  result.stats.outcome = std::string(outcome_text(BuildOutcome::Interrupted));
  result.stats.files_left = 0;
  result.stats.indexed = distinct;
  result.stats.builder = kBuilderGeneration;
  // Without an opened index no statistics file is put into the folder.
  if (index.ok) save(result.stats);
  return result;
}

// The order matters: classification needs the listing and the names collected by open_index. Free
// space is checked only once there is something to read, so an index that is already complete
// finishes even on a full volume.
std::optional<BuildOutcome> Builder::build() {
  listing_.emplace(*snapshot_.table, snapshot_.overlay.get());
  if (auto failed = open_index()) return failed;
  if (!classify_all()) return BuildOutcome::Interrupted;
  // Swapping with a temporary releases the map's memory before the pair buffers are allocated;
  // clear() could keep the buckets.
  std::unordered_map<std::string, bool>().swap(kept_);
  if (candidates_.empty()) return std::nullopt;
  if (free_bytes() < options_.min_free_bytes) return BuildOutcome::DiskSpace;
  return read_candidates();
}

std::optional<BuildOutcome> Builder::open_index() {
  const fs::path& dir = options_.index_dir;
  const IndexBinding& binding = options_.binding;
  {
    // The inner scope destroys the opened index before the folder is cleaned. What is needed later
    // has been copied into manifest_, loaded_ and kept_ by then.
    OpenIndex index = openable_index(dir) ? OpenIndex::open(dir, binding) : OpenIndex{};
    if (!index.ok) {
      // No usable index: start with an empty manifest bound to the current options. loaded_ stays
      // zero, so the cumulative counters start over as well.
      manifest_ = Manifest{binding.key, binding.stamp, binding.part_size, {}};
      if (!reset_index_folder(dir) || !save_manifest(dir, manifest_)) return BuildOutcome::WriteFailed;
    } else {
      loaded_ = load_stats(dir).value_or(RootStats{});
      manifest_ = index.manifest;
      // Segments that could not be opened are dropped from the manifest, which is saved at once.
      // Their files are absent from kept_ unless another segment holds them, so classification can
      // pick them again.
      if (index.missing > 0) {
        manifest_.segments = index.view_ids;
        if (!save_manifest(dir, manifest_)) return BuildOutcome::WriteFailed;
      }
      keep_segments(index);
    }
  }
  // Flush appends growing ids, so the last one is taken as the highest. With segments 2 and 5 the
  // next is 6; gaps are not filled.
  next_segment_ = manifest_.segments.empty() ? 1 : std::uint64_t{manifest_.segments.back()} + 1;
  clean_index_folder(dir, manifest_.segments);
  return std::nullopt;
}

// kept_count_ starts as the sum over all views and loses one for each name met again, which leaves
// distinct names. A name held both with and without text ends up marked as having text, whichever
// view comes first, and its size enters the large-text totals once.
void Builder::keep_segments(const OpenIndex& index) {
  std::uint64_t total = 0;
  for (const SegmentView& view : index.views) {
    kept_count_ += view.file_count();
    total += view.file_count();
  }
  kept_.reserve(static_cast<std::size_t>(total));
  for (const SegmentView& view : index.views) {
    for (std::uint32_t f = 0; f < view.file_count(); ++f) {
      std::optional<SegmentFile> file = view.file(f);
      if (!file) continue;
      const auto [entry, inserted] = kept_.try_emplace(std::move(file->name), view.has_texts());
      if (inserted) {
        count_large_text(file->size);
      } else {
        --kept_count_;
        if (view.has_texts()) entry->second = true;
      }
    }
  }
}

void Builder::count_large_text(std::uint64_t size) {
  // A file of exactly part_size bytes is not large.
  if (size <= options_.binding.part_size) return;
  ++large_text_;
  large_text_bytes_ += size;
  large_text_max_ = std::max(large_text_max_, size);
}

// Walks the table first and the overlay second, and returns false only when stopped. Table folders
// that the overlay lists as removed are passed over, so their files are not counted at all.
bool Builder::classify_all() {
  const FileTable& table = *snapshot_.table;
  const FileTableOverlay* overlay = snapshot_.overlay.get();
  editor::detail::RichFiles rich_files(options_.extractor);
  const auto classify_one = [&](const BuildCandidate& candidate, std::string_view name, const std::string& rel,
                                FileVerdict verdict) {
    BuildCandidate classified = candidate;
    classified.rich = rich_files.is_rich_name(name);
    return classify(classified, rel, verdict);
  };

  static const std::vector<std::uint32_t> kNoneRemoved;
  const std::vector<std::uint32_t>& removed = overlay != nullptr ? overlay->removed() : kNoneRemoved;
  // Moves forward in step with d, which relies on removed() being in ascending order. With 2 and 5
  // removed, folder 2 is skipped and at folder 3 the iterator advances to 5.
  auto hidden = removed.begin();
  std::string rel;
  for (std::size_t d = 0; d < table.dir_count(); ++d) {
    while (hidden != removed.end() && *hidden < d) ++hidden;
    if (hidden != removed.end() && *hidden == d) continue;
    // The files of folder d lie between its own first index and that of folder d + 1, so the array
    // needs one entry beyond the last folder.
    for (std::uint64_t j = table.dir_first_file()[d]; j < table.dir_first_file()[d + 1]; ++j) {
      const auto file = static_cast<std::size_t>(j);
      table_relative_path(table, file, rel);
      BuildCandidate candidate{j, 0, static_cast<std::uint64_t>(table.data().file_size[file]), false, false};
      if (!classify_one(candidate, table.file_name(file), rel, table.verdict(file))) return false;
    }
  }
  if (overlay == nullptr) return true;

  const auto& dirs = overlay->dirs();
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    const std::optional<std::string>& folder = listing_->folder_path(k);
    const std::uint64_t first = overlay->dir_first_file()[k];
    for (std::size_t j = 0; j < dirs[k].files.size(); ++j) {
      const OverlayFile& file = dirs[k].files[j];
      // A name no segment could store is counted as unreadable; the
      // segment writer would refuse the whole batch.
      if (!folder || !is_storable_name(file.name)) {
        ++table_files_;
        ++unlisted_unreadable_;
        continue;
      }
      rel = *folder;
      rel += file.name;
      BuildCandidate candidate{first + j, k, static_cast<std::uint64_t>(file.size), true, false};
      if (!classify_one(candidate, file.name, rel, overlay->verdict(static_cast<std::size_t>(first + j))))
        return false;
    }
  }
  return true;
}

// Sorts one file into counted-only or candidate; false means stop, not "skipped". The rich test
// comes first, so a Binary verdict does not keep a rich document from being read. A plain file is
// skipped if any reused segment holds it, a rich one only if its text is stored there.
bool Builder::classify(const BuildCandidate& candidate, const std::string& rel, FileVerdict verdict) {
  // The flag is first read at call 4096, then at 8192 and so on.
  if (++classify_calls_ % kClassifyStopPoll == 0 && stopped()) return false;
  ++table_files_;
  if (candidate.rich) {
    ++rich_;
    if (candidate.size > options_.max_rich_bytes) return true;
    const auto kept = kept_.find(rel);
    if (kept != kept_.end()) {
      if (kept->second) return true;
      // Remembered so that flush can tell this file replaces one already counted in kept_count_.
      reread_.insert(rel);
    }
  } else if (verdict == FileVerdict::Binary) {
    if (candidate.size > options_.binding.part_size) {
      ++large_binary_;
      large_binary_bytes_ += candidate.size;
    } else {
      ++binary_known_;
    }
    return true;
  } else if (kept_.contains(rel)) {
    return true;
  }
  candidates_.push_back(candidate);
  candidate_bytes_ += candidate.size;
  return true;
}

std::uint64_t Builder::free_bytes() const {
  if (options_.free_space) return options_.free_space();
  std::error_code ec;
  const fs::space_info space = fs::space(options_.index_dir, ec);
  // If the query fails the space counts as unlimited, so an unknown value does not stop the build.
  return ec ? std::numeric_limits<std::uint64_t>::max() : space.available;
}

std::optional<BuildOutcome> Builder::read_candidates() {
  // A file of n bytes gives at most n pairs.
  const std::uint64_t capacity = std::min(options_.pair_memory_bytes / kBytesPerPair, candidate_bytes_);
  batch_ = std::make_unique<BuildBatch>(capacity, options_.segment_text_bytes, peak_);
  batch_->pairs.reserve(static_cast<std::size_t>(capacity));
  peak_.raise(capacity * sizeof(std::uint64_t));

  detail::WorkerSetup setup;
  setup.listing = &*listing_;
  setup.candidates = candidates_;
  setup.part_size = options_.binding.part_size;
  setup.max_rich_bytes = options_.max_rich_bytes;
  // An extractor that is not usable is passed on as null, the same as having none.
  setup.extractor = options_.extractor != nullptr && options_.extractor->usable() ? options_.extractor : nullptr;
  setup.stop = options_.stop;
  setup.before_recheck = &options_.before_recheck;
  setup.counters = &counters_;
  setup.batch = batch_.get();

  IndexWorkers pool(setup);
  pool.start(build_worker_count(options_.threads, std::thread::hardware_concurrency(), candidates_.size()));
  std::optional<BuildOutcome> outcome = supervise();
  // The pool must be stopped before the batch is touched again: the code below moves its contents
  // out without taking the mutex.
  pool.stop();
  if (outcome) return outcome;

  if (stopped()) return BuildOutcome::Interrupted;
  // The workers have ended without a stop request, yet some candidates were never finished.
  // Reporting this as finished would hide the gap.
  if (counters_.done.load() < candidates_.size()) return BuildOutcome::WriteFailed;
  std::vector<std::uint64_t> pairs = std::move(batch_->pairs);
  std::vector<SegmentFile> files = std::move(batch_->files);
  return flush(pairs, files, batch_->utf16_files, true);
}

// Runs on the building thread while the workers read, and returns empty once no worker is running
// and no flush is wanted. The mutex is held except during the flush itself and the progress
// callback.
std::optional<BuildOutcome> Builder::supervise() {
  BuildBatch& batch = *batch_;
  std::unique_lock lock(batch.mutex);
  for (;;) {
    // No wait if there is work already or no worker is left to send a wake-up. The timeout keeps
    // the stop flag and the progress going when nobody signals.
    if (!batch.flush_wanted && batch.running > 0) batch.wake.wait_for(lock, kSuperviseInterval);
    if (stopped()) return BuildOutcome::Interrupted;
    if (batch.flush_wanted) {
      std::vector<std::uint64_t> pairs = std::move(batch.pairs);
      std::vector<SegmentFile> files = std::move(batch.files);
      const std::uint64_t utf16_files = batch.utf16_files;
      batch.pairs = {};
      batch.files = {};
      batch.utf16_files = 0;
      batch.text_bytes = 0;
      batch.flush_wanted = false;
      // Stays set until the buffer is handed back below, because that assignment overwrites
      // whatever batch.pairs holds at that moment.
      batch.flushing = true;
      lock.unlock();
      std::optional<BuildOutcome> flushed = flush(pairs, files, utf16_files, false);
      lock.lock();
      // On success flush has emptied the vector but kept its storage, so the next batch needs no
      // new allocation. Waiting workers are notified before a failure is returned.
      batch.pairs = std::move(pairs);
      batch.flushing = false;
      batch.wake.notify_all();
      if (flushed) return flushed;
      if (options_.max_segments != 0 && segments_written_ >= options_.max_segments)
        return BuildOutcome::Interrupted;
      continue;
    }
    // Tested after flush_wanted, so a batch handed over by the last worker to end is still
    // written.
    if (batch.running == 0) return std::nullopt;
    lock.unlock();
    report_progress();
    lock.lock();
  }
}

void Builder::report_progress() {
  if (!options_.progress) return;
  const Clock::time_point now = Clock::now();
  if (now - last_report_ <= kProgressInterval) return;
  last_report_ = now;
  options_.progress(BuildProgress{counters_.done.load(std::memory_order_acquire), candidates_.size(),
                                  counters_.bytes_done.load(std::memory_order_acquire), candidate_bytes_});
}

// Turns one batch into a segment, and clears pairs and files only on success. The counts change
// after the manifest is saved, so a failed flush leaves them as they were. A batch without files
// writes no segment.
std::optional<BuildOutcome> Builder::flush(std::vector<std::uint64_t>& pairs, std::vector<SegmentFile>& files,
                                           std::uint64_t utf16_files, bool final) {
  if (files.empty()) return std::nullopt;
  const std::uint64_t free = free_bytes();
  // The first test keeps the unsigned subtraction from wrapping. The second asks for two bytes per
  // pair above the minimum: 50,000,000 pairs with a minimum of 5,000,000,000 need 5,100,000,000
  // free.
  if (free < options_.min_free_bytes || free - options_.min_free_bytes < 2 * pairs.size())
    return BuildOutcome::DiskSpace;

  // The sort may swap the two arrays, and between batches both are used again, so the scratch must
  // match the full capacity of pairs. The last batch needs just its actual size.
  const std::size_t scratch_needed = final ? pairs.size() : pairs.capacity();
  if (scratch_.capacity() < scratch_needed) {
    // Frees the old scratch before reserving the new one, so the two are never held together.
    std::vector<std::uint64_t>().swap(scratch_);
    scratch_.reserve(scratch_needed);
    peak_.scratch_capacity.store(scratch_.capacity());
    peak_.raise_pairs(pairs.capacity());
  }
  // Growing fills memory and can take a while, hence the steps. For 2,500,000 pairs the sizes are
  // 1,048,576, then 2,097,152, then 2,500,000; the capacity is reserved already, so nothing is
  // moved.
  while (scratch_.size() < pairs.size()) {
    if (stopped()) return BuildOutcome::Interrupted;
    scratch_.resize(std::min(pairs.size(), scratch_.size() + kScratchGrowStep));
  }
  const bool sorted = radix_sort_pairs(pairs, scratch_, options_.stop);
  // The sort may have swapped the two arrays.
  peak_.scratch_capacity.store(scratch_.capacity());
  peak_.raise_pairs(pairs.capacity());
  if (!sorted) return BuildOutcome::Interrupted;

  if (next_segment_ > std::numeric_limits<std::uint32_t>::max()) return BuildOutcome::WriteFailed;
  const auto id = static_cast<std::uint32_t>(next_segment_);
  const fs::path path = segment_path(options_.index_dir, id);
  if (!write_segment(path, pairs, files, options_.stop, nullptr))
    return stopped() ? BuildOutcome::Interrupted : BuildOutcome::WriteFailed;
  // The segment file is complete before the manifest names it, so an end between the two leaves an
  // unlisted file, not an entry without its file. If the manifest cannot be saved, both the entry
  // and the file are taken back.
  manifest_.segments.push_back(id);
  if (!save_manifest(options_.index_dir, manifest_)) {
    manifest_.segments.pop_back();
    std::error_code ec;
    fs::remove(path, ec);
    return BuildOutcome::WriteFailed;
  }

  ++next_segment_;
  ++segments_written_;
  utf16_written_ += utf16_files;
  written_ += files.size();
  for (const SegmentFile& file : files) {
    // A reread file was counted when its old segment was kept. It goes into replaced_, which
    // stats_for subtracts, and stays out of the large-text totals.
    if (reread_.contains(file.name))
      ++replaced_;
    else
      count_large_text(file.size);
  }
  pairs.clear();
  files.clear();

  if (!final) {
    // One file brought more pairs than a batch holds: back to the budget.
    const std::uint64_t capacity = batch_->pair_capacity;
    if (capacity < pairs.capacity() || capacity < scratch_.capacity()) {
      // Both oversized arrays are released before either is reserved again, which avoids a new
      // memory peak.
      std::vector<std::uint64_t>().swap(pairs);
      std::vector<std::uint64_t>().swap(scratch_);
      pairs.reserve(static_cast<std::size_t>(capacity));
      scratch_.reserve(static_cast<std::size_t>(capacity));
      peak_.scratch_capacity.store(scratch_.capacity());
    }
    // Saved as interrupted because that is what it would be if the process ended now; run() writes
    // the real outcome over it later.
    save(stats_for(BuildOutcome::Interrupted));
  }
  return std::nullopt;
}

// Combines the building thread's counts with the workers' atomics. It is also called between
// batches while workers may be running, so such a save is a snapshot.
RootStats Builder::stats_for(BuildOutcome outcome) const {
  RootStats stats;
  stats.outcome = std::string(outcome_text(outcome));
  const std::uint64_t not_indexed = counters_.not_indexed.load();
  // Floored at zero, since an unsigned difference would wrap to a huge number.
  stats.files_left = minus_floor0(candidates_.size(), written_ + not_indexed);
  stats.table_files = table_files_;
  stats.rich = rich_;
  stats.large_binary = large_binary_ + counters_.large_binary.load();
  stats.large_binary_bytes = large_binary_bytes_ + counters_.large_binary_bytes.load();
  stats.large_unreadable = counters_.large_unreadable.load();
  stats.binary_known = binary_known_;
  // Learned binaries and UTF-16/32 files add up over the builds of one index, whereas the table
  // counts are taken afresh in each run.
  stats.binary_learned = loaded_.binary_learned + counters_.binary_learned.load();
  stats.unreadable = unlisted_unreadable_ + counters_.unreadable.load();
  // With 100 names kept and 30 files written, 5 of them rereads of kept ones, 125 files are
  // indexed.
  stats.indexed = kept_count_ + written_ - replaced_;
  stats.utf16_32 = loaded_.utf16_32 + utf16_written_;
  stats.large_text = large_text_;
  stats.large_text_bytes = large_text_bytes_;
  stats.large_text_max = large_text_max_;
  stats.builder = kBuilderGeneration;
  return stats;
}

void Builder::save(const RootStats& stats) const {
  // An unwritable statistics file is no reason to fail the build.
  save_folder_stats(options_.index_dir, stats);
}

}  // namespace

std::string_view outcome_text(BuildOutcome outcome) {
  switch (outcome) {
    case BuildOutcome::Finished:
      return "finished";
    case BuildOutcome::Interrupted:
      return "interrupted";
    case BuildOutcome::DiskSpace:
      return "stopped: disk space";
    case BuildOutcome::WriteFailed:
      // Leaves the switch for the final return, which also covers a value outside the enumeration.
      break;
  }
  return "stopped: write failed";
}

std::uint32_t build_worker_count(std::uint32_t threads, std::uint32_t processors, std::uint64_t candidates) {
  std::uint64_t count = threads;
  // Automatic choice: 0 to 3 processors give 1 worker, 4 give 2, 8 give 4. The candidate limit
  // below applies to an explicit count as well, so 8 threads for 3 files become 3.
  if (count == 0) count = processors <= 3 ? 1 : processors / 2;
  return static_cast<std::uint32_t>(std::min(count, candidates));
}

BuildResult build_content_index(const FileTableSnapshot& snapshot, const BuildOptions& options) {
  return Builder(snapshot, options).run();
}

}  // namespace editor::cidx
