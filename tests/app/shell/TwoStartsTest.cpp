// The program kiv end to end on the X platform (run under xvfb-run): a
// start shows the window with its file, and a second start opens its file
// in that first window and ends. Saves a screenshot of the screen after the
// second start for people to look at (KIV_TWO_STARTS_SCREENSHOT).
#include "AppTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

using kiv_app_test::kProgramTimeoutMs;

// The names of the screen's top-level windows, as the X server lists them.
QString window_names() {
  QProcess list;
  list.start(QStringLiteral("xwininfo"), {"-root", "-tree"});
  return list.waitForFinished(kProgramTimeoutMs) ? QString::fromUtf8(list.readAllStandardOutput())
                                                 : QString();
}

bool shows_window(const QString& title) {
  return window_names().contains(QLatin1Char('"') + title + QLatin1Char('"'));
}

bool write_file(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

}  // namespace

class TwoStartsTest : public QObject {
  Q_OBJECT

 private slots:
  void aSecondStartOpensItsFileInTheFirstWindow() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString first_file = folder.filePath("first.txt");
    const QString second_file = folder.filePath("second.txt");
    QVERIFY(write_file(first_file, "The first start's file.\n"));
    QVERIFY(write_file(second_file, "The second start's file.\n"));

    QProcess first;
    // The first start is killed at the end, so no leak check runs in it:
    // it goes without the slow unwinder the second start's check needs,
    // which would make every allocation of its window's OpenGL drawing crawl.
    QProcessEnvironment fast = QProcessEnvironment::systemEnvironment();
    fast.insert(QStringLiteral("ASAN_OPTIONS"),
                fast.value(QStringLiteral("ASAN_OPTIONS")).remove(QStringLiteral("fast_unwind_on_malloc=0")));
    first.setProcessEnvironment(fast);
    first.start(QStringLiteral(KIV_PROGRAM), {first_file});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(shows_window(QString::fromUtf8("first.txt — Kiv")),
                              qPrintable(window_names()), kProgramTimeoutMs);

    QProcess second;
    second.start(QStringLiteral(KIV_PROGRAM), {second_file});
    QVERIFY(second.waitForFinished(kProgramTimeoutMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
    QTRY_VERIFY2_WITH_TIMEOUT(shows_window(QString::fromUtf8("second.txt — Kiv")),
                              qPrintable(window_names()), kProgramTimeoutMs);
    QCOMPARE(first.state(), QProcess::Running);

    QVERIFY(QDir().mkpath(QFileInfo(QStringLiteral(KIV_TWO_STARTS_SCREENSHOT)).path()));
    QProcess shot;
    shot.start(QStringLiteral("import"),
               {"-window", "root", QStringLiteral(KIV_TWO_STARTS_SCREENSHOT)});
    QVERIFY(shot.waitForFinished(kProgramTimeoutMs));
    QCOMPARE(shot.exitCode(), 0);
    std::printf("Two starts screenshot: %s\n", KIV_TWO_STARTS_SCREENSHOT);

    first.kill();
    QVERIFY(first.waitForFinished(kProgramTimeoutMs));
  }
};

KIV_APP_TEST_MAIN(TwoStartsTest)
#include "TwoStartsTest.moc"
