// The reading side of a content-index build: the files to read, the batch
// the workers fill with (trigram, file) pairs, and the pool of worker threads
// that reads, decodes and reduces each file. Only the builder
// (ContentIndexBuild.cpp) and its tests use this header.
//
//   BuildBatch batch(pair_capacity, segment_text_bytes, peak);
//   IndexWorkers pool(setup);                  // setup names the batch
//   pool.start(threads);
//   ... wait on batch.wake, flush whatever batch.flush_wanted asks for ...
//   pool.stop();
//
// Each worker owns its read buffer and trigram collector; the workers share
// the candidates (read-only), the counters (atomic adds) and the batch (under
// its mutex). Every file whose first bytes a worker looked at gets its text
// or binary verdict in the table or overlay.
#pragma once

#include "editor/cidx/SegmentFormat.h"
#include "editor/files/FileTable.h"
#include "editor/files/FileTableOverlay.h"
#include "editor/search/TextExtractor.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace editor::cidx::detail {

// One file to read.
struct BuildCandidate {
  std::uint64_t index = 0;   // file number in the table, or flat file number in the overlay
  std::uint64_t folder = 0;  // overlay folder number; 0 for table files
  std::uint64_t size = 0;    // as listed
  bool in_overlay = false;
  bool rich = false;
};

// The snapshot as a build reads it: the table, its overlay (may be null) and
// the root-relative path of each overlay folder ("a/b/", "" for the root), or
// nothing for a folder whose path cannot be stored in a segment.
class BuildListing {
 public:
  BuildListing(const FileTable& table, const FileTableOverlay* overlay);

  const FileTable& table() const { return *table_; }
  const FileTableOverlay* overlay() const { return overlay_; }
  const std::optional<std::string>& folder_path(std::uint64_t folder) const { return folder_paths_[folder]; }

  // Sets `out` to the candidate's root-relative name. An overlay candidate's
  // folder must have a path.
  void rel(const BuildCandidate& candidate, std::string& out) const;
  // Where the candidate is on disk; `rel` is its root-relative name.
  std::filesystem::path path(const BuildCandidate& candidate, const std::string& rel) const;

  FileVerdict verdict(const BuildCandidate& candidate) const;
  // Stores the verdict unless the entry already holds it.
  void learn_verdict(const BuildCandidate& candidate, FileVerdict verdict) const;

 private:
  const FileTable* table_;
  const FileTableOverlay* overlay_;
  std::vector<std::optional<std::string>> folder_paths_;  // one per overlay folder
};

// A file's size and last-write time (nanoseconds since 1970) when a worker
// opened it.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
};

// What the workers count, with relaxed adds (the done counts with release
// adds, so progress reads them with acquire loads).
struct WorkerCounters {
  std::atomic<std::uint64_t> done{0};          // candidates handled, however they ended
  std::atomic<std::uint64_t> bytes_done{0};    // listed sizes of the candidates handled
  std::atomic<std::uint64_t> unreadable{0};
  std::atomic<std::uint64_t> binary_learned{0};
  std::atomic<std::uint64_t> large_unreadable{0};
  std::atomic<std::uint64_t> large_binary{0};
  std::atomic<std::uint64_t> large_binary_bytes{0};
  std::atomic<std::uint64_t> not_indexed{0};   // binary or unreadable: finished without indexing
  std::atomic<std::uint64_t> next{0};          // the next candidate position to take
};

// The most bytes the pair buffer and the sort scratch held together.
struct PeakMemory {
  std::atomic<std::uint64_t> bytes{0};
  // Elements the builder's sort scratch has room for; the workers add it to
  // the pair buffer when they grow that.
  std::atomic<std::uint64_t> scratch_capacity{0};

  // Atomic maximum.
  void raise(std::uint64_t value);
  // raise() of (pair elements + scratch elements) * 8.
  void raise_pairs(std::uint64_t pair_capacity);
};

// The accumulator of one segment-to-be, under `mutex`; `wake` is notified
// whenever a flush is wanted or ends, a worker leaves, or the batch closes.
// Pair file numbers are positions in `files`.
struct BuildBatch {
  BuildBatch(std::uint64_t pair_capacity, std::uint64_t segment_text_bytes, PeakMemory& peak);

  // Adds one file with its trigrams, waiting while the batch is full or being
  // flushed; a full batch first asks for a flush. A file always fits into an
  // empty batch. False, with nothing added, once the batch is closed.
  bool add(std::string rel, FileStamp stamp, std::span<const std::uint32_t> trigrams, bool utf16, std::string text);
  // No more additions; waiting workers return. Wakes everyone.
  void close();

  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::uint64_t> pairs;   // trigram * 2^32 + file number, in the order added
  std::vector<SegmentFile> files;
  std::uint64_t text_bytes = 0;       // sum of the stored texts' lengths in files
  std::uint64_t utf16_files = 0;      // files whose text was decoded from UTF-16
  bool flush_wanted = false;          // a worker could not add
  bool flushing = false;              // the builder is writing a segment; nobody adds
  bool closed = false;
  std::uint32_t running = 0;          // workers still in their loop
  const std::uint64_t pair_capacity;  // most pairs a batch holds (one big file excepted)
  const std::uint64_t segment_text_bytes;

 private:
  PeakMemory& peak_;
};

// What the workers read and where their results go; all of it outlives the
// pool. The extractor, when given, is usable and callable from many threads.
struct WorkerSetup {
  const BuildListing* listing = nullptr;
  std::span<const BuildCandidate> candidates;
  std::uint64_t part_size = 0;
  std::uint64_t max_rich_bytes = 0;
  const TextExtractor* extractor = nullptr;
  const std::atomic<bool>* stop = nullptr;  // may be null
  const std::function<void(const std::filesystem::path&)>* before_recheck = nullptr;  // may be null or empty
  WorkerCounters* counters = nullptr;
  BuildBatch* batch = nullptr;
};

// The worker threads of one build. Each takes the next candidate until none
// is left, the stop flag is set or the pool is stopped. A candidate ends
// added to the batch, counted as finished without indexing (binary or
// unreadable), or dropped uncounted (changed while read, grown past the rich
// limit, extraction cancelled, undecodable, reading stopped).
class IndexWorkers {
 public:
  explicit IndexWorkers(const WorkerSetup& setup);
  // Stops the pool.
  ~IndexWorkers();

  IndexWorkers(const IndexWorkers&) = delete;
  IndexWorkers& operator=(const IndexWorkers&) = delete;

  // Starts `count` more workers, each counted in the batch's `running`
  // before it starts. May throw when a thread cannot be started; those
  // already started keep running.
  void start(std::uint32_t count);
  // Closes the batch, raises the abort flag and joins every worker.
  void stop();

 private:
  struct Worker;

  void read_all();
  void read_candidate(const BuildCandidate& candidate, Worker& worker);
  void read_one(const BuildCandidate& candidate, const std::filesystem::path& path, FileStamp stamp,
                std::ifstream& in, Worker& worker);
  void read_rich(const std::filesystem::path& path, FileStamp stamp, std::ifstream& in, Worker& worker);
  // The file still has the stamp's size and time and all of it was read.
  bool unchanged(const std::filesystem::path& path, FileStamp stamp, std::uint64_t bytes_read) const;
  void count_unreadable(const BuildCandidate& candidate);
  bool cancelled() const;

  WorkerSetup setup_;
  std::atomic<bool> abort_{false};
  std::vector<std::thread> threads_;
};

}  // namespace editor::cidx::detail
