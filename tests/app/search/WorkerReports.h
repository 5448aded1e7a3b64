// What the search panel's worker reported, recorded on the GUI thread. A
// QSignalSpy on the worker appends on the worker's thread while the test
// reads it on this one; these queued connections hand each report over.
//
//   WorkerReports reports(panel.worker_);
//   panel.start_search();
//   QVERIFY(reports.wait_finished(panel.epoch_, 20000));
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtTest>

#include "app/search/FindInFilesWorker.h"

namespace kiv_app_test {

class WorkerReports {
 public:
  struct Progress {
    quint64 epoch;
    qint64 files_done;
    qint64 files_total;
    qint64 matches;
  };

  explicit WorkerReports(kiv_app::FindInFilesWorker* worker) {
    QObject::connect(worker, &kiv_app::FindInFilesWorker::scanProgress, &receiver_,
                     [this](quint64 epoch, qint64 done, qint64 total, qint64 matches) {
                       progress.append({epoch, done, total, matches});
                     });
    QObject::connect(worker, &kiv_app::FindInFilesWorker::scanFinished, &receiver_,
                     [this](quint64 epoch, qint64, int, qint64, bool, const QString&) { finished.append(epoch); });
  }

  // Whether the search of `epoch` reported its end within timeout_ms.
  bool wait_finished(quint64 epoch, int timeout_ms) {
    return QTest::qWaitFor([&] { return finished.contains(epoch); }, timeout_ms);
  }

  QList<Progress> progress;
  // The epochs of the searches that ended, in order.
  QList<quint64> finished;

 private:
  // Made on the GUI thread, so the worker's reports queue to it.
  QObject receiver_;
};

}  // namespace kiv_app_test
