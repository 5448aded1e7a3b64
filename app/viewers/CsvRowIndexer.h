// Finds the row starts of a large table's text on a thread of its own, so
// that opening or reloading a file of gigabytes never waits for the pass:
// the rows come back in batches, one per block scanned, delivered queued to
// the indexer's thread (the GUI thread), and the table grows as they come.
//
//   indexer->start(runs, size);   // runs: the text's bytes, in order
//   connect(indexer, &CsvRowIndexer::rowsFound, ...);   // starts, bytes scanned
//   indexer->stop();              // before the bytes may go away
//
// The runs point into the document's buffers and must stay valid until
// stop() returned or finished was emitted; stop() waits for at most one
// block's scan. Results of a stopped job are dropped. GUI thread only.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace kiv_app {

class CsvRowIndexer : public QObject {
  Q_OBJECT

 public:
  // Bytes scanned between two looks at the stop flag and two batches.
  static constexpr std::uint64_t kBlockBytes = 4 * 1024 * 1024;

  explicit CsvRowIndexer(QObject* parent = nullptr);
  // As stop().
  ~CsvRowIndexer() override;

  // Stops any running job, then scans `runs` (`size` bytes in all) from the
  // first byte on.
  void start(std::vector<std::string_view> runs, std::uint64_t size);
  // Returns once no job reads the text; its pending results are dropped.
  void stop();
  bool running() const { return running_; }

 signals:
  // Row starts found past the previous batch's, ascending, and the bytes
  // scanned so far.
  void rowsFound(const std::vector<std::uint64_t>& starts, std::uint64_t scanned);
  // The whole text was scanned (the row limit may have ended it early).
  void finished();

 private:
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::uint64_t job_ = 0;  // the running job's number; results of others are stale
  bool running_ = false;
};

}  // namespace kiv_app
