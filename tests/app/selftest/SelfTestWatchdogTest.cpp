// A run whose render never ends is ended by the watchdog after its full
// time, with a report that says where it stuck.
#include "AppTest.h"

#include "app/selftest/SelfTestRunner.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

class SelfTestWatchdogTest : public QObject {
  Q_OBJECT

 private slots:
  void hung_render_is_ended_by_the_watchdog() {
    QTemporaryDir folder;
    const QString report = folder.filePath("hang.json");
    QProcess helper;
    QElapsedTimer clock;
    // Started before the helper, so the time measured includes the helper's start and cannot come
    // out shorter than the watchdog's own wait.
    clock.start();
    helper.start(KIV_HANG_HELPER, {report});
    // The extra minute covers the helper's start and its exit after the watchdog fires.
    QVERIFY(helper.waitForFinished(kiv_app::SelfTestRunner::kWatchdogMs + 60000));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 1);
    QVERIFY2(elapsed >= kiv_app::SelfTestRunner::kWatchdogMs, qPrintable(QString::number(elapsed)));

    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject parsed = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(parsed.value("ok").toBool(), false);
    // The timeout is appended behind the checks that did finish. Its detail names the last of
    // them, open-pdf, since the render comes right after it. The 120 s there is fixed text and has
    // to change together with kWatchdogMs.
    const QJsonObject last = parsed.value("checks").toArray().last().toObject();
    QCOMPARE(last.value("name").toString(), QString("timeout"));
    QCOMPARE(last.value("status").toString(), QString("fail"));
    QCOMPARE(last.value("detail").toString(), QString("self-test did not finish in 120 s, after open-pdf"));
  }
};

KIV_APP_TEST_MAIN(SelfTestWatchdogTest)
#include "SelfTestWatchdogTest.moc"
