// The update service against a scripted local server: when the scheduler
// checks, what each feed leads to, what a download leaves on disk, and the
// install step around the installer.
#include "AppTest.h"

#include "ScriptedHttpServer.h"
#include "UpdateServiceFixtures.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/Version.h"
#include "app/updates/ReleaseSignature.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using namespace kiv_app;
using namespace kiv_app::updates;
using namespace update_service_fixtures;
using namespace Qt::StringLiterals;


namespace {

constexpr qint64 kHourMs = 3'600'000;

// A fresh service over a fresh server, with every setting and the stored
// check time back at their defaults.
struct Rig {
  Rig() {
    QSettings().remove(QLatin1String(UpdateService::kLastCheckKey));
    SettingsStore::instance().reset_key(settings::kUpdatesAuto);
    SettingsStore::instance().reset_key(settings::kUpdatesInterval);
    service = std::make_unique<UpdateService>(service_config(server, record));
    service->discard_cached_downloads();
  }
  qint64 now() const { return QDateTime::currentMSecsSinceEpoch() + record.clock_offset_ms; }
  void set_last_check(qint64 ms) { QSettings().setValue(QLatin1String(UpdateService::kLastCheckKey), ms); }

  ScriptedHttpServer server;
  ServiceRecorder record;
  std::unique_ptr<UpdateService> service;
};

// Holds the asset back: the download stays in Downloading.
void stall_asset(Rig& rig) {
  serve_update(rig.server, asset_bytes());
  rig.server.serve(kAssetPath, {200, asset_bytes(), 0, 0, 100});
}

}  // namespace

class UpdateServiceTest : public QObject {
  Q_OBJECT

 private slots:
  void maybeCheckFollowsTheIntervalAndTheState_data() {
    QTest::addColumn<QString>("interval");  // "" : no stored value
    QTest::addColumn<qint64>("age_ms");     // now - last check; -1: never checked
    QTest::addColumn<bool>("auto_on");
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("checks");
    const qint64 day = UpdateService::kDayMs;
    QTest::newRow("day, 23 h") << u"day"_s << 23 * kHourMs << true << State::Idle << false;
    QTest::newRow("day, 24 h") << u"day"_s << day << true << State::Idle << true;
    QTest::newRow("missing, 6 days") << QString() << 6 * day << true << State::Idle << false;
    QTest::newRow("missing, 7 days") << QString() << 7 * day << true << State::Idle << true;
    QTest::newRow("fortnight, 6 days") << u"fortnight"_s << 6 * day << true << State::Idle << false;
    QTest::newRow("fortnight, 7 days") << u"fortnight"_s << 7 * day << true << State::Idle << true;
    QTest::newRow("month, 29 days") << u"month"_s << 29 * day << true << State::Idle << false;
    QTest::newRow("month, 30 days") << u"month"_s << 30 * day << true << State::Idle << true;
    QTest::newRow("never checked") << u"day"_s << qint64(-1) << true << State::Idle << true;
    QTest::newRow("check in the future") << u"day"_s << -kHourMs << true << State::Idle << true;
    QTest::newRow("auto off") << u"day"_s << qint64(-1) << false << State::Idle << false;
    QTest::newRow("up to date") << u"day"_s << qint64(-1) << true << State::UpToDate << true;
    QTest::newRow("checking") << u"day"_s << qint64(-1) << true << State::Checking << false;
    QTest::newRow("downloading") << u"day"_s << qint64(-1) << true << State::Downloading << false;
    QTest::newRow("ready") << u"day"_s << qint64(-1) << true << State::Ready << false;
  }
  void maybeCheckFollowsTheIntervalAndTheState() {
    QFETCH(QString, interval);
    QFETCH(qint64, age_ms);
    QFETCH(bool, auto_on);
    QFETCH(State, state);
    QFETCH(bool, checks);
    Rig rig;
    if (state == State::Checking) rig.server.serve(kFeedRoute, {200, "{}", 0, 0, 0});
    else if (state == State::Downloading) stall_asset(rig);
    else serve_update(rig.server, asset_bytes());
    if (state == State::UpToDate) {
      rig.server.serve(kFeedRoute, {200, feed_for(QLatin1String(kApplicationVersion), u"http://x/a"_s, "a")});
    }
    if (state != State::Idle) QVERIFY(reach(*rig.service, state));
    const int feeds = rig.server.requests_for(kFeedRoute);
    if (!interval.isEmpty()) SettingsStore::instance().setValue(settings::kUpdatesInterval, interval);
    SettingsStore::instance().setValue(settings::kUpdatesAuto, auto_on);
    if (age_ms >= 0 || age_ms < -1) rig.set_last_check(rig.now() - age_ms);
    else QSettings().remove(QLatin1String(UpdateService::kLastCheckKey));

    rig.service->maybe_check();
    QCOMPARE(rig.service->state() == State::Checking && state != State::Checking, checks);
    if (checks) {
      QCOMPARE(rig.service->trigger(), Trigger::Automatic);
      QTRY_COMPARE(rig.server.requests_for(kFeedRoute), feeds + 1);
    }
    rig.service->cancel();
  }

  void theSchedulerStartsOnce() {
    Rig rig;
    rig.service->start_scheduler();
    rig.service->start_scheduler();
    int repeating = 0;
    for (const QTimer* timer : rig.service->findChildren<QTimer*>()) {
      if (!timer->isSingleShot() && timer->isActive()) {
        ++repeating;
        QCOMPARE(timer->interval(), UpdateService::kSchedulerIntervalMs);
      }
    }
    QCOMPARE(repeating, 1);
  }

  void anAutomaticFailureHoldsTheSchedulerForAnHour() {
    Rig rig;
    rig.server.serve(kFeedRoute, {500, "down"});
    rig.service->maybe_check();
    QTRY_COMPARE(rig.service->state(), State::Failed);
    QVERIFY(rig.service->error_text().startsWith(u"Could not reach the update server ("_s));

    rig.service->maybe_check();
    QCOMPARE(rig.service->state(), State::Failed);  // held back
    rig.record.clock_offset_ms = kHourMs + 1000;
    rig.service->maybe_check();
    QCOMPARE(rig.service->state(), State::Checking);  // the hour is over
    QTRY_COMPARE(rig.service->state(), State::Failed);

    // Armed again by that failure; a clock turned back by more than a
    // backoff leaves a deadline too far ahead to be real.
    rig.record.clock_offset_ms = -2 * kHourMs;
    rig.service->maybe_check();
    QCOMPARE(rig.service->state(), State::Checking);
    QTRY_COMPARE(rig.service->state(), State::Failed);
  }

  void aManualCheckIsNeverHeldAndNeverArmsTheBackoff() {
    Rig rig;
    rig.server.serve(kFeedRoute, {500, "down"});
    rig.service->maybe_check();
    QTRY_COMPARE(rig.service->state(), State::Failed);
    rig.service->check(Trigger::Manual);
    QCOMPARE(rig.service->state(), State::Checking);
    QTRY_COMPARE(rig.service->state(), State::Failed);
    QCOMPARE(rig.server.requests_for(kFeedRoute), 2);

    Rig manual;
    manual.server.serve(kFeedRoute, {500, "down"});
    manual.service->check(Trigger::Manual);
    QTRY_COMPARE(manual.service->state(), State::Failed);
    manual.service->maybe_check();
    QCOMPARE(manual.service->state(), State::Checking);
    manual.service->cancel();
  }

  void eachFeedLeadsToItsOutcome_data() {
    QTest::addColumn<QByteArray>("feed");  // "%URL%" stands for the asset's address
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("text");  // the error or the required-system text; a prefix
    QTest::addColumn<bool>("stores_check_time");
    const QByteArray asset = asset_bytes();
    const QString platform = current_platform_id();
    QTest::newRow("same version") << feed_for(QLatin1String(kApplicationVersion), u"%URL%"_s, asset)
                                  << State::UpToDate << QString() << true;
    QTest::newRow("only another machine's file")
        << feed_for(kNewVersion, u"%URL%"_s, asset, u"linux-arm64"_s == platform ? u"linux-x64"_s : u"linux-arm64"_s)
        << State::UpToDate << QString() << true;
    QTest::newRow("newer system needed") << feed_for(kNewVersion, u"%URL%"_s, asset, platform, u"99.0"_s)
                                         << State::UpToDate << u"glibc 99.0"_s << true;
    QTest::newRow("https file under an http feed")
        << feed_for(kNewVersion, u"https://127.0.0.1/"_s + kAssetFile, asset) << State::Failed
        << u"Could not verify the update's authenticity, download cancelled. Try checking for updates later."_s
        << false;
    QTest::newRow("broken feed") << QByteArray("{\"version\": ") << State::Failed
                                 << u"Could not read the update list (manifest is not valid JSON: "_s << false;
    QTest::newRow("newer") << feed_for(kNewVersion, u"%URL%"_s, asset) << State::Available << QString() << true;
  }
  void eachFeedLeadsToItsOutcome() {
    QFETCH(QByteArray, feed);
    QFETCH(State, state);
    QFETCH(QString, text);
    QFETCH(bool, stores_check_time);
    Rig rig;
    // Off, so that an acceptable file would not be fetched by itself and a
    // refused one shows that it was not.
    rig.record.install_possible = false;
    feed.replace("%URL%", rig.server.url(kAssetPath).toString().toUtf8());
    rig.server.serve(kFeedRoute, {200, feed});
    rig.server.serve(kAssetPath, {200, asset_bytes()});
    rig.service->check(Trigger::Automatic);
    QTRY_VERIFY(rig.service->state() != State::Checking);
    QCOMPARE(rig.service->state(), state);
    const QString shown = state == State::Failed ? rig.service->error_text() : rig.service->required_system_text();
    QVERIFY2(text.isEmpty() ? shown.isEmpty() : shown.startsWith(text), qPrintable(shown));
    if (QTest::currentDataTag() == "broken feed"_ba) QVERIFY(shown.endsWith(u"). Try checking for updates later."_s));
    QCOMPARE(rig.service->last_check_ms() > 0, stores_check_time);
    QCOMPARE(rig.server.requests_for(kAssetPath), 0);
    QCOMPARE(rig.server.requests.value(0).user_agent, user_agent().toUtf8());
  }

  void aVerifiedDownloadIsReadyWithItsSignature() {
    Rig rig;
    serve_update(rig.server, asset_bytes());
    QVERIFY(reach(*rig.service, State::Available));
    QSignalSpy progress(rig.service.get(), &UpdateService::progressChanged);
    QSignalSpy ready(rig.service.get(), &UpdateService::updateReady);
    QList<State> state_at_progress;
    connect(rig.service.get(), &UpdateService::progressChanged, this,
            [&] { state_at_progress << rig.service->state(); });
    rig.service->download();
    QCOMPARE(rig.service->state(), State::Downloading);
    QTRY_COMPARE(rig.service->state(), State::Ready);

    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready[0][0].toString(), kNewVersion);
    QVERIFY(progress.size() > 2);
    for (qsizetype i = 1; i + 1 < progress.size(); ++i) QVERIFY(progress[i][0].toInt() > progress[i - 1][0].toInt());
    QCOMPARE(progress.last()[0].toInt(), 100);
    QCOMPARE(progress[progress.size() - 2][0].toInt(), 100);  // the last chunk reached it already
    QCOMPARE(state_at_progress.last(), State::Downloading);
    const QString path = rig.service->ready_path();
    QCOMPARE(path, rig.service->cache_dir() + u'/' + kAssetFile);
    QCOMPARE(update_fixtures_read(path), asset_bytes());
    QCOMPARE(update_fixtures_read(signature_path_for(path)), QByteArray(64, 's'));
    QCOMPARE(cached_files(*rig.service), (QStringList{kAssetFile, kAssetFile + u".sig"_s}));
    QCOMPARE(rig.server.requests_for(kAssetPath + u".sig"_s), 1);
    for (const auto& request : rig.server.requests) QCOMPARE(request.user_agent, user_agent().toUtf8());
    QVERIFY(rig.service->last_check_ms() > 0);

    // A verified download is never replaced by a new check.
    rig.service->check(Trigger::Manual);
    QCOMPARE(rig.service->state(), State::Ready);
    rig.service->discard_cached_downloads();
    QCOMPARE(cached_files(*rig.service), QStringList());
  }

  void aBadDownloadFailsAndLeavesNoFile_data() {
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QByteArray>("signature");  // "404": none
    QTest::addColumn<QString>("text");          // a prefix
    QByteArray changed = asset_bytes();
    changed[1234] = '#';
    const QByteArray good_signature(64, 's');
    QTest::newRow("one byte more") << asset_bytes() + 'x' << good_signature
                                   << u"The downloaded file turned out to be larger than expected, download stopped. "
                                      "Try again later."_s;
    QTest::newRow("one byte changed") << changed << good_signature
                                      << u"The downloaded update failed its integrity check. Try downloading it again."_s;
    QTest::newRow("fewer bytes") << asset_bytes().chopped(1) << good_signature
                                 << u"The downloaded file has the wrong size. Try downloading it again."_s;
    QTest::newRow("65-byte signature") << asset_bytes() << QByteArray(65, 's')
                                       << u"The downloaded file turned out to be larger than expected, download "
                                          "stopped. Try again later."_s;
    QTest::newRow("short signature") << asset_bytes() << QByteArray(63, 's')
                                     << u"The downloaded file has the wrong size. Try downloading it again."_s;
    QTest::newRow("no signature") << asset_bytes() << QByteArray("404") << u"The download did not finish ("_s;
  }
  void aBadDownloadFailsAndLeavesNoFile() {
    QFETCH(QByteArray, served);
    QFETCH(QByteArray, signature);
    QFETCH(QString, text);
    Rig rig;
    const ScriptedHttpServer::Reply signature_reply =
        signature == "404" ? ScriptedHttpServer::Reply{404, "gone"} : ScriptedHttpServer::Reply{200, signature};
    serve_update(rig.server, served, asset_bytes(), signature_reply);
    QVERIFY(reach(*rig.service, State::Available));
    rig.service->download();
    QTRY_COMPARE(rig.service->state(), State::Failed);
    QVERIFY2(rig.service->error_text().startsWith(text), qPrintable(rig.service->error_text()));
    QVERIFY(rig.service->ready_path().isEmpty());
    QTRY_COMPARE(cached_files(*rig.service), QStringList());
  }

  void cancellingADownloadLeavesNothingAndStoresTheCheckTime() {
    Rig rig;
    stall_asset(rig);
    QVERIFY(reach(*rig.service, State::Downloading));
    QTRY_VERIFY(rig.service->last_percent() > 0);
    QSettings().remove(QLatin1String(UpdateService::kLastCheckKey));
    rig.service->cancel();
    QCOMPARE(rig.service->state(), State::Idle);
    QVERIFY(rig.service->last_check_ms() > 0);
    QCOMPARE(cached_files(*rig.service), QStringList());
  }

  void turningAutoOffEndsOnlyAnAutomaticDownload() {
    Rig automatic;
    stall_asset(automatic);
    automatic.service->maybe_check();
    QTRY_COMPARE(automatic.service->state(), State::Downloading);
    SettingsStore::instance().setValue(settings::kUpdatesAuto, false);
    QCOMPARE(automatic.service->state(), State::Idle);
    QCOMPARE(cached_files(*automatic.service), QStringList());

    Rig manual;
    stall_asset(manual);
    QVERIFY(reach(*manual.service, State::Downloading));
    SettingsStore::instance().setValue(settings::kUpdatesAuto, false);
    QCOMPARE(manual.service->state(), State::Downloading);
    manual.service->cancel();
  }

  void checkIsIgnoredWhileBusyOrReady_data() {
    QTest::addColumn<State>("state");
    QTest::newRow("checking") << State::Checking;
    QTest::newRow("downloading") << State::Downloading;
    QTest::newRow("ready") << State::Ready;
    QTest::newRow("installing") << State::Installing;
  }
  void checkIsIgnoredWhileBusyOrReady() {
    QFETCH(State, state);
    Rig rig;
    if (state == State::Checking) rig.server.serve(kFeedRoute, {200, "{}", 0, 0, 0});
    else if (state == State::Downloading) stall_asset(rig);
    else serve_update(rig.server, asset_bytes());
    QVERIFY(reach(*rig.service, state));
    QSignalSpy changes(rig.service.get(), &UpdateService::stateChanged);
    rig.service->check(Trigger::Manual);
    QCOMPARE(changes.size(), 0);
    QTRY_COMPARE(rig.server.requests_for(kFeedRoute), 1);
    rig.service->installing_timed_out();
    rig.service->cancel();
  }

  void installingReverifiesAndHandsOverTheFile() {
    Rig rig;
    serve_update(rig.server, asset_bytes());
    QVERIFY(reach(*rig.service, State::Ready));
    const QString path = rig.service->ready_path();

    rig.record.install_result = false;
    QVERIFY(!rig.service->install_and_restart());  // refused without a word
    QCOMPARE(rig.service->state(), State::Ready);
    QCOMPARE(rig.record.installed, QStringList{path});

    rig.record.install_result = true;
    QVERIFY(rig.service->install_and_restart());
    QCOMPARE(rig.service->state(), State::Installing);
    QCOMPARE(rig.record.quits, 1);
    const auto watchdogs = rig.service->findChildren<QTimer*>();
    QVERIFY(std::any_of(watchdogs.begin(), watchdogs.end(), [](const QTimer* timer) {
      return timer->isActive() && timer->isSingleShot() && timer->interval() == UpdateService::kInstallingWatchdogMs;
    }));
    QVERIFY(!rig.service->install_and_restart());
    QCOMPARE(rig.record.quits, 1);

    rig.service->installing_timed_out();
    QCOMPARE(rig.service->state(), State::Failed);
    QVERIFY(rig.service->error_text().startsWith(
        u"Installation did not finish with the application closing as expected. The installer may have hit an "
        "error or may still be running in the background."_s));
  }

  void anInstallerMessageFails() {
    Rig rig;
    serve_update(rig.server, asset_bytes());
    QVERIFY(reach(*rig.service, State::Ready));
    rig.record.install_result = false;
    rig.record.install_message = u"The update is not signed."_s;
    QVERIFY(!rig.service->install_and_restart());
    QCOMPARE(rig.service->state(), State::Failed);
    QCOMPARE(rig.service->error_text(), u"The update is not signed."_s);
    QCOMPARE(rig.record.quits, 0);
  }

  void aFileChangedAfterReadyIsDeleted() {
    Rig rig;
    serve_update(rig.server, asset_bytes());
    QVERIFY(reach(*rig.service, State::Ready));
    const QString path = rig.service->ready_path();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(10);
    file.write("#");
    file.close();

    QVERIFY(!rig.service->install_and_restart());
    QCOMPARE(rig.service->state(), State::Failed);
    QCOMPARE(rig.service->error_text(),
             u"Could not verify the update's authenticity, the file was deleted. Download the update again."_s);
    QVERIFY(rig.record.installed.isEmpty());
    QCOMPARE(cached_files(*rig.service), QStringList());
  }

 private:
  static QByteArray update_fixtures_read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
};

KIV_APP_TEST_MAIN(UpdateServiceTest)
#include "UpdateServiceTest.moc"
