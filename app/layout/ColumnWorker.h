// Counts the column marks of a document's original buffer on the tab's
// background scheduler, for the layout manager's lines too long to shape
// (editor/layout/Columns.h). The buffer is cut into chunks of kChunkBytes,
// one task each, so every thread of the pool takes part; each task reads
// the original through a share the piece table hands out, which keeps the
// bytes in place whatever the table does meanwhile. The pieces come back
// queued to this object, and once all are in `counted` hands the marks to
// the view.
//
//   worker.start(layout.original_key(), table.share_original());
//   connect(&worker, &ColumnWorker::counted, view, &TextView::on_columns_counted);
//
// GUI thread only, except the task bodies. A new start or a cancel drops
// what the previous job still delivers; no task runs past the destructor.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/layout/BackgroundScheduler.h"
#include "editor/layout/Columns.h"
#include "editor/layout/LayoutManager.h"
#include "editor/text/PieceTable.h"

namespace kiv_app {

class ColumnWorker : public QObject {
  Q_OBJECT

 public:
  // Bytes one task counts; a multiple of the mark distance.
  static constexpr std::uint64_t kChunkBytes = 8 * 1'048'576;
  static_assert(kChunkBytes % editor::layout::kColumnMarkBytes == 0);

  using Key = editor::layout::LayoutManager::OriginalKey;

  // What one task counted: the tallies of its chunk's mark-sized pieces.
  struct Piece {
    std::uint64_t job = 0;
    std::uint64_t chunk = 0;
    std::vector<editor::layout::CellTally> tallies;
  };

  explicit ColumnWorker(QObject* parent = nullptr);
  ~ColumnWorker() override;

  // May be null: nothing is counted then.
  void set_scheduler(BackgroundScheduler* scheduler);
  // Counts the marks of `original` (the bytes `key` names) at band Visible,
  // in place of any job before it.
  void start(const Key& key, editor::PieceTable::OriginalShare original);
  // Drops the job; its running tasks stop at their next piece.
  void cancel();
  // A job was started for `key` and has not been cancelled.
  bool counting(const Key& key) const;

 signals:
  // On the GUI thread, once every piece of the job is in.
  void counted(kiv_app::ColumnWorker::Key key, editor::layout::ColumnMarks marks);
  // From a pool thread, delivered queued to on_piece.
  void piece_counted(kiv_app::ColumnWorker::Piece piece);

 private:
  void on_piece(Piece piece);

  QPointer<BackgroundScheduler> scheduler_;
  std::uint64_t job_ = 0;  // the current job's number, 0 for none
  Key key_;
  std::shared_ptr<std::atomic<bool>> stop_;  // set when the job is dropped
  std::vector<std::vector<editor::layout::CellTally>> pieces_;  // by chunk
  std::uint64_t missing_ = 0;                                    // chunks not yet in
};

}  // namespace kiv_app

Q_DECLARE_METATYPE(kiv_app::ColumnWorker::Piece)
Q_DECLARE_METATYPE(kiv_app::ColumnWorker::Key)
Q_DECLARE_METATYPE(editor::layout::ColumnMarks)
