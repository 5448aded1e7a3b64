// A whole update on this platform: an installed bundle whose program runs
// the update service against a local feed finds the newer version, fetches
// it and its signature, starts the installer and quits; the swap script
// then puts the new bundle in place and starts it.
#include "AppTest.h"

#include "ScriptedHttpServer.h"
#include "UpdateFixtures.h"
#include "UpdateServiceFixtures.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace update_fixtures;
using namespace update_service_fixtures;
using namespace Qt::StringLiterals;

class UpdateEndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void aBundleUpdatesItselfFromTheFeed() {
    QTemporaryDir root;
    const InstallSetup setup = prepare_install(root.path());
    QVERIFY(!setup.archive.isEmpty());
    const QByteArray archive = read_file(setup.archive);
    ScriptedHttpServer server;
    const QString url = server.url(u"/Kiv-2.0.zip"_s).toString();
    server.serve(kFeedRoute, {200, feed_for(kNewVersion, url, archive)});
    server.serve(u"/Kiv-2.0.zip"_s, {200, archive});
    server.serve(u"/Kiv-2.0.zip.sig"_s, {200, read_file(kiv_app::updates::signature_path_for(setup.archive))});

    QProcess program;
    QSignalSpy finished(&program, &QProcess::finished);
    program.start(setup.bundle + u"/bin/kiv"_s, {u"update"_s, server.url(kFeedRoute).toString()});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60'000);
    QCOMPARE(program.readAllStandardOutput(), "installing\n"_ba);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(server.requests_for(u"/Kiv-2.0.zip"_s), 1);
    QCOMPARE(server.requests_for(u"/Kiv-2.0.zip.sig"_s), 1);

    const QString started = setup.apps + u'/' + QLatin1String(kNewStartedMarker);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 60'000);
    QCOMPARE(read_file(setup.bundle + u"/share/readme.txt"_s), "the new version\n"_ba);
    QVERIFY(staging_folders(setup.apps, u"Kiv"_s).isEmpty());
  }
};

KIV_APP_TEST_MAIN(UpdateEndToEndTest)
#include "UpdateEndToEndTest.moc"
