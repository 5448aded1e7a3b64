// Builds the newline index of a large memory-mapped document block by block
// on the tab's background scheduler while the document is already shown.
// One job scans every block once, starting at a chosen block and spreading
// outwards from it, so the region the user looks at is indexed first; each
// block's newlines go back with `block_ready`, delivered queued to the text
// view, which hands them to the document. A new job (or a cancel) stops the
// previous one between two blocks.
//
//   worker.start({table.version(), table.original_data(), table.progressive_size(),
//                 table.index_block_size(), 0});
//   worker.cancel_and_drain();   // before the mapping may go away
//
// GUI thread only. The job reads the mapped bytes through `data`, which must
// stay valid until cancel_and_drain returns or the job delivered its last
// block; no job runs past the destructor.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <vector>

#include "app/layout/BackgroundScheduler.h"
#include "editor/text/BufferLineIndex.h"

namespace kiv_app {

class LineIndexWorker : public QObject {
  Q_OBJECT

 public:
  struct Job {
    std::uint64_t epoch = 0;         // the piece table's load version
    const char* data = nullptr;      // the original bytes (the mapping)
    std::uint64_t size = 0;          // bytes of the original
    std::uint64_t block_size = 0;    // the table's index block size
    std::uint64_t hint_block = 0;    // scanned first
  };

  struct Result {
    std::uint64_t epoch = 0;
    std::uint64_t block = 0;
    editor::BlockNewlines newlines;  // block-local offsets, ascending
    bool last = false;               // the final block of the job's order
  };

  explicit LineIndexWorker(QObject* parent = nullptr);
  // Cancels and drains the running job.
  ~LineIndexWorker() override;

  void set_scheduler(BackgroundScheduler* scheduler);
  // Supersedes every earlier job (a new generation of class LineIndex) and
  // queues this one at key (0, 0). Nothing without a scheduler.
  void start(const Job& job);
  // Returns once no line-index task is queued or running.
  void cancel_and_drain();

  // The blocks of a job in scan order: the hint (at most the last block),
  // then for i = 1, 2, ... the block i after it and the block i before it,
  // each while it exists.
  static std::vector<std::uint64_t> scan_order(std::uint64_t block_count, std::uint64_t hint_block);

 signals:
  void block_ready(kiv_app::LineIndexWorker::Result result);

 private:
  void run(const Job& job, const BackgroundScheduler::CancelToken& cancel);

  QPointer<BackgroundScheduler> scheduler_;
  std::uint64_t jobs_ = 0;  // jobs started; the generation of the latest
};

}  // namespace kiv_app

Q_DECLARE_METATYPE(kiv_app::LineIndexWorker::Result)
