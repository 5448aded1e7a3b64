// Unsaved changes survive a killed process: the helper's window edits a file
// and an untitled tab and is killed with SIGKILL once their recovery files
// exist; this run restores every orphan of the application folder.
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include "AppTest.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "tests/app/editor/RecoveryTestSupport.h"
#include "app/editor/EditorWidget.h"
#include "app/session/RecoveryStore.h"

class RecoveryKillTest : public QObject {
  Q_OBJECT

 private slots:
  void changesOfAKilledWindowAreRestored() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = editor_tab_test::write_file(dir, QStringLiteral("file.txt"), "on disk\n");

    QProcess helper;
    // Only the error output is passed through; standard output stays readable here for the "ready"
    // line.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper inherits this process's environment, home folder included, so both use the same
    // recovery folder.
    helper.start(QStringLiteral(KIV_RECOVERY_KILL_HELPER), {path});
    QVERIFY(helper.waitForStarted());
    // Also stops waiting when the helper has ended, so an early failure shows at once as an empty
    // line below.
    QTRY_VERIFY_WITH_TIMEOUT(helper.canReadLine() || helper.state() == QProcess::NotRunning, 60000);
    QCOMPARE(helper.readLine().trimmed(), QByteArray("ready"));
    // SIGKILL can't be handled, so no destructor or quit handler of the helper gets to save or
    // tidy up anything.
    helper.kill();
    QVERIFY(helper.waitForFinished());
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

    const QStringList orphans = kiv_app::recovery_store::orphans(kiv_app::recovery_store::app_dir(), {});
    QCOMPARE(orphans.size(), 2);
    std::vector<std::string> texts;
    for (const QString& id : orphans) {
      const auto record = recovery_test::read_record(kiv_app::recovery_store::file_for(kiv_app::recovery_store::app_dir(), id));
      kiv_app::EditorWidget tab(editor_tab_test::no_plugins(), nullptr);
      QCOMPARE(tab.restore_recovery(record, std::nullopt), kiv_app::EditorWidget::kRecoveryApplied);
      QVERIFY(tab.is_dirty());
      texts.push_back(recovery_test::text_of(tab));
    }
    // Sorted so that the test doesn't depend on the order in which orphans are listed.
    std::sort(texts.begin(), texts.end());
    // "edited " was inserted at offset 0, before the "on disk\n" of the file.
    QCOMPARE(texts, (std::vector<std::string>{"edited on disk\n", "untitled text\n"}));
  }
};

KIV_APP_TEST_MAIN(RecoveryKillTest)
#include "RecoveryKillTest.moc"
