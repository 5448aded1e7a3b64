// The quit handler over the program's own services: what it marks in the
// settings, and that the content indexes stop while the file tables still
// run. A program of its own, since the services stop for good.
#include "AppTest.h"

#include "tests/app/services/ContentIndexTestSupport.h"
#include "app/session/OpenJournal.h"
#include "app/session/SessionRecord.h"
#include "app/shell/StartUp.h"

#include <QSettings>
#include <QTimer>

#include <atomic>

using namespace content_index_test;

class QuitHandlerTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;

 private slots:
  void marksACleanEndAndStopsTheIndexesBeforeTheTables() {
    Index& indexes = Index::instance();
    Service& tables = Service::instance();
    Builds builds;
    builds.hold(true);
    // What the file tables were doing when the build was told to stop.
    std::atomic<int> watched_at_stop{-1};
    const Project project = make_project(temp_.filePath("quit"), {"src"}, {"a.txt"});
    QVERIFY(!project.file.isEmpty());
    const QString root = project.folders.front();
    indexes.set_seam({[&](const editor::FileTableSnapshot& snapshot, const cidx::BuildOptions& options) {
                        cidx::BuildResult result = builds.run(snapshot, options);
                        watched_at_stop = tables.is_watched(root) ? 1 : 0;
                        return result;
                      },
                      {}});
    kiv_app::connect_quit_handler(*qApp);

    QObject window;
    QVERIFY(file_table_test::registered(tables, window, {project.root(0)}));
    QTRY_COMPARE_WITH_TIMEOUT(builds.count(), 1, file_table_test::kScanTimeoutMs);
    QVERIFY(tables.is_watched(root));
    kiv_app::session::mark_running();
    {
      kiv_app::journal::OpenAttempt shown(temp_.filePath("quit/src/a.txt"));
      kiv_app::journal::hold(shown);
    }

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();

    QVERIFY(builds.call(0).returned);
    QVERIFY(builds.call(0).stopped);
    QCOMPARE(watched_at_stop.load(), 1);
    QVERIFY(!tables.is_watched(root));
    QVERIFY(kiv_app::session::was_clean_shutdown());
    QVERIFY(!QSettings().contains(kiv_app::journal::kPendingOpenKey));
  }
};

KIV_APP_TEST_MAIN(QuitHandlerTest)
#include "QuitHandlerTest.moc"
