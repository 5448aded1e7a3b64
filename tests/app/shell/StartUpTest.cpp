/*
 * Starts real processes and checks what passes between them: paths from a second start to a
 * running first one, settings from the earlier store to the current one, and the single-instance
 * name from a restarting process to its successor. The children inherit the private home through
 * the environment, so test and children read the same settings. The cases share that home, so a
 * first process is killed and awaited, and the settings are cleared, before the next case runs.
 */
#include "AppTest.h"

#include "app/shell/SettingsMigration.h"
#include "app/shell/SingleInstance.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using kiv_app_test::kProgramTimeoutMs;

// startPrimary is not called on this temporary, so asking for the path does not claim the name
// under test.
QString socket_path() {
  return kiv_app::SingleInstance(kiv_app::single_instance_name()).socket_path();
}

// Whether an instance answers on the socket (a stale socket file does not).
bool instance_answers() {
  QLocalSocket probe;
  probe.connectToServer(socket_path());
  return probe.waitForConnected(kiv_app::SingleInstance::kConnectTimeoutMs);
}

}  // namespace

// Runs the program kiv itself, in the test's private home.
class StartUpTest : public QObject {
  Q_OBJECT

 private slots:
  void aSecondStartHandsAbsolutePathsToTheFirstAndExitsZero() {
    QProcess first;
    first.start(QStringLiteral(KIV_SINGLE_INSTANCE_HELPER), {kiv_app::single_instance_name()});
    QVERIFY(first.waitForStarted());
    // Without this wait the second start could run before the helper listens, find no primary and
    // stay open itself.
    QVERIFY(first.waitForReadyRead(kProgramTimeoutMs));
    QCOMPARE(first.readLine(), QByteArray("listening\n"));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess second;
    second.setWorkingDirectory(folder.path());
    second.start(QStringLiteral(KIV_PROGRAM), {"b.txt", "sub/a.txt", "b.txt", "/elsewhere/c"});
    QVERIFY(second.waitForFinished(kProgramTimeoutMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // Relative names resolve against the second process's working directory, not the first's:
    // "b.txt" becomes <folder>/b.txt, while "/elsewhere/c" stays as it is. Order and the repeated
    // "b.txt" are kept.
    const QString expected = QStringList{folder.filePath("b.txt"), folder.filePath("sub/a.txt"),
                                         folder.filePath("b.txt"), "/elsewhere/c"}
                                 .join(QLatin1Char('|'));
    // waitForReadyRead waits for new data only, so a line already buffered has to be looked for
    // first.
    QVERIFY(first.canReadLine() || first.waitForReadyRead(kProgramTimeoutMs));
    QCOMPARE(QString::fromUtf8(first.readLine()).trimmed(), expected);
    first.kill();
    QVERIFY(first.waitForFinished(kProgramTimeoutMs));
  }

  void theFirstStartListensAndASecondOneEndsAtOnce() {
    QProcess first;
    first.start(QStringLiteral(KIV_PROGRAM), QStringList{});
    QVERIFY(first.waitForStarted());
    // waitForStarted tells only that the process runs, so the socket is polled until it answers.
    QTRY_VERIFY_WITH_TIMEOUT(instance_answers(), kProgramTimeoutMs);

    QProcess second;
    second.start(QStringLiteral(KIV_PROGRAM), QStringList{});
    QVERIFY(second.waitForFinished(kProgramTimeoutMs));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    QVERIFY(first.waitForFinished(kProgramTimeoutMs));
  }

  void earlierSettingsAreMigratedBeforeTheLanguageIsRead() {
    QSettings().clear();
    QSettings earlier(QString(kiv_app::kEarlierOrganisation), QString(kiv_app::kEarlierApplication));
    earlier.setValue("settings/appearance/language", "es");
    // Written out now, because the child process reads the store from disk.
    earlier.sync();

    QProcess help;
    help.start(QStringLiteral(KIV_PROGRAM), {"--help"});
    QVERIFY(help.waitForFinished(kProgramTimeoutMs));
    QCOMPARE(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    QVERIFY2(text.contains("Editor de texto multiplataforma y extensible"), qPrintable(text));
    QVERIFY2(text.contains("Archivos o carpetas que abrir."), qPrintable(text));
    QVERIFY2(!text.contains("self-test"), qPrintable(text));
    // Syncing again also picks up what the child removed.
    earlier.sync();
    QVERIFY(earlier.allKeys().isEmpty());
    QCOMPARE(QSettings().value("settings/appearance/language").toString(), "es");
    QSettings().clear();
  }

  void anArmedRestartStopsTheServerDestroysTheWindowAndStartsAgain() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString marker = folder.filePath("relaunched");
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KIV_RESTART_MARKER", marker);
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(KIV_STARTUP_HELPER), {"--restart"});
    QVERIFY(helper.waitForFinished(kProgramTimeoutMs));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    // Read afresh on each poll: the marker exists from the moment it is opened, so an early read
    // can be empty.
    const auto written = [&marker] {
      QFile file(marker);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Needed besides the exit code, since the helper also returns its normal result when its 30 s
    // wait runs out.
    QTRY_COMPARE_WITH_TIMEOUT(written(), QByteArray("primary"), kProgramTimeoutMs);
  }
};

KIV_APP_TEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
