// The swap script gives up on a program that does not quit: it waits 60 s,
// so this case runs on its own.
#include "AppTest.h"

#include "UpdateFixtures.h"
#include "app/updates/UpdateInstaller.h"

#include <QTemporaryDir>

using namespace kiv_app::updates;
using namespace update_fixtures;
using namespace Qt::StringLiterals;

class UpdateSwapSlowTest : public QObject {
  Q_OBJECT

 private slots:
  // The program started here stays alive through the whole wait, since its input is closed only at
  // the end.
  void aProgramThatStaysKeepsItsBundle() {
    QTemporaryDir root;
    const InstallSetup setup = prepare_install(root.path());
    QVERIFY(!setup.archive.isEmpty());
    const QMap<QString, QString> before = snapshot(setup.bundle);
    QProcess program;
    QVERIFY(start_install(program, setup));
    // The update is already unpacked beside the bundle while the script waits.
    QCOMPARE(staging_folders(setup.apps, u"Kiv"_s).size(), 1);

    const QByteArray gave_up = "ERROR: pid " + QByteArray::number(program.processId()) +
                               " still alive after 60s - not swapping\n";
    // The 90 s limit leaves room for the script's own 60 s wait.
    QTRY_VERIFY_WITH_TIMEOUT(read_file(install_log_path()).endsWith(gave_up), 90'000);
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(snapshot(setup.bundle), before);
    // Polled, since the log line can appear before the staging folder is removed.
    QTRY_VERIFY(staging_folders(setup.apps, u"Kiv"_s).isEmpty());
    // Hidden entries are listed too, because a staging folder's name may start with a dot.
    QCOMPARE(QDir(setup.apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList(u"Kiv"_s));
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished());
  }
};

KIV_APP_TEST_MAIN(UpdateSwapSlowTest)
#include "UpdateSwapSlowTest.moc"
