// The update service's two waits that take real time: the scheduler's first
// check about 10 s after it starts, and a download that goes silent for
// 15 s.
#include "AppTest.h"

#include "ScriptedHttpServer.h"
#include "UpdateServiceFixtures.h"

#include <QElapsedTimer>
#include <QSettings>

using namespace kiv_app::updates;
using namespace update_service_fixtures;
using namespace Qt::StringLiterals;

class UpdateServiceSlowTest : public QObject {
  Q_OBJECT

 private slots:
  void theSchedulerChecksTenSecondsAfterItStarts() {
    ScriptedHttpServer server;
    ServiceRecorder record;
    server.serve(kFeedRoute, {500, "down"});
    UpdateService service(service_config(server, record));
    QElapsedTimer clock;
    clock.start();
    service.start_scheduler();
    QTRY_VERIFY_WITH_TIMEOUT(server.requests_for(kFeedRoute) == 1, 20'000);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= UpdateService::kFirstCheckDelayMs * 95 / 100,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(service.trigger(), Trigger::Automatic);
  }

  void aSilentDownloadStalls() {
    ScriptedHttpServer server;
    ServiceRecorder record;
    serve_update(server, asset_bytes());
    server.serve(kAssetPath, {200, asset_bytes(), 0, 0, 100});
    UpdateService service(service_config(server, record));
    QVERIFY(reach(service, State::Downloading));
    QTRY_VERIFY_WITH_TIMEOUT(service.state() == State::Failed, 25'000);
    QCOMPARE(service.error_text(),
             u"The download stalled and was stopped. Check your Internet connection and try again."_s);
    QCOMPARE(cached_files(service), QStringList());
  }
};

KIV_APP_TEST_MAIN(UpdateServiceSlowTest)
#include "UpdateServiceSlowTest.moc"
