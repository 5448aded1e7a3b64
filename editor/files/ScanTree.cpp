/*
 * Lists a folder tree with several threads and builds one sorted file table from the result.
 * scan_tree() runs walk_tree(), whose workers share a stack of folder jobs: each job lists one
 * folder through list_directory() and queues its subfolders. The listings arrive in no fixed
 * order, so build_table() sorts them, links folders to their parents and takes over verdicts from
 * the previous table for unchanged files. Failures travel as a status and an error text, and a
 * raised cancel flag makes the walk's result void.
 */
#include "editor/files/ScanTree.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <numeric>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>

#include "editor/util/UnixTime.h"

namespace editor {
namespace {

// Tables store offsets and folder indices in 32 bits and name lengths in 16, so larger values must
// be refused before they are narrowed.
constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxNameLength = std::numeric_limits<std::uint16_t>::max();
constexpr std::size_t kChunkListings = 256;
// Raising the cancel flag notifies nobody, so an idle worker wakes by itself this often to look at
// it.
constexpr auto kIdleWait = std::chrono::milliseconds(50);

constexpr std::string_view kTableSuffix = ".kivftab";
constexpr std::string_view kTableInfix = ".kivftab.";
constexpr std::string_view kIndexSuffix = ".kivcidx";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kProjectFolder = ".kiv";
constexpr std::string_view kIndexReport = "index-report.txt";

// The length test comes first because the subtraction would wrap around for a text shorter than
// the suffix.
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string_view last_segment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

enum class EntryKind { Skip, Folder, File };

// Kind of one entry: a real folder, a regular file (directly or through a
// link; `st` then holds its status), or something to skip.
EntryKind entry_kind(int dir_fd, const char* name, unsigned char type, struct stat& st,
                     bool& have_stat) {
  // Tells the caller whether `st` is filled in for a regular file, which saves a second status
  // call.
  have_stat = false;
  switch (type) {
    case DT_DIR: return EntryKind::Folder;
    case DT_REG: return EntryKind::File;
    case DT_LNK:
      // The status is that of the link's target. A link to a folder is skipped, so the walk cannot
      // run in circles or leave the tree through one.
      if (::fstatat(dir_fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return EntryKind::Skip;
      have_stat = true;
      return EntryKind::File;
    case DT_UNKNOWN:
      // Looks at the entry itself first, so that a real folder can be told from a link to one;
      // only a link is then followed, and it must end at a regular file.
      if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Skip;
      if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
      if (S_ISLNK(st.st_mode) && (::fstatat(dir_fd, name, &st, 0) != 0)) return EntryKind::Skip;
      if (!S_ISREG(st.st_mode)) return EntryKind::Skip;
      have_stat = true;
      return EntryKind::File;
    default: return EntryKind::Skip;
  }
}

struct Job {
  std::filesystem::path dir;
  std::string rel_path;
  std::shared_ptr<const IgnoreChain> chain;  // of the parent folder
};

// One worker's buffers, reused from folder to folder: reset() clears them but keeps their
// capacity, and copy_of() makes the copy that is kept.
struct Scratch {
  detail::Listing listing;
  std::vector<std::string> subdirs;
};

void reset(Scratch& scratch, const std::string& rel_path) {
  detail::Listing& l = scratch.listing;
  l.rel_path = rel_path;
  l.names.clear();
  l.name_offset.clear();
  l.name_length.clear();
  l.size.clear();
  l.mtime.clear();
  l.verdict.clear();
  scratch.subdirs.clear();
}

detail::Listing copy_of(const detail::Listing& l) {
  detail::Listing out;
  out.rel_path = l.rel_path;
  // A folder without files needs only its path, as the other arrays are then empty too.
  if (!l.size.empty()) {
    out.names = l.names;
    out.name_offset = l.name_offset;
    out.name_length = l.name_length;
    out.size = l.size;
    out.mtime = l.mtime;
    out.verdict = l.verdict;
  }
  return out;
}

// The walk's shared state. A job counts in pending_ from the time it is queued until its
// subfolders are queued, so zero means that the whole tree is done and not merely that the stack
// is empty.
class Walk {
 public:
  Walk(const std::filesystem::path& root, std::string_view start_rel, const RootRules& rules,
       ScanProgress& progress, const std::atomic<bool>& cancel)
      : root_(root), start_rel_(start_rel), rules_(rules), progress_(progress), cancel_(cancel) {}

  // Takes no lock, so it must be called before the workers start.
  void push_start(Job job) {
    stack_.push_back(std::move(job));
    pending_ = 1;
  }

  // One worker: takes jobs last in first out until none is pending, the
  // cancel flag is set or the walk failed.
  void work() {
    Scratch scratch;
    std::vector<std::vector<detail::Listing>> chunks;
    std::vector<Job> new_jobs;
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        for (;;) {
          // The jump leaves the scope of `lock` and so releases the mutex, which the code at
          // `stop` takes again.
          if (stopping()) goto stop;
          if (!stack_.empty()) {
            job = std::move(stack_.back());
            stack_.pop_back();
            break;
          }
          // An empty stack is not the end while another worker is still listing a folder, since
          // that folder may bring new jobs.
          if (pending_ == 0) goto stop;
          wake_.wait_for(lock, kIdleWait);
        }
      }
      new_jobs.clear();
      try {
        run(job, scratch, chunks, new_jobs);
      } catch (...) {
        // An exception must not leave a thread's function, as that would end the program. The flag
        // stops the other workers at their next look.
        failed_.store(true);
        new_jobs.clear();
      }
      std::size_t pending_now = 0;
      {
        std::lock_guard lock(mutex_);
        for (Job& j : new_jobs) stack_.push_back(std::move(j));
        // The new jobs are added and the finished one taken off under one lock: 5 pending and 3
        // subfolders give 7. Taking it off first would let another worker see zero and leave too
        // early.
        pending_ = pending_ + new_jobs.size() - 1;
        pending_now = pending_;
      }
      if (pending_now == 0) {
        // Zero is the sign for every waiting worker to leave, so all are woken; otherwise one
        // wake-up per new job is enough.
        wake_.notify_all();
      } else {
        for (std::size_t i = 0; i < new_jobs.size(); ++i) wake_.notify_one();
      }
    }
  stop:
    // Each worker hands over its chunks once, at its end, so finished listings cost no locking
    // during the walk.
    std::lock_guard lock(mutex_);
    for (auto& chunk : chunks) results_.push_back(std::move(chunk));
  }

  // To be called once all workers have been joined, since it reads the results without the lock.
  // Cancellation is tested first because a cancelled walk may hold half-read folders. Failures
  // other than an unlistable start folder, exceptions included, are reported as too large.
  detail::Walked outcome() {
    detail::Walked walked;
    if (cancel_.load()) {
      walked.status = kScanCancelled;
      return walked;
    }
    if (start_unlistable_) {
      walked.status = kScanFailed;
      walked.error = std::string(kScanErrorUnlistable);
      return walked;
    }
    if (failed_.load()) {
      walked.status = kScanFailed;
      walked.error = std::string(kScanErrorTooLarge);
      return walked;
    }
    try {
      std::size_t total = 0;
      for (const auto& chunk : results_) total += chunk.size();
      walked.listings.reserve(total);
      for (auto& chunk : results_) {
        for (auto& listing : chunk) walked.listings.push_back(std::move(listing));
      }
    } catch (...) {
      walked.listings.clear();
      walked.status = kScanFailed;
      walked.error = std::string(kScanErrorTooLarge);
      return walked;
    }
    results_.clear();
    walked.status = kScanDone;
    return walked;
  }

 private:
  bool stopping() const { return cancel_.load(std::memory_order_relaxed) || failed_.load(); }

  void run(const Job& job, Scratch& scratch, std::vector<std::vector<detail::Listing>>& chunks,
           std::vector<Job>& new_jobs) {
    // This chain judges the folder's own entries and is then shared by the jobs of all its
    // subfolders.
    const auto chain = extend_chain(job.chain, rules_, root_, job.rel_path);
    reset(scratch, job.rel_path);
    const int listed =
        detail::list_directory(job.dir, scratch.listing, scratch.subdirs, cancel_, rules_, chain.get());
    if (listed == detail::kUnlistable) {
      // Only the start folder's failure matters; any other unlistable folder
      // (vanished, not a folder any more) is left out with its subtree.
      if (job.rel_path == start_rel_) start_unlistable_ = true;
      return;
    }
    if (listed == detail::kNamesTooLong) {
      failed_.store(true);
      return;
    }
    // A full chunk is left as it is and a new one begun, so the 257th listing opens the second
    // chunk and earlier listings are not moved again.
    if (chunks.empty() || chunks.back().size() == kChunkListings) {
      chunks.emplace_back();
      chunks.back().reserve(kChunkListings);
    }
    chunks.back().push_back(copy_of(scratch.listing));
    new_jobs.reserve(scratch.subdirs.size());
    for (const std::string& name : scratch.subdirs) {
      Job sub;
      sub.dir = job.dir / name;
      sub.rel_path = job.rel_path.empty() ? name : job.rel_path + "/" + name;
      sub.chain = chain;
      new_jobs.push_back(std::move(sub));
    }
    // Added once per folder, so the count moves in steps; relaxed is enough as no other data
    // depends on it.
    progress_.files.fetch_add(scratch.listing.size.size(), std::memory_order_relaxed);
  }

  const std::filesystem::path& root_;
  const std::string start_rel_;
  const RootRules& rules_;
  ScanProgress& progress_;
  const std::atomic<bool>& cancel_;

  std::mutex mutex_;
  std::condition_variable wake_;
  // Guarded by mutex_: jobs to take, jobs queued or being worked, and the
  // listings of finished workers.
  std::vector<Job> stack_;
  std::size_t pending_ = 0;
  std::vector<std::vector<detail::Listing>> results_;
  bool start_unlistable_ = false;  // written only by the one job of the start folder
  std::atomic<bool> failed_{false};
};

}  // namespace

// Uses about four fifths of the processors, from 1 up to 12 threads: 4 give 16 / 5 = 3, 14 give 56
// / 5 = 11, and 15 or more give 12. A count of 0, which the standard library returns when it does
// not know, gives 1.
unsigned worker_threads_for(unsigned processors) {
  if (4ull * processors <= 7) return 1;
  if (processors >= 15) return 12;
  return 4 * processors / 5;
}

unsigned default_worker_threads() { return worker_threads_for(std::thread::hardware_concurrency()); }

// Accepts "a.kivftab" and the dotted temporary form ".a.kivftab.7.tmp", but not "a.kivftab.7.tmp",
// which lacks the leading dot.
bool is_table_file_name(std::string_view name) {
  if (ends_with(name, kTableSuffix)) return true;
  return !name.empty() && name.front() == '.' && ends_with(name, kTempSuffix) &&
         name.find(kTableInfix) != std::string_view::npos;
}

// The suffix counts in any folder, the report names only directly inside ".kiv". There
// ".index-report.txt.7.tmp" matches as well: the text after its dot begins with the report's name.
bool is_index_entry(std::string_view folder_name, std::string_view entry_name) {
  if (ends_with(entry_name, kIndexSuffix)) return true;
  if (folder_name != kProjectFolder) return false;
  if (entry_name == kIndexReport) return true;
  return entry_name.size() > kIndexReport.size() && entry_name.front() == '.' &&
         ends_with(entry_name, kTempSuffix) &&
         entry_name.substr(1, kIndexReport.size()) == kIndexReport;
}

namespace detail {

bool push_file(Listing& listing, std::string_view name, std::uint64_t size, std::int64_t mtime) {
  // Both limits are tested before anything is added, so a refused file leaves the listing
  // unchanged.
  if (name.size() > kMaxNameLength || listing.names.size() + name.size() > kMaxCount) return false;
  // The names form one string without separators: "a.c" and "bb" are stored as "a.cbb" with
  // offsets 0 and 3 and lengths 3 and 2.
  listing.name_offset.push_back(static_cast<std::uint32_t>(listing.names.size()));
  listing.name_length.push_back(static_cast<std::uint16_t>(name.size()));
  listing.names.append(name);
  listing.size.push_back(size);
  listing.mtime.push_back(mtime);
  return true;
}

int list_directory(const std::filesystem::path& dir, Listing& listing,
                   std::vector<std::string>& subdirs, const std::atomic<bool>& cancel,
                   const RootRules& rules, const IgnoreChain* chain) {
  DIR* stream = ::opendir(dir.c_str());
  // A folder that may not be read counts as listed and empty, so it keeps its place in the table;
  // one that has vanished is reported as unlistable.
  if (stream == nullptr) return errno == EACCES ? kListed : kUnlistable;
  const int dir_fd = ::dirfd(stream);
  // One buffer per thread holds the path given to the ignore rules. The folder's prefix, such as
  // "src/", stays in place and only the name behind it is replaced.
  thread_local std::string rel_buffer;
  rel_buffer.assign(listing.rel_path);
  if (!rel_buffer.empty()) rel_buffer += '/';
  const std::size_t prefix_length = rel_buffer.size();
  const std::string_view folder_name = last_segment(listing.rel_path);

  int result = kListed;
  // A cancelled listing ends early and still returns kListed; the partial result does no harm
  // because outcome() checks the cancel flag first.
  while (!cancel.load(std::memory_order_relaxed)) {
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) break;
    const char* raw_name = entry->d_name;
    const std::string_view name(raw_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    bool have_stat = false;
    const EntryKind kind = entry_kind(dir_fd, raw_name, entry->d_type, st, have_stat);
    if (kind == EntryKind::Skip) continue;
    if (name.size() > kMaxNameLength || !is_storable_name(name)) continue;
    // Applies to folders as well, so a folder with such a name is left out with everything below
    // it.
    if (is_index_entry(folder_name, name)) continue;
    const bool is_dir = kind == EntryKind::Folder;
    if (!is_dir && (is_table_file_name(name) || !rules.admits_file(name))) continue;
    if (chain != nullptr) {
      rel_buffer.resize(prefix_length);
      rel_buffer.append(name);
      if (chain->is_ignored(rel_buffer, is_dir)) continue;
    }
    if (is_dir) {
      subdirs.emplace_back(name);
      continue;
    }
    // Asked only now, so files dropped by name cost no status call. The file may have vanished or
    // been replaced since it was read from the folder, hence the second type test.
    if (!have_stat && (::fstatat(dir_fd, raw_name, &st, 0) != 0 || !S_ISREG(st.st_mode))) continue;
    if (!push_file(listing, name, static_cast<std::uint64_t>(st.st_size), mtime_unix_ns(st))) {
      result = kNamesTooLong;
      break;
    }
  }
  ::closedir(stream);
  return result;
}

Walked walk_tree(const std::filesystem::path& root, std::string_view start_rel,
                 std::shared_ptr<const IgnoreChain> start_chain, const RootRules& rules,
                 unsigned threads, ScanProgress& progress, const std::atomic<bool>& cancel) {
  progress.files.store(0);
  Walk walk(root, start_rel, rules, progress, cancel);
  Job start;
  start.dir = start_rel.empty() ? root : root / std::string(start_rel);
  start.rel_path = std::string(start_rel);
  start.chain = std::move(start_chain);
  walk.push_start(std::move(start));

  const unsigned count = threads != 0 ? threads : default_worker_threads();
  std::vector<std::thread> extra;
  extra.reserve(count > 0 ? count - 1 : 0);
  // The calling thread works too, so `count` workers need one thread less, and the walk finishes
  // even if none can be started.
  for (unsigned i = 1; i < count; ++i) {
    try {
      extra.emplace_back([&walk] { walk.work(); });
    } catch (const std::system_error&) {
      break;  // fewer threads only make the walk slower
    }
  }
  walk.work();
  // The threads use `walk`, which lives on this stack, so they must end before it is read or
  // destroyed.
  for (std::thread& t : extra) t.join();
  return walk.outcome();
}

Built build_table(std::vector<Listing> listings, const FileTable* previous) {
  Built built;
  // A path sorts before every longer path that begins with it, so the root comes first and a
  // parent is always placed before its subfolders.
  std::sort(listings.begin(), listings.end(),
            [](const Listing& a, const Listing& b) { return a.rel_path < b.rel_path; });
  std::uint64_t total_files = 0;
  for (const Listing& l : listings) {
    // A listing carries either no verdicts or exactly one per file.
    if (!l.verdict.empty() && l.verdict.size() != l.size.size()) {
      built.error = std::string(kScanErrorVerdicts);
      return built;
    }
    total_files += l.size.size();
  }
  if (listings.size() > kMaxCount || total_files > kMaxCount) {
    built.error = std::string(kScanErrorTooLarge);
    return built;
  }

  std::unordered_map<std::string_view, std::uint32_t> previous_dirs;
  if (previous != nullptr) {
    previous_dirs.reserve(previous->dir_count());
    for (std::size_t d = 0; d < previous->dir_count(); ++d) {
      previous_dirs.emplace(previous->dir_paths()[d], static_cast<std::uint32_t>(d));
    }
  }
  // Equal counts alone prove nothing: one file removed and another added keeps them. The loop
  // below catches that, since the new name finds no match; with equal counts, matching every entry
  // means that nothing is missing either.
  bool changed = previous == nullptr || previous->dir_count() != listings.size() ||
                 previous->file_count() != total_files;

  FileTableData data;
  data.dir_parent.reserve(listings.size());
  data.dir_name_offset.reserve(listings.size());
  data.dir_name_length.reserve(listings.size());
  data.file_dir.reserve(total_files);
  data.file_name_offset.reserve(total_files);
  data.file_name_length.reserve(total_files);
  data.file_size.reserve(total_files);
  data.file_mtime.reserve(total_files);
  data.file_verdict.reserve(total_files);

  std::unordered_map<std::string_view, std::uint32_t> new_dirs;
  new_dirs.reserve(listings.size());
  std::vector<std::uint32_t> order;
  for (Listing& l : listings) {
    const auto index = static_cast<std::uint32_t>(data.dir_parent.size());
    // The key is a view into the listing's own path, so rel_path must stay untouched until the
    // loop ends, even after the listing's other arrays are emptied.
    new_dirs.emplace(l.rel_path, index);
    // The root has no parent and names itself, as it sorts first and so has index 0.
    std::uint32_t parent = 0;
    if (!l.rel_path.empty()) {
      const std::size_t slash = l.rel_path.rfind('/');
      const std::string_view parent_path =
          slash == std::string::npos ? std::string_view() : std::string_view(l.rel_path).substr(0, slash);
      const auto found = new_dirs.find(parent_path);
      // "a/b" without a listing for "a" ends here, because a parent that exists has already been
      // entered.
      if (found == new_dirs.end()) {
        built.error = std::string(kScanErrorNoParent);
        return built;
      }
      parent = found->second;
    }
    const std::string_view own_name = last_segment(l.rel_path);
    if (own_name.size() > kMaxNameLength) {
      built.error = std::string(kScanErrorBadName);
      return built;
    }
    // Covers the folder's name and all its file names at once, so none of the offsets stored below
    // can be cut off at 32 bits.
    if (data.names.size() + own_name.size() + l.names.size() > kMaxCount) {
      built.error = std::string(kScanErrorTooLarge);
      return built;
    }
    data.dir_parent.push_back(parent);
    data.dir_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
    data.dir_name_length.push_back(static_cast<std::uint16_t>(own_name.size()));
    data.names.append(own_name);

    const std::size_t count = l.size.size();
    auto name_of = [&l](std::uint32_t k) {
      return std::string_view(l.names).substr(l.name_offset[k], l.name_length[k]);
    };
    order.resize(count);
    // Sorts positions instead of the parallel arrays, so a file's name, size, time and verdict
    // stay together under one k.
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return name_of(a) < name_of(b); });

    // The previous folder's files, in name order, walked in step.
    std::size_t prev_at = 0;
    std::size_t prev_end = 0;
    if (previous != nullptr) {
      const auto found = previous_dirs.find(l.rel_path);
      if (found == previous_dirs.end()) {
        changed = true;
      } else {
        prev_at = previous->dir_first_file()[found->second];
        prev_end = previous->dir_first_file()[found->second + 1];
      }
    }
    // Walks both sorted lists once. With a, c, d before and b, c now, b skips a and stops at c
    // without a match, so the table has changed; c then matches. This relies on the previous table
    // keeping each folder's files in name order.
    for (const std::uint32_t k : order) {
      const std::string_view name = name_of(k);
      const auto size = static_cast<std::int64_t>(l.size[k]);
      const std::int64_t mtime = l.mtime[k];
      std::uint8_t verdict = static_cast<std::uint8_t>(FileVerdict::Unknown);
      bool matched = false;
      while (prev_at < prev_end && previous->file_name(prev_at) < name) ++prev_at;
      if (prev_at < prev_end && previous->file_name(prev_at) == name) {
        const FileTableData& pd = previous->data();
        // A verdict is taken over only if size and time are both unchanged; otherwise the content
        // may differ and it starts again as Unknown.
        if (pd.file_size[prev_at] == size && pd.file_mtime[prev_at] == mtime) {
          matched = true;
          verdict = static_cast<std::uint8_t>(previous->verdict(prev_at));
        }
      }
      if (!matched) changed = true;
      // A verdict that comes with the listing wins over the one from the previous table.
      if (!l.verdict.empty()) verdict = l.verdict[k];
      data.file_dir.push_back(index);
      data.file_name_offset.push_back(static_cast<std::uint32_t>(data.names.size()));
      data.file_name_length.push_back(l.name_length[k]);
      data.names.append(name);
      data.file_size.push_back(size);
      data.file_mtime.push_back(mtime);
      data.file_verdict.push_back(verdict);
    }
    l.names = std::string();
    l.name_offset = {};
    l.name_length = {};
    l.size = {};
    l.mtime = {};
    l.verdict = {};
  }
  // The last check on the finished arrays; if it fails, `table` stays empty, which is how
  // scan_tree() recognises a failure.
  if (!is_valid(data)) {
    built.error = std::string(kScanErrorBadName);
    return built;
  }
  built.table = std::move(data);
  built.changed = changed;
  return built;
}

}  // namespace detail

// `previous` may be null, and the result then counts as changed. The table is set only when the
// status is kScanDone, so a cancelled or failed scan gives the caller nothing to replace the old
// table with.
ScanResult scan_tree(const std::filesystem::path& root, const RootRules& rules,
                     const FileTable* previous, unsigned threads, ScanProgress& progress,
                     const std::atomic<bool>& cancel) {
  ScanResult result;
  detail::Walked walked =
      detail::walk_tree(root, "", rules.chain, rules, threads, progress, cancel);
  if (walked.status != kScanDone) {
    result.status = walked.status;
    result.error = std::move(walked.error);
    return result;
  }
  detail::Built built = detail::build_table(std::move(walked.listings), previous);
  if (!built.table) {
    result.status = kScanFailed;
    result.error = std::move(built.error);
    return result;
  }
  result.status = kScanDone;
  result.changed = built.changed;
  result.table.emplace(root, std::move(*built.table));
  return result;
}

ScanResult scan_tree(const std::filesystem::path& root, const FileTable* previous,
                     unsigned threads, ScanProgress& progress, const std::atomic<bool>& cancel) {
  return scan_tree(root, default_root_rules(), previous, threads, progress, cancel);
}

}  // namespace editor
