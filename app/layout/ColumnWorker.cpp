/*
 * Splits a byte buffer into chunks, tallies each in a pool task and joins the tallies into one set
 * of marks. start sets up a slot per chunk and submits the tasks; each emits its tallies, which a
 * queued connection carries to on_piece on this object's own thread. The slots and the count of
 * missing chunks are therefore touched on that thread alone and need no lock.
 */
#include "app/layout/ColumnWorker.h"

#include <algorithm>
#include <utility>

namespace kiv_app {

ColumnWorker::ColumnWorker(QObject* parent) : QObject(parent) {
  qRegisterMetaType<ColumnWorker::Piece>();
  qRegisterMetaType<ColumnWorker::Key>();
  qRegisterMetaType<editor::layout::ColumnMarks>();
  connect(this, &ColumnWorker::piece_counted, this, &ColumnWorker::on_piece, Qt::QueuedConnection);
}

ColumnWorker::~ColumnWorker() {
  cancel();
  // A running task emits on this object.
  if (scheduler_) scheduler_->drain_to_quiescent(TaskClass::Layout);
}

void ColumnWorker::set_scheduler(BackgroundScheduler* scheduler) { scheduler_ = scheduler; }

void ColumnWorker::start(const Key& key, editor::PieceTable::OriginalShare original) {
  cancel();
  if (!scheduler_) return;
  job_ = job_ + 1;
  key_ = key;
  stop_ = std::make_shared<std::atomic<bool>>(false);
  const std::uint64_t size = original.bytes.size();
  // Rounds up: 8,388,609 bytes make two chunks, the second of one byte, and an empty buffer makes
  // none.
  const std::uint64_t chunks = (size + kChunkBytes - 1) / kChunkBytes;
  pieces_.assign(chunks, {});
  missing_ = chunks;
  // Without tasks no piece would arrive to trigger the signal, so it is emitted here, before start
  // returns.
  if (chunks == 0) {
    cancel();
    emit counted(key, editor::layout::ColumnMarks());
    return;
  }
  auto shared = std::make_shared<const editor::PieceTable::OriginalShare>(std::move(original));
  for (std::uint64_t chunk = 0; chunk < chunks; ++chunk) {
    scheduler_->submit({TaskClass::Layout, PriorityKey{PriorityBand::Visible, 0, 0}, 0, false, 0,
                        [this, shared, stop = stop_, job = job_, chunk](const BackgroundScheduler::CancelToken& cancel) {
                          if (stop->load(std::memory_order_acquire) || cancel->load(std::memory_order_acquire)) return;
                          const std::uint64_t from = chunk * kChunkBytes;
                          const std::uint64_t to = std::min<std::uint64_t>(from + kChunkBytes, shared->bytes.size());
                          emit piece_counted(
                              Piece{job, chunk, editor::layout::ColumnMarks::piece_tallies(shared->bytes, from, to)});
                        }});
  }
}

void ColumnWorker::cancel() {
  if (stop_) stop_->store(true, std::memory_order_release);
  stop_.reset();
  job_ = 0;
  pieces_.clear();
  missing_ = 0;
}

bool ColumnWorker::counting(const Key& key) const {
  return job_ != 0 && key.version == key_.version && key.data == key_.data && key.size == key_.size;
}

void ColumnWorker::on_piece(Piece piece) {
  if (job_ == 0 || piece.job != job_ || piece.chunk >= pieces_.size() || missing_ == 0) return;
  pieces_[piece.chunk] = std::move(piece.tallies);
  if (--missing_ > 0) return;
  // Tasks finish in any order; the slots, indexed by chunk, put the tallies back in byte order.
  std::vector<editor::layout::CellTally> all;
  for (std::vector<editor::layout::CellTally>& part : pieces_) all.insert(all.end(), part.begin(), part.end());
  const Key key = key_;
  // The job is cleared before the signal goes out, so a slot that calls start from it does not
  // have its new job wiped here.
  cancel();
  emit counted(key, editor::layout::ColumnMarks::from_pieces(all));
}

}  // namespace kiv_app
