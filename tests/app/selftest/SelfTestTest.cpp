// The self-test's command line, log path, plug-in matching and report
// format, and the samples it opens.
#include "AppTest.h"

#include "app/selftest/SelfTest.h"

#include <QFile>
#include <QJsonArray>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>

using namespace kiv_app;

// The rows of report_is_ok_only_with_checks_and_no_failure carry lists of this type, and QTest
// stores and fetches its cells through Qt's meta-type system.
Q_DECLARE_METATYPE(kiv_app::self_test::Check)

class SelfTestTest : public QObject {
  Q_OBJECT

 private slots:
  // An empty path is the answer both when the option is absent and when it stands without a value,
  // so `requested` is a column of its own: it alone tells these two cases apart.
  void reads_the_report_path_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QString>("report");
    QTest::newRow("separate value") << QStringList{"kiv", "--self-test", "out/run.json"} << true << "out/run.json";
    QTest::newRow("joined value") << QStringList{"kiv", "--self-test=out/run.json"} << true << "out/run.json";
    QTest::newRow("empty joined value") << QStringList{"kiv", "--self-test="} << true << "";
    QTest::newRow("trailing option") << QStringList{"kiv", "a.txt", "--self-test"} << true << "";
    // The two spellings are mixed on purpose: the joined a.json comes first, so the later separate
    // b.json must not replace it.
    QTest::newRow("first one wins") << QStringList{"kiv", "--self-test=a.json", "--self-test", "b.json"} << true
                                    << "a.json";
    // Element 0 is the program's name even if it looks like the option, so the search has to start
    // at element 1.
    QTest::newRow("program name ignored") << QStringList{"--self-test=x.json", "a.txt"} << false << "";
    // A plain prefix test would accept this and take x.json as the report.
    QTest::newRow("longer option") << QStringList{"kiv", "--self-tests", "x.json"} << false << "";
    QTest::newRow("none") << QStringList{"kiv", "a.txt"} << false << "";
  }

  void reads_the_report_path() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, requested);
    QFETCH(QString, report);
    QCOMPARE(self_test::self_test_requested(arguments), requested);
    QCOMPARE(self_test::report_path_from_args(arguments), report);
  }

  void logs_beside_the_report_data() {
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("log");
    QTest::newRow("folder") << "out/run.json" << "out/run.log";
    // The comparison is on the text, so the "./" counts: a bare file name has "." as its folder.
    // The end-to-end tests in SelfTestRunTest build the log's path by the same rule.
    QTest::newRow("no folder") << "report.json" << "./report.log";
    QTest::newRow("last suffix only") << "/tmp/a.b.json" << "/tmp/a.b.log";
    QTest::newRow("no suffix") << "/tmp/run" << "/tmp/run.log";
  }

  void logs_beside_the_report() {
    QFETCH(QString, report);
    QFETCH(QString, log);
    QCOMPARE(self_test::log_path_for(report), log);
  }

  void matches_plugins_by_base_name_in_any_case() {
    const QStringList expected{"gridtext_codec", "notedown_codec", "pixel_codec", "xmlbook_codec"};
    // The first entry matches despite its capitals. gridtext_codec_old is a longer name, not a
    // match by prefix, and xmlbook_codec.so.1 does not count either, so two of the four are
    // missing. They come back in the order and spelling of `expected`.
    const QStringList loaded{"/opt/kiv/plugins/NoteDown_Codec.so", "/opt/kiv/plugins/pixel_codec.so",
                             "/opt/kiv/plugins/gridtext_codec_old.so", "/elsewhere/xmlbook_codec.so.1"};
    QCOMPARE(self_test::missing_plugins(expected, loaded), (QStringList{"gridtext_codec", "xmlbook_codec"}));
    QCOMPARE(self_test::missing_plugins(expected, {}), expected);
  }

  void report_is_ok_only_with_checks_and_no_failure_data() {
    using S = self_test::Check::Status;
    QTest::addColumn<QList<self_test::Check>>("checks");
    QTest::addColumn<bool>("ok");
    // No failure is not enough: a run that checked nothing must not pass.
    QTest::newRow("none") << QList<self_test::Check>{} << false;
    QTest::newRow("passed and skipped") << QList<self_test::Check>{{"a", S::Ok, "1"}, {"b", S::Skipped, ""}} << true;
    QTest::newRow("one failed") << QList<self_test::Check>{{"a", S::Ok, ""}, {"b", S::Fail, "x"}} << false;
  }

  void report_is_ok_only_with_checks_and_no_failure() {
    QFETCH(QList<self_test::Check>, checks);
    QFETCH(bool, ok);
    const QJsonObject report = self_test::make_report("1.4.3", checks);
    QCOMPARE(report.value("version").toString(), QString("1.4.3"));
    QCOMPARE(report.value("ok").toBool(), ok);
    const QJsonArray entries = report.value("checks").toArray();
    QCOMPARE(entries.size(), checks.size());
    // Indexed by the numeric value of the status, so the order must follow the enumerators of
    // Check::Status, and a new enumerator needs a text here or the lookup runs past the end.
    const char* statuses[] = {"ok", "fail", "skipped"};
    for (qsizetype i = 0; i < checks.size(); ++i) {
      QCOMPARE(entries[i].toObject().value("name").toString(), checks[i].name);
      QCOMPARE(entries[i].toObject().value("status").toString(), QString(statuses[int(checks[i].status)]));
      QCOMPARE(entries[i].toObject().value("detail").toString(), checks[i].detail);
    }
  }

  void samples_are_built_in() {
    const struct {
      const char* name;
      qint64 size;
    } samples[] = {{"sample.md", 30}, {"sample.csv", 26}, {"cp1251.txt", 260}, {"sample.pdf", 329}};
    // A resource that was not linked in has size 0, so a sample dropped from the build fails here
    // as well as one that was changed.
    for (const auto& sample : samples)
      QCOMPARE(QFile(QString(":/selftest/") + sample.name).size(), sample.size);
    QFile markdown(":/selftest/sample.md");
    QVERIFY(markdown.open(QIODevice::ReadOnly));
    QCOMPARE(markdown.readAll(), QByteArray("# Self-test\n\nPlain paragraph.\n"));
    QFile csv(":/selftest/sample.csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), QByteArray("name,value\nalpha,1\nbeta,2\n"));
  }

  // One empty page of 200 × 100 pt, in Qt's reader and in qpdf's checker,
  // which also checks the cross-reference offsets.
  void sample_pdf_is_well_formed() {
    QTemporaryDir folder;
    // qpdf is a separate program and cannot open a ":/" resource path, so the sample is copied to
    // a real file first.
    const QString path = folder.filePath("sample.pdf");
    QVERIFY(QFile::copy(":/selftest/sample.pdf", path));
    QPdfDocument document;
    QCOMPARE(document.load(path), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), 1);
    QCOMPARE(document.pagePointSize(0), QSizeF(200, 100));
    QProcess qpdf;
    qpdf.start("qpdf", {"--check", path});
    // Also false when qpdf cannot be started, so the tool has to be installed where the test runs.
    QVERIFY(qpdf.waitForFinished(30000));
    QVERIFY2(qpdf.exitCode() == 0, qpdf.readAllStandardOutput().constData());
  }
};

KIV_APP_TEST_MAIN(SelfTestTest)
#include "SelfTestTest.moc"
