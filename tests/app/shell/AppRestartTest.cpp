/*
 * Checks three parts of restarting: deriving the .app folder from an executable path, starting a
 * new process, and the armed flag. The path cases run from a table. The relaunch case runs a
 * separate helper program, so the test process itself is not restarted, and the new process
 * reports back through a file named in the environment.
 */
#include <QProcess>
#include <QTemporaryDir>

#include "AppTest.h"
#include "app/shell/AppRestart.h"

using kiv_app::app_restart::app_bundle_path;

class AppRestartTest : public QObject {
  Q_OBJECT

 private slots:
  void bundlePathIsTheAppFolderAboveContentsMacOS_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("bundle");
    QTest::newRow("bundle") << "/Applications/Kiv.app/Contents/MacOS/Kiv"
                            << "/Applications/Kiv.app";
    QTest::newRow("relative") << "Kiv.app/Contents/MacOS/Kiv"
                              << "Kiv.app";
    // Nothing precedes Contents here, so there is no folder that could end in .app and the result
    // is empty.
    QTest::newRow("three parts") << "Contents/MacOS/Kiv"
                                 << "";
    QTest::newRow("build tree") << "/work/build/bin/kiv"
                                << "";
    QTest::newRow("no .app") << "/Applications/Kiv/Contents/MacOS/Kiv"
                             << "";
    // Matching is exact in case and depth: .APP, macos and an extra folder below MacOS each give
    // an empty path.
    QTest::newRow("upper-case .APP") << "/Applications/Kiv.APP/Contents/MacOS/Kiv"
                                     << "";
    QTest::newRow("lower-case macos") << "/Applications/Kiv.app/Contents/macos/Kiv"
                                      << "";
    QTest::newRow("deeper") << "/Applications/Kiv.app/Contents/MacOS/bin/Kiv"
                            << "";
  }
  void bundlePathIsTheAppFolderAboveContentsMacOS() {
    QFETCH(QString, executable);
    QFETCH(QString, bundle);
    QCOMPARE(app_bundle_path(executable), bundle);
  }

  void relaunchStartsTheRunningProgramAgain() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString marker = folder.filePath(QStringLiteral("started"));
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KIV_RESTART_MARKER"), marker);
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(KIV_RESTART_HELPER), {QStringLiteral("--relaunch")});
    QVERIFY(helper.waitForStarted());
    // Read before waiting, since QProcess reports process id 0 once the process has finished.
    const qint64 relauncher = helper.processId();
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    const auto written = [&marker] {
      QFile file(marker);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The helper can exit before the process it started has written the marker, so this polls; a
    // missing file reads as empty.
    QTRY_VERIFY_WITH_TIMEOUT(!written().isEmpty(), 30000);
    QVERIFY(written().toLongLong() != relauncher);
  }

  void armedStaysTrueOnceArmed() {
    // The relaunch case runs in another process, so nothing has armed this one yet.
    QVERIFY(!kiv_app::app_restart::armed());
    kiv_app::app_restart::arm();
    QVERIFY(kiv_app::app_restart::armed());
    kiv_app::app_restart::arm();
    QVERIFY(kiv_app::app_restart::armed());
  }
};

KIV_APP_TEST_MAIN(AppRestartTest)
#include "AppRestartTest.moc"
