// Registrations, releases and rule changes from three windows while scans
// run and another thread keeps asking for snapshots and learning verdicts.
// Meant for the sanitizers: a data race, a use after free or a deadlock here
// is a fault of the service's locking.
#include "AppTest.h"

#include "FileTableTestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <random>
#include <thread>

using namespace file_table_test;

class FileTableStressTest : public QObject {
  Q_OBJECT

 private slots:
  void churnWhileScanning() {
    QTemporaryDir temp;
    constexpr int kRoots = 5;
    constexpr int kFilesPerFolder = 40;
    QStringList paths;
    QStringList files;
    for (int folder = 0; folder < 5; ++folder) {
      for (int file = 0; file < kFilesPerFolder; ++file)
        files << QStringLiteral("d%1/f%2.%3").arg(folder).arg(file).arg(file % 2 ? "txt" : "o");
    }
    for (int r = 0; r < kRoots; ++r) {
      paths << temp.path() + QStringLiteral("/root%1").arg(r);
      QVERIFY(make_tree(paths.back(), files));
    }
    const std::shared_ptr<const editor::RootRules> variants[] = {nullptr, excluding({"*.o"})};

    Service service;
    // Stopped and joined before the service goes, also when a check fails.
    struct Reader {
      std::atomic<bool> done{false};
      std::thread thread;
      ~Reader() {
        done = true;
        if (thread.joinable())
          thread.join();
      }
    } reader;
    reader.thread = std::thread([&] {
      std::mt19937 random(7);
      while (!reader.done) {
        const QString& path = paths[int(random() % kRoots)];
        const auto snapshot = service.snapshot(path);
        if (snapshot.table && snapshot.table->file_count() > 0)
          snapshot.table->set_verdict(random() % snapshot.table->file_count(), editor::FileVerdict::Text);
        service.root_of(path);
        service.rules(path);
        service.pending_changes(path);
        service.is_reconciling(path);
        service.is_rebuilding(path);
        service.is_watched(path);
        service.has_lost_changes(path);
      }
    });

    // Churn until many scans have come and gone under it.
    QSignalSpy finished(&service, &Service::reconcileFinished);
    QElapsedTimer elapsed;
    elapsed.start();
    QObject windows[3];
    std::mt19937 random(49);
    for (int step = 0; (step < 400 || finished.count() < 200) && elapsed.elapsed() < 60000; ++step) {
      QObject* window = &windows[random() % 3];
      if (random() % 8 == 0) {
        service.release(window);
      } else {
        QList<Service::Root> roots;
        for (int r = 0; r < kRoots; ++r) {
          if (random() % 2)
            roots.append({paths[r], {}, variants[random() % 2]});
        }
        service.set_roots(window, roots);
      }
      service.progress();
      QCoreApplication::processEvents();
    }

    QVERIFY(finished.count() >= 200);

    // Settle on one set: every root under the rules that drop "*.o".
    QList<Service::Root> final_roots;
    for (const QString& path : paths)
      final_roots.append({path, {}, variants[1]});
    service.release(&windows[1]);
    service.release(&windows[2]);
    service.set_roots(&windows[0], final_roots);
    QTRY_VERIFY_WITH_TIMEOUT(!service.progress().busy, 60000);
    reader.done = true;
    reader.thread.join();
    for (const QString& path : paths) {
      const auto snapshot = service.snapshot(path);
      QVERIFY2(snapshot.table, qPrintable(path));
      QCOMPARE(snapshot.table->file_count(), std::size_t(files.size() / 2));
    }
    service.shutdown();
  }
};

KIV_APP_TEST_MAIN(FileTableStressTest)
#include "FileTableStressTest.moc"
