/*
 * Runs one text search over a root walk, a stored file table with an optional overlay, or a plain
 * list of paths. Each public call builds a call object on its stack, rejects an invalid query, and
 * then acts as the producer: it screens files on the calling thread and adds the remaining ones to
 * a worker pipeline. The listing has to be filled before the pipeline starts, as the workers read
 * it. Cancellation is polled per file, and an early return tears the pipeline down with the call
 * object.
 */
#include "editor/search/FileSearch.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "editor/files/FileTable.h"
#include "editor/files/WorkerThreads.h"
#include "editor/files/FileTableOverlay.h"
#include "editor/find/TextQuery.h"
#include "editor/rules/QueryFilter.h"
#include "editor/rules/RootRules.h"
#include "editor/search/RegexPrefilter.h"
#include "editor/search/RichFiles.h"
#include "editor/search/RootWalk.h"
#include "editor/search/SearchListing.h"
#include "editor/search/SearchPipeline.h"
#include "editor/search/SearchProgress.h"
#include "editor/search/TextParts.h"

namespace editor {
namespace {

using detail::Entry;

// Listing workers of a root walk, besides the calling thread. Listing a
// file (its name, kind and size) costs about a sixth of searching it, so
// half the scan's walkers keep ahead of the search workers without taking
// many of their processors.
unsigned walk_threads() { return std::max(1u, default_worker_threads() / 2); }

// Everything one call owns: the query, the rich-or-plain cache, the listing,
// the progress count and the pipeline. Lives on the calling thread's stack.
class SearchCall {
 public:
  // Options and callbacks are held by reference and the pattern as a view, so the caller's
  // arguments must outlive this object. They do, since each search finishes within the call that
  // received them.
  SearchCall(std::string_view pattern, const FileSearchOptions& options, const FileResultCallback& on_result,
             const CancelCallback& cancelled, const TextExtractor* extractor)
      : options_(options),
        on_result_(on_result),
        cancelled_(cancelled),
        pattern_(pattern),
        query_(pattern, options.search),
        prefilter_(pattern, options.search),
        rich_(extractor),
        progress_(options.on_progress) {
    listing_.stats = options.stats;
    // Left unset when the prefilter has nothing to offer for this pattern.
    if (prefilter_.active()) listing_.prefilter = &prefilter_;
  }

  bool valid() const { return query_.is_valid(); }
  const FileSearchOptions& options() const { return options_; }
  detail::Listing& listing() { return listing_; }
  detail::RichFiles& rich() { return rich_; }

  // Starts the pipeline; the listing must be complete by now.
  void start() {
    // Files are split into parts only when the query reports a nonzero match length, its matches
    // hold no newline, and the caller has not disabled splitting with a part size of 0. Otherwise
    // part_bytes is 0.
    const bool splits = query_.match_bytes() > 0 && query_.max_newlines() == 0 && options_.split_part_bytes != 0;
    detail::Pipeline::Config config;
    config.listing = &listing_;
    config.query = &query_;
    config.pattern = pattern_;
    // Zero asks for the default; other values are limited to 1 through kMaxSearchThreads.
    config.workers = options_.threads == 0 ? default_search_threads()
                                           : std::clamp<std::uint32_t>(options_.threads, 1, kMaxSearchThreads);
    config.part_bytes = splits ? std::max(options_.split_part_bytes, kMinSplitPartBytes) : 0;
    config.scratch_cap = 2 * options_.whole_file_bytes;
    config.extractor = rich_.extractor();
    config.on_result = &on_result_;
    config.cancelled = &cancelled_;
    config.progress = &progress_;
    // The config carries addresses of this object's members, so the object must stay in place for
    // as long as the pipeline exists.
    pipeline_.emplace(config);
  }

  bool cancelled() const { return cancelled_ && cancelled_(); }
  // Counts a file handled without being searched.
  void skip() { progress_.add(); }

  // The size limit depends on the kind of file: rich files get rich_max_bytes, plain ones
  // whole_file_bytes. An index of -1 marks a file that has no table or overlay row.
  Entry entry(std::string path, std::uint64_t size, bool rich, std::int64_t index, bool measure) const {
    Entry entry;
    entry.path = std::move(path);
    entry.size = size;
    entry.limit = rich ? options_.rich_max_bytes : options_.whole_file_bytes;
    entry.rich = rich;
    entry.index = index;
    entry.measure_size = measure;
    return entry;
  }

  bool add(Entry entry) { return pipeline_->add(std::move(entry)); }
  // Hands what was added to the workers before the producer waits.
  void flush() { pipeline_->flush(); }

  FileSearchStatus finish() {
    // The final progress report is made only after the pipeline has finished in full; a stopped
    // search does not send it.
    if (!pipeline_->finish()) return FileSearchStatus::Stopped;
    progress_.report_final();
    return FileSearchStatus::Done;
  }

 private:
  const FileSearchOptions& options_;
  const FileResultCallback& on_result_;
  const CancelCallback& cancelled_;
  std::string_view pattern_;
  TextQuery query_;
  detail::RegexPrefilter prefilter_;
  detail::RichFiles rich_;
  detail::Progress progress_;
  detail::Listing listing_;
  std::optional<detail::Pipeline> pipeline_;  // last: destroyed (workers joined) first
};

// Lists the tree and searches it at the same time. The walk gets a flush callback so that entries
// already added reach the workers while it waits for more listings.
FileSearchStatus walk_root(SearchCall& call, const std::filesystem::path& root, const RootRules& rules) {
  detail::RootWalk walk(root, rules, call.options().filter.get(), walk_threads(), [&call] { call.flush(); });
  // Checked before the pipeline starts, so an unreadable root costs no search workers.
  if (walk.start() == detail::RootWalk::Start::Unreadable) return FileSearchStatus::RootUnreadable;
  call.start();
  while (detail::RootWalk::Item* item = walk.next()) {
    if (call.cancelled()) return FileSearchStatus::Stopped;
    // A passed item leaves the progress count alone, whereas a handled one is counted although it
    // is not searched.
    if (item->kind == detail::RootWalk::Kind::Pass) continue;
    if (item->kind == detail::RootWalk::Kind::Handled) {
      call.skip();
      continue;
    }
    const bool rich = call.rich().is_rich_name(item->name());
    // A file of unknown size, or a rich file above its limit, is counted and skipped. A large
    // plain file still goes to the workers.
    if (!item->size_known || (rich && item->size > call.options().rich_max_bytes)) {
      call.skip();
      continue;
    }
    // The walk already measured the size, so the entry does not ask for it again. The path is
    // moved out here, which is why the name had to be checked earlier.
    if (!call.add(call.entry(std::move(item->path), item->size, rich, -1, false))) return FileSearchStatus::Stopped;
  }
  return call.finish();
}

// Goes through the table rows first and the overlay's files second. Rows in folders that the
// overlay lists as removed are left out.
FileSearchStatus search_table(SearchCall& call, const FileTable& table, const FileTableOverlay* overlay) {
  std::error_code ec;
  // With an error code the test does not throw; a failure simply yields false and ends up as
  // RootUnreadable.
  if (!std::filesystem::is_directory(table.root(), ec)) return FileSearchStatus::RootUnreadable;
  const FileSearchOptions& options = call.options();
  detail::Listing& listing = call.listing();
  listing.table = &table;
  listing.overlay = overlay;
  listing.filter = options.filter.get();
  listing.stored_text = options.stored_text ? &options.stored_text : nullptr;
  // Only a filter needs these root-relative folder paths. They are pushed in the order of
  // overlay->dirs(), so an entry's overlay_dir indexes both lists.
  if (overlay != nullptr && listing.filter != nullptr)
    for (const OverlayDir& dir : overlay->dirs())
      listing.overlay_dirs.push_back(detail::root_relative(table.root(), dir.path, ""));
  call.start();

  const CandidateBits* candidates = options.candidates.get();
  const std::vector<std::uint32_t> no_removed;
  const std::vector<std::uint32_t>& removed = overlay != nullptr ? overlay->removed() : no_removed;
  std::size_t removed_at = 0;  // both ascend, so one forward cursor suffices
  const FileTableData& data = table.data();

  for (std::size_t i = 0; i < table.file_count(); ++i) {
    if (call.cancelled()) return FileSearchStatus::Stopped;
    // The bits may cover fewer rows than the table has. With 100 bits, row 100 is searched without
    // being asked about, so files the bits know nothing about are not lost.
    if (candidates != nullptr && i < candidates->size() && !(*candidates)[i]) continue;
    if (overlay != nullptr) {
      // With removed folders 2 and 5, a row in folder 3 moves the cursor on to 5 and is kept, and
      // a row in folder 5 is dropped. The cursor never goes back, so this relies on rows being
      // grouped by ascending folder.
      const std::uint32_t dir = data.file_dir[i];
      while (removed_at < removed.size() && removed[removed_at] < dir) ++removed_at;
      if (removed_at < removed.size() && removed[removed_at] == dir) continue;
    }
    const bool rich = call.rich().is_rich_name(table.file_name(i));
    // Negative sizes become 0 before the cast; -1 would otherwise turn into a huge unsigned number
    // and exceed the rich limit.
    const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(0, data.file_size[i]));
    // Rich files are judged by size alone, because a binary verdict on their raw bytes says
    // nothing about the text an extractor can get from them.
    if (rich ? size > options.rich_max_bytes : table.verdict(i) == FileVerdict::Binary) {
      call.skip();
      continue;
    }
    // Just the rich entry carries its path from here; a plain one is identified by its row index,
    // which avoids building a string per row.
    Entry entry = call.entry(rich ? std::string(table.file_path(i).native()) : std::string(), size, rich,
                             static_cast<std::int64_t>(i), true);
    if (!call.add(std::move(entry))) return FileSearchStatus::Stopped;
  }

  if (overlay != nullptr) {
    const auto& dirs = overlay->dirs();
    for (std::size_t d = 0; d < dirs.size(); ++d) {
      for (std::size_t j = 0; j < dirs[d].files.size(); ++j) {
        if (call.cancelled()) return FileSearchStatus::Stopped;
        const OverlayFile& file = dirs[d].files[j];
        // Verdicts are stored in one flat sequence over all overlay folders. If folder 1 starts at
        // 3, its file with j = 2 has flat index 5. The candidate bits are not consulted here,
        // since they are indexed by table row.
        const std::size_t flat = static_cast<std::size_t>(overlay->dir_first_file()[d]) + j;
        const bool rich = call.rich().is_rich_name(file.name);
        const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(0, file.size));
        if (rich ? size > options.rich_max_bytes : overlay->verdict(flat) == FileVerdict::Binary) {
          call.skip();
          continue;
        }
        Entry entry = call.entry({}, size, rich, static_cast<std::int64_t>(flat), true);
        entry.in_overlay = true;
        entry.overlay_dir = d;
        // Must come after the overlay fields are set, because the path is looked up from the entry
        // itself.
        if (rich) entry.path = listing.open_path(entry);
        if (!call.add(std::move(entry))) return FileSearchStatus::Stopped;
      }
    }
  }
  return call.finish();
}

}  // namespace

std::uint32_t default_search_threads() {
  const std::uint64_t n = std::thread::hardware_concurrency();
  // The reported count may be 0, and both 0 and 1 give a single thread. From 2 upwards four fifths
  // are used, rounded down: 2 gives 1, 8 gives 6, and kMaxSearchThreads is the ceiling.
  if (4 * n < 8) return 1;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(4 * n / 5, kMaxSearchThreads));
}

FileSearchStatus file_search(const std::filesystem::path& root, std::string_view pattern,
                             const FileSearchOptions& options, const FileResultCallback& on_result,
                             const CancelCallback& cancelled, const TextExtractor* extractor) {
  return file_search(root, default_root_rules(), pattern, options, on_result, cancelled, extractor);
}

FileSearchStatus file_search(const std::filesystem::path& root, const RootRules& rules, std::string_view pattern,
                             const FileSearchOptions& options, const FileResultCallback& on_result,
                             const CancelCallback& cancelled, const TextExtractor* extractor) {
  SearchCall call(pattern, options, on_result, cancelled, extractor);
  // Tested before anything is started, so an invalid pattern produces no results and no worker
  // threads.
  if (!call.valid()) return FileSearchStatus::InvalidQuery;
  return walk_root(call, root, rules);
}

FileSearchStatus file_search(const FileTable& table, std::string_view pattern, const FileSearchOptions& options,
                             const FileResultCallback& on_result, const CancelCallback& cancelled,
                             const TextExtractor* extractor) {
  SearchCall call(pattern, options, on_result, cancelled, extractor);
  if (!call.valid()) return FileSearchStatus::InvalidQuery;
  return search_table(call, table, nullptr);
}

FileSearchStatus file_search(const FileTableSnapshot& snapshot, std::string_view pattern,
                             const FileSearchOptions& options, const FileResultCallback& on_result,
                             const CancelCallback& cancelled, const TextExtractor* extractor) {
  SearchCall call(pattern, options, on_result, cancelled, extractor);
  if (!call.valid()) return FileSearchStatus::InvalidQuery;
  // The query is checked first, so an invalid pattern is reported even when there is no table. A
  // valid one then finishes at once with nothing found.
  if (!snapshot.table) return FileSearchStatus::Done;
  return search_table(call, *snapshot.table, snapshot.overlay.get());
}

// Searches the paths as given, without consulting root rules, and a path listed twice is added
// twice.
FileSearchStatus file_search(const std::vector<std::filesystem::path>& paths, std::string_view pattern,
                             const FileSearchOptions& options, const FileResultCallback& on_result,
                             const CancelCallback& cancelled, const TextExtractor* extractor) {
  SearchCall call(pattern, options, on_result, cancelled, extractor);
  if (!call.valid()) return FileSearchStatus::InvalidQuery;
  call.start();
  for (const std::filesystem::path& path : paths) {
    if (call.cancelled()) return FileSearchStatus::Stopped;
    const bool rich = call.rich().is_rich_path(path);
    // No size is known for a bare path, so 0 is passed along with the request to measure it later.
    if (!call.add(call.entry(path.native(), 0, rich, -1, true))) return FileSearchStatus::Stopped;
  }
  return call.finish();
}

}  // namespace editor
