// kiv --self-test end to end: the real program in the test's own home, on
// the build's bin/ and on copies of it that lack or rename plug-ins.
#include "AppTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

struct Run {
  int exit_code = -1;
  QByteArray error;  // what reached the child's own standard error
  QJsonObject report;
  QString log;
};

// The checks as "name status detail" lines, easy to compare and to read in
// a failure message.
QStringList summary(const QJsonObject& report) {
  QStringList lines;
  for (const QJsonValue& check : report.value("checks").toArray())
    lines << QString("%1 %2 %3").arg(check["name"].toString(), check["status"].toString(), check["detail"].toString());
  return lines;
}

// Every file under `root` with its size and modification time.
QStringList snapshot(const QString& root) {
  QStringList files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    files << QString("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
  }
  files.sort();
  return files;
}

}  // namespace

class SelfTestRunTest : public QObject {
  Q_OBJECT

  QTemporaryDir work;

  QString home() const { return QString::fromLocal8Bit(qgetenv("HOME")); }
  QString temp_dir() const { return work.filePath("tmp"); }

  // Runs `program` with `arguments` in the work folder, the temporary
  // folder of the child pointed at one the test watches.
  Run run(const QString& program, const QStringList& arguments, const QString& report = {},
          const QString& temp = {}) {
    QDir().mkpath(temp_dir());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temp.isEmpty() ? temp_dir() : temp);
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(work.path());
    child.start(program, arguments);
    Run result;
    if (!child.waitForFinished(180000)) {
      child.kill();
      child.waitForFinished();
      return result;
    }
    result.exit_code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    result.error = child.readAllStandardError();
    if (!report.isEmpty()) {
      QFile file(work.filePath(report));
      if (file.open(QIODevice::ReadOnly)) result.report = QJsonDocument::fromJson(file.readAll()).object();
      QFile log(work.filePath(QFileInfo(report).path() + "/" + QFileInfo(report).completeBaseName() + ".log"));
      if (log.open(QIODevice::ReadOnly)) result.log = QString::fromUtf8(log.readAll());
    }
    return result;
  }

  // A copy of the build's program folder: the program hard-linked (or
  // copied) and every plug-in linked, `change` then applied to the plug-in
  // file names (an empty new name removes the plug-in).
  QString program_copy(const QString& name, const QList<QPair<QString, QString>>& change) {
    const QString source = QFileInfo(KIV_PROGRAM).absolutePath();
    const QString bin = work.filePath(name + "/bin");
    QDir().mkpath(bin + "/plugins/webplugins");
    // The program finds its plug-ins beside its own path, which a symbolic
    // link would resolve back to the build's folder.
    if (::link(KIV_PROGRAM, QFile::encodeName(bin + "/kiv").constData()) != 0) QFile::copy(KIV_PROGRAM, bin + "/kiv");
    for (const QString& folder : {QString("plugins"), QString("plugins/webplugins")}) {
      for (const QFileInfo& plugin : QDir(source + "/" + folder).entryInfoList({"*.so"}, QDir::Files)) {
        QString target = plugin.fileName();
        for (const auto& [from, to] : change)
          if (target == from) target = to;
        if (!target.isEmpty()) QFile::link(plugin.absoluteFilePath(), bin + "/" + folder + "/" + target);
      }
    }
    return bin + "/kiv";
  }

 private slots:
  void initTestCase() { QVERIFY(work.isValid()); }

  void missing_report_path_ends_with_2_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("empty joined value") << QStringList{"--self-test="};
    QTest::newRow("trailing option") << QStringList{"a.txt", "--self-test"};
  }

  void missing_report_path_ends_with_2() {
    QFETCH(QStringList, arguments);
    const Run result = run(KIV_PROGRAM, arguments);
    QCOMPARE(result.exit_code, 2);
    QVERIFY2(result.error.contains("[ERROR][app] --self-test needs a report path\n"), result.error.constData());
  }

  // A temporary folder that cannot be made (under a regular file, which
  // stops root too) ends the run before any window.
  void no_temporary_profile_ends_with_1() {
    const QString blocker = work.filePath("blocker");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const Run result = run(KIV_PROGRAM, {"--self-test", "blocked.json"}, "blocked.json", blocker + "/tmp");
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.error.contains("[ERROR][app] self-test: no temporary settings dir\n"), result.error.constData());
    QVERIFY(!QFile::exists(work.filePath("blocked.json")));
  }

  // The whole run on the build's own program folder passes, in the user's
  // home it leaves nothing and changes nothing, and its temporary folders go.
  void full_run_passes_and_leaves_no_trace() {
    const QString settings = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Jexa/Kiv.conf";
    QDir().mkpath(QFileInfo(settings).absolutePath());
    const QByteArray stored = "[settings]\nappearance\\language=en\n";
    {
      QFile file(settings);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(stored);
    }
    const QString user_root = QFileInfo(home()).absolutePath();
    const QStringList before = snapshot(user_root);

    const Run result = run(KIV_PROGRAM, {"--self-test", "out/run.json"}, "out/run.json");
    QVERIFY2(result.exit_code == 0, qPrintable(result.log.right(3000)));
    QCOMPARE(result.report.value("ok").toBool(), true);
    QCOMPARE(result.report.value("version").toString(), QString("1.4.3"));
    QStringList checks = summary(result.report);
    QVERIFY2(checks.size() == 7, qPrintable(checks.join('\n')));
    QVERIFY(checks.last().startsWith("webview-render ok "));
    QVERIFY(checks.last().endsWith(" bytes"));
    checks.removeLast();
    QCOMPARE(checks, (QStringList{"native-plugins ok 11 loaded", "web-plugins ok ", "open-md ok ", "open-csv ok ",
                                  "open-cp1251 ok windows-1251", "open-pdf ok "}));
    // The program's own log went to the file beside the report.
    QVERIFY2(result.log.contains("Loaded gridtext_codec.so"), qPrintable(result.log.left(2000)));

    QCOMPARE(snapshot(user_root), before);
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), stored);
    QVERIFY(!QDir(home() + "/.qttest").exists());
    QCOMPARE(QDir(temp_dir()).entryList({"kiv-self-test*"}, QDir::AllEntries | QDir::Hidden), QStringList());
  }

  // Without the Markdown preview plug-in both web checks fail and the
  // others still run.
  void missing_web_plugin_fails_its_checks() {
    const QString program = program_copy("no-chartnotes", {{"chartnotes.so", ""}});
    const Run result = run(program, {"--self-test=no-chartnotes.json"}, "no-chartnotes.json");
    QCOMPARE(result.exit_code, 1);
    QCOMPARE(result.report.value("ok").toBool(), false);
    QCOMPARE(summary(result.report),
             (QStringList{"native-plugins ok 11 loaded", "web-plugins fail not loaded: org.kiv.chartnotes",
                          "open-md ok ", "open-csv ok ", "open-cp1251 ok windows-1251", "open-pdf ok ",
                          "webview-render fail no Markdown preview provider"}));
  }

  // Without the CSV plug-in a CSV file opens as text; a plug-in whose file
  // name differs only in letter case still counts as loaded.
  void missing_csv_plugin_opens_csv_as_text() {
    const QString program =
        program_copy("no-csv", {{"gridtext_codec.so", ""}, {"notedown_codec.so", "NoteDown_Codec.so"}});
    const Run result = run(program, {"--self-test", "no-csv.json"}, "no-csv.json");
    QCOMPARE(result.exit_code, 1);
    const QStringList checks = summary(result.report);
    QVERIFY2(checks.size() == 7, qPrintable(checks.join('\n')));
    QCOMPARE(checks[0], QString("native-plugins fail not loaded: gridtext_codec"));
    QCOMPARE(checks[3], QString("open-csv fail opened as kiv_app::EditorWidget, expected kiv_app::CsvTableWidget"));
    QCOMPARE(checks[2], QString("open-md ok "));
  }
};

KIV_APP_TEST_MAIN(SelfTestRunTest)
#include "SelfTestRunTest.moc"
