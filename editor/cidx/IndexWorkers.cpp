/*
 * Reads the candidates on several threads, reduces each to its trigrams and appends them to one
 * shared batch. A worker takes a position from an atomic counter, stamps and opens the file, gets
 * its text through the plain or the rich path, and adds the result only if the file still matches
 * its stamp. Adding blocks while the batch is full, so whoever owns the batch must empty it and
 * wake the workers. Stopping closes the batch before joining, because a worker blocked there would
 * otherwise never return.
 */
#include "editor/cidx/IndexWorkers.h"

#include "editor/cidx/TableMatch.h"
#include "editor/cidx/ThreadPriority.h"
#include "editor/cidx/TrigramCollector.h"
#include "editor/encoding/BinaryGate.h"
#include "editor/encoding/Decoding.h"
#include "editor/encoding/Detection.h"
#include "editor/search/TextParts.h"
#include "editor/util/UnixTime.h"

#include <sys/stat.h>

#include <fstream>
#include <limits>

namespace editor::cidx::detail {
namespace {

namespace fs = std::filesystem;

// Turns a size limit into a read limit that can reveal a longer file. The largest value stays as
// it is, since adding one would wrap to 0 and read nothing.
std::uint64_t plus_one(std::uint64_t value) {
  return value == std::numeric_limits<std::uint64_t>::max() ? value : value + 1;
}

// Only a regular file has a stamp: opening anything else (a pipe put where a
// listed file was) could wait for a writer for ever.
std::optional<FileStamp> stamp_of(const fs::path& path) {
  // stat follows links, so a link to a regular file gets the stamp of its target.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_size), mtime_unix_ns(st)};
}

// Every component between slashes can be stored in a segment.
bool storable_path(std::string_view path) {
  // "a/b/" is checked as "a" and "b"; the trailing slash leaves an empty rest, which ends the
  // loop. An empty path, the root, is storable.
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    if (!is_storable_name(path.substr(0, slash))) return false;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace

BuildListing::BuildListing(const FileTable& table, const FileTableOverlay* overlay)
    : table_(&table), overlay_(overlay) {
  if (overlay == nullptr) return;
  folder_paths_.reserve(overlay->dirs().size());
  // Each folder adds one entry, storable or not, so that a folder number can be used directly as a
  // position in folder_paths_.
  for (const OverlayDir& dir : overlay->dirs()) {
    std::string rel = editor::detail::root_relative(table.root(), dir.path, "");
    if (storable_path(rel))
      folder_paths_.emplace_back(std::move(rel));
    else
      folder_paths_.emplace_back(std::nullopt);
  }
}

void BuildListing::rel(const BuildCandidate& candidate, std::string& out) const {
  if (!candidate.in_overlay) {
    table_relative_path(*table_, static_cast<std::size_t>(candidate.index), out);
    return;
  }
  const auto folder = static_cast<std::size_t>(candidate.folder);
  // The candidate's index counts through the files of all overlay folders, so the folder's first
  // number is subtracted: with a first file of 40, index 43 is files[3].
  const auto first = static_cast<std::size_t>(overlay_->dir_first_file()[folder]);
  out = *folder_paths_[folder];
  out += overlay_->dirs()[folder].files[static_cast<std::size_t>(candidate.index) - first].name;
}

fs::path BuildListing::path(const BuildCandidate& candidate, const std::string& rel) const {
  if (candidate.in_overlay) return table_->root() / rel;
  return table_->file_path(static_cast<std::size_t>(candidate.index));
}

FileVerdict BuildListing::verdict(const BuildCandidate& candidate) const {
  const auto index = static_cast<std::size_t>(candidate.index);
  return candidate.in_overlay ? overlay_->verdict(index) : table_->verdict(index);
}

void BuildListing::learn_verdict(const BuildCandidate& candidate, FileVerdict verdict) const {
  if (this->verdict(candidate) == verdict) return;
  const auto index = static_cast<std::size_t>(candidate.index);
  if (candidate.in_overlay)
    overlay_->set_verdict(index, verdict);
  else
    table_->set_verdict(index, verdict);
}

void PeakMemory::raise(std::uint64_t value) {
  std::uint64_t seen = bytes.load(std::memory_order_relaxed);
  // A failed exchange reloads `seen`, so the loop ends once this value is stored or another thread
  // has stored one at least as large.
  while (seen < value && !bytes.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

void PeakMemory::raise_pairs(std::uint64_t pair_capacity) {
  raise((pair_capacity + scratch_capacity.load(std::memory_order_relaxed)) * sizeof(std::uint64_t));
}

BuildBatch::BuildBatch(std::uint64_t pair_capacity, std::uint64_t segment_text_bytes, PeakMemory& peak)
    : pair_capacity(pair_capacity), segment_text_bytes(segment_text_bytes), peak_(peak) {}

bool BuildBatch::add(std::string rel, FileStamp stamp, std::span<const std::uint32_t> trigrams, bool utf16,
                     std::string text) {
  std::unique_lock lock(mutex);
  for (;;) {
    // Tested again after each wake-up and before `flushing`, so a worker leaves a closed batch
    // even while a segment is being written.
    if (closed) return false;
    if (!flushing) {
      // An empty batch takes a file of any size, or a large one would wait for ever. With room for
      // 1000 pairs and 900 held, a file of 200 trigrams waits; with none held, even 5000 are
      // accepted.
      const bool pairs_fit = pairs.empty() || pairs.size() + trigrams.size() <= pair_capacity;
      const bool text_fits = text_bytes == 0 || text_bytes + text.size() <= segment_text_bytes;
      if (pairs_fit && text_fits) break;
      flush_wanted = true;
      // Workers and the flushing side wait on the same condition variable, so waking just one
      // thread could pick another worker and leave the request unseen.
      wake.notify_all();
    }
    // Releases the mutex while waiting, which lets the flush proceed; the loop then tests all
    // conditions afresh, as another worker may have filled the batch first.
    wake.wait(lock);
  }

  const std::size_t needed = pairs.size() + trigrams.size();
  if (pairs.capacity() < needed) {
    // An empty array gives its old memory back before it grows.
    if (pairs.empty()) std::vector<std::uint64_t>().swap(pairs);
    // Reserving the full need up front keeps the push_back loop below from growing the array
    // again, so the capacity reported next is the one in use.
    pairs.reserve(needed);
    peak_.raise_pairs(pairs.capacity());
  }
  // Taken before the push_back, so it equals the position the file is about to get.
  const auto number = static_cast<std::uint64_t>(files.size());
  text_bytes += text.size();
  files.push_back(SegmentFile{std::move(rel), stamp.size, stamp.mtime, std::move(text)});
  // The trigram sits in the high half, so sorting the plain numbers orders by trigram and then by
  // file. Trigram 5 in file 3 becomes 5 * 4294967296 + 3 = 21474836483.
  for (std::uint32_t trigram : trigrams) pairs.push_back((std::uint64_t{trigram} << 32) | number);
  if (utf16) ++utf16_files;
  return true;
}

void BuildBatch::close() {
  std::lock_guard lock(mutex);
  // Set under the mutex, so a worker cannot test the flag, miss the change and then sleep through
  // the notification.
  closed = true;
  wake.notify_all();
}

// What one thread reuses from candidate to candidate; it lives on the stack of read_all and needs
// no lock.
struct IndexWorkers::Worker {
  std::string rel;     // the current candidate's root-relative name
  std::string buffer;  // the bytes read; keeps its capacity from file to file (rich documents excepted)
  TrigramCollector collector;
};

IndexWorkers::IndexWorkers(const WorkerSetup& setup) : setup_(setup) {}

IndexWorkers::~IndexWorkers() { stop(); }

void IndexWorkers::start(std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    {
      std::lock_guard lock(setup_.batch->mutex);
      // Counted before the thread exists, so that a waiter never sees zero merely because a new
      // thread has not run yet.
      ++setup_.batch->running;
    }
    try {
      threads_.emplace_back([this] { read_all(); });
    } catch (...) {
      std::lock_guard lock(setup_.batch->mutex);
      // The thread that failed to start cannot take its own count back, and a waiter for zero
      // would hang.
      --setup_.batch->running;
      setup_.batch->wake.notify_all();
      throw;
    }
  }
}

void IndexWorkers::stop() {
  setup_.batch->close();
  abort_.store(true);
  setup_.batch->wake.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
  // Emptying the list lets stop() run again from the destructor after an explicit call.
  threads_.clear();
}

bool IndexWorkers::cancelled() const {
  return abort_.load() || (setup_.stop != nullptr && setup_.stop->load());
}

void IndexWorkers::read_all() {
  lower_current_thread_priority();
  WorkerCounters& counters = *setup_.counters;
  try {
    // Created inside the try block, so a failure here also reaches the code below that lowers
    // `running`.
    Worker worker;
    while (!cancelled()) {
      // The atomic add gives a position to one worker only. Each worker may push the counter one
      // step past the end, which is why the test below is >= and not ==.
      const std::uint64_t position = counters.next.fetch_add(1, std::memory_order_relaxed);
      if (position >= setup_.candidates.size()) break;
      const BuildCandidate& candidate = setup_.candidates[static_cast<std::size_t>(position)];
      read_candidate(candidate, worker);
      // The release order makes the relaxed counter changes of this candidate visible to a thread
      // that reads the new count with an acquire load.
      counters.done.fetch_add(1, std::memory_order_release);
      counters.bytes_done.fetch_add(candidate.size, std::memory_order_release);
    }
  } catch (...) {
    // Out of memory, most likely. The worker leaves with its candidate not
    // counted as done, which the builder reports as a failed build.
  }
  // Reached after a normal end and after an exception alike, so `running` drops once for each
  // thread that started.
  std::lock_guard lock(setup_.batch->mutex);
  --setup_.batch->running;
  setup_.batch->wake.notify_all();
}

void IndexWorkers::read_candidate(const BuildCandidate& candidate, Worker& worker) {
  setup_.listing->rel(candidate, worker.rel);
  const fs::path path = setup_.listing->path(candidate, worker.rel);
  // Taken before the open, so that a change made during the read shows up when unchanged()
  // compares.
  const std::optional<FileStamp> stamp = stamp_of(path);
  if (!stamp) {
    count_unreadable(candidate);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    count_unreadable(candidate);
    return;
  }
  // Drops the previous file's bytes but not the memory; the code that follows judges the file by
  // the buffer's size.
  worker.buffer.clear();
  if (candidate.rich)
    read_rich(path, *stamp, in, worker);
  else
    read_one(candidate, path, *stamp, in, worker);
}

void IndexWorkers::count_unreadable(const BuildCandidate& candidate) {
  WorkerCounters& counters = *setup_.counters;
  counters.unreadable.fetch_add(1, std::memory_order_relaxed);
  counters.not_indexed.fetch_add(1, std::memory_order_relaxed);
  // Large is decided by the listed size, as the file itself could not be read.
  if (candidate.size > setup_.part_size) counters.large_unreadable.fetch_add(1, std::memory_order_relaxed);
}

void IndexWorkers::read_one(const BuildCandidate& candidate, const fs::path& path, FileStamp stamp,
                            std::ifstream& in, Worker& worker) {
  std::string& buffer = worker.buffer;
  if (!editor::detail::read_more(in, buffer, kTextHeadBytes)) {
    count_unreadable(candidate);
    return;
  }
  // A byte order mark settles the matter as text before the content is judged, since UTF-16 text
  // can be full of zero bytes.
  const bool binary = !has_text_bom(buffer) && looks_binary(buffer);
  // Learned from the head alone, so the verdict stays even if the file later fails to read or
  // turns out to have changed.
  setup_.listing->learn_verdict(candidate, binary ? FileVerdict::Binary : FileVerdict::Text);
  if (binary) {
    WorkerCounters& counters = *setup_.counters;
    counters.binary_learned.fetch_add(1, std::memory_order_relaxed);
    counters.not_indexed.fetch_add(1, std::memory_order_relaxed);
    if (candidate.size > setup_.part_size) {
      counters.large_binary.fetch_add(1, std::memory_order_relaxed);
      counters.large_binary_bytes.fetch_add(candidate.size, std::memory_order_relaxed);
    }
    return;
  }

  // Continues after the head already in the buffer. One byte beyond the part size tells the cases
  // apart: with a part size of 1000, a buffer of 1001 bytes means the file must be read in parts.
  if (!editor::detail::read_more(in, buffer, plus_one(setup_.part_size))) {
    count_unreadable(candidate);
    return;
  }

  if (buffer.size() <= setup_.part_size) {
    in.close();
    // Small enough to decode whole. UTF-8 is indexed as read (decoding would
    // only copy it); text that does not decode is indexed as its bytes.
    const encoding::TextEncoding detected = encoding::detect(buffer);
    std::optional<encoding::DecodedText> decoded;
    if (detected != encoding::TextEncoding::Utf8) decoded = encoding::decode_text(buffer, detected);
    // Only a view, so `decoded` and the buffer must stay untouched until the trigrams have been
    // collected.
    const std::string_view text = decoded ? std::string_view(decoded->text) : std::string_view(buffer);
    const bool utf16 = decoded && encoding::is_utf16(decoded->encoding);
    const std::vector<std::uint32_t>& trigrams = worker.collector.collect(text);
    // No text is stored for plain files, only trigrams. The result of add() can be ignored because
    // false just means that the batch was closed.
    if (unchanged(path, stamp, buffer.size())) setup_.batch->add(worker.rel, stamp, trigrams, utf16, {});
    return;
  }

  bool started = false;
  bool utf16 = false;
  std::uint64_t pass_bytes = 0;
  const ReadTextCode code =
      read_text_parts(in, buffer, setup_.part_size, [&](const TextPart& part) {
        if (part.first) {
          // A restarted pass reads the file again from its start.
          if (started) worker.collector.end();
          worker.collector.begin();
          started = true;
          utf16 = encoding::is_utf16(part.encoding);
        }
        // Overwritten by each part, so the last value is what gets compared with the stamped size,
        // also after a restarted pass.
        pass_bytes = part.pass_bytes;
        worker.collector.feed(part.text);
        // Lets a stop take effect between the parts of a large file.
        return !cancelled();
      });
  if (code == ReadTextCode::Done) {
    in.close();
    const std::vector<std::uint32_t>& trigrams = worker.collector.end();
    if (unchanged(path, stamp, pass_bytes)) setup_.batch->add(worker.rel, stamp, trigrams, utf16, {});
    return;
  }
  // The collector's seen set must be clear for the next file.
  if (started) worker.collector.end();
  if (code == ReadTextCode::Failed) count_unreadable(candidate);
}

void IndexWorkers::read_rich(const fs::path& path, FileStamp stamp, std::ifstream& in, Worker& worker) {
  if (cancelled()) return;
  std::string& buffer = worker.buffer;
  if (!editor::detail::read_more(in, buffer, plus_one(setup_.max_rich_bytes))) {
    WorkerCounters& counters = *setup_.counters;
    // Counted here and not through count_unreadable(), which would also count a large listed size
    // in large_unreadable.
    counters.unreadable.fetch_add(1, std::memory_order_relaxed);
    counters.not_indexed.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  in.close();
  // Grown past the limit since it was listed.
  if (buffer.size() > setup_.max_rich_bytes) return;

  const std::function<bool()> cancel = [this] { return cancelled(); };
  std::optional<std::string> text = setup_.extractor->extract(path, buffer, cancel);
  // Noted now because the buffer may be emptied before the size is compared.
  const std::uint64_t bytes_read = buffer.size();
  // One big document must not pin its buffer for the rest of the build.
  if (buffer.capacity() / 2 > setup_.part_size) std::string().swap(buffer);
  // A cancelled extraction may have returned nothing, which must not be recorded as a document
  // without text.
  if (cancelled()) return;

  // A document whose extraction gives nothing is still added, with empty text. The trigrams are
  // collected before the text is moved into the batch.
  const std::vector<std::uint32_t>& trigrams = worker.collector.collect(text ? std::string_view(*text) : "");
  if (unchanged(path, stamp, bytes_read))
    setup_.batch->add(worker.rel, stamp, trigrams, false, text ? std::move(*text) : std::string());
}

bool IndexWorkers::unchanged(const fs::path& path, FileStamp stamp, std::uint64_t bytes_read) const {
  // Runs before the second stat, so a change made by this callback is noticed.
  if (setup_.before_recheck != nullptr && *setup_.before_recheck) (*setup_.before_recheck)(path);
  // Catches a file that grew or shrank between the stamp and the read, even if its size is back to
  // the stamped one by now.
  if (bytes_read != stamp.size) return false;
  const std::optional<FileStamp> now = stamp_of(path);
  // A file that has vanished, or is no longer a regular file, has no stamp and counts as changed.
  return now && now->size == stamp.size && now->mtime == stamp.mtime;
}

}  // namespace editor::cidx::detail
