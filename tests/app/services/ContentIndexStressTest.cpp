#include "AppTest.h"

#include "ContentIndexTestSupport.h"

#include <atomic>
#include <thread>

using namespace content_index_test;

namespace {

constexpr int kRounds = 100;

// Puts a copy of `backup` at `dir` in one rename, so a search never opens a
// half-copied folder.
bool restore(const QString& backup, const QString& dir) {
  const QString staging = dir + ".staging";
  std::error_code error;
  fs::copy(Service::fs_path(backup), Service::fs_path(staging), fs::copy_options::recursive, error);
  return !error && QDir().rename(staging, dir);
}

}  // namespace

// Searches take and drop indexes on two threads while a third forgets the
// folder over and over, as the file-table worker would, and the folder is
// put back between rounds. Every deletion must happen once no search holds
// the folder's index, and never while one is opened.
class ContentIndexStressTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;

 private slots:
  void searchesAndForgettingRaceSafely() {
    QStringList files;
    for (int i = 0; i < 20; ++i)
      files << QStringLiteral("f%1.txt").arg(i);
    const Project project = make_project(temp_.path() + "/stress", {"src"}, files);
    const Service::Root root = project.root(0);
    const QString dir = index_dir(root);
    const QString backup = temp_.path() + "/backup";
    Rig rig;
    QObject window;
    QVERIFY(file_table_test::registered(rig.tables.service, window, {root}));
    QVERIFY(settled(rig.index));
    std::error_code error;
    fs::copy(Service::fs_path(dir), Service::fs_path(backup), fs::copy_options::recursive, error);
    QVERIFY(!error);

    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> handed_out{0};
    const auto search = [&] {
      while (!done) {
        if (const auto index = rig.index.search_index(root.path)) {
          // A handed-out index stays readable however the folder changes.
          if (!index->index().views.empty() && index->index().views.front().file_count() > 0)
            ++handed_out;
        }
        std::this_thread::yield();
      }
    };
    std::thread first(search), second(search);
    int failed_round = -1;
    for (int round = 0; round < kRounds && failed_round < 0; ++round) {
      std::thread forgetting([&] { rig.index.forget_index(dir); });
      forgetting.join();
      const bool gone = QTest::qWaitFor([&] { return !QFileInfo::exists(dir) && rig.index.idle(); }, 10000);
      if (!gone || !restore(backup, dir))
        failed_round = round;
    }
    done = true;
    first.join();
    second.join();
    QCOMPARE(failed_round, -1);
    QVERIFY(handed_out > 0);

    rig.index.forget_index(dir);
    QVERIFY(!QFileInfo::exists(dir));
  }
};

KIV_APP_TEST_MAIN(ContentIndexStressTest)
#include "ContentIndexStressTest.moc"
