/*
 * Checks the texts that describe a PDF: the properties read from a loaded document, the file size,
 * the version in the file header and the creation line. Most tests are driven by a table, with the
 * _data method filling the rows and the method of the same name running once for each. The
 * document and header tests write real files into a temporary folder that goes away with the test.
 */
#include <QDateTime>
#include <QLocale>
#include <QPdfDocument>
#include <QTemporaryDir>

#include "AppTest.h"
#include "PdfFixtures.h"
#include "app/viewers/FileSizeText.h"
#include "app/viewers/PdfProperties.h"

using namespace kiv_app;

class PdfPropertiesTest : public QObject {
  Q_OBJECT

 private slots:
  void readsADocument_data() {
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("size");
    // Letter is 215.9 by 279.4 mm, so both sides are rounded to whole millimetres.
    QTest::newRow("letter") << "letter" << QString("216 × 279 mm");
    QTest::newRow("a4") << "a4" << QString("210 × 297 mm");
  }
  void readsADocument() {
    QFETCH(QString, paper);
    QFETCH(QString, size);
    QTemporaryDir dir;
    const QString path = pdf_fixture::make(dir.path(), paper, pdf_fixture::text_pages({{"one"}, {"two"}}), paper);
    QVERIFY(!path.isEmpty());
    QPdfDocument document;
    document.load(path);
    const PdfDocProps props = pdf_doc_props(document, path, true);
    QCOMPARE(props.pages, QStringLiteral("2"));
    QCOMPARE(props.page_size, size);
    QCOMPARE(props.file_size, file_size_text(QFileInfo(path).size()));
    QVERIFY(!props.file_size.isEmpty());
    QCOMPARE(props.pdf_version, pdf_version_of(path));
    QVERIFY(!props.pdf_version.isEmpty());
    QCOMPARE(props.engine, QStringLiteral("Qt PDF ") + qVersion());
    QCOMPARE(props.text_layer, QStringLiteral("Yes"));
    QVERIFY(props.protection.isEmpty());
    // The text layer is taken from the caller's flag and not looked up: the same document, whose
    // pages do have text, now reads as scanned.
    QCOMPARE(pdf_doc_props(document, path, false).text_layer, QStringLiteral("No (scanned)"));
  }

  void writesFileSizes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Zero bytes give an empty text, not "0 KB".
    QTest::newRow("empty") << qint64(0) << "";
    QTest::newRow("one byte") << qint64(1) << "0.0 KB";
    // 5000 / 1024 is 4.88, shown with one decimal; from ten KB on the decimal is dropped, so 20480
    // bytes read "20 KB".
    QTest::newRow("under ten KB") << qint64(5000) << "4.9 KB";
    QTest::newRow("ten KB and more") << qint64(20480) << "20 KB";
    QTest::newRow("megabytes") << qint64(3145728) << "3.0 MB";
  }
  void writesFileSizes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(file_size_text(bytes), text);
  }

  void readsTheHeaderVersion_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("version");
    QTest::newRow("at the start") << QByteArray("%PDF-1.4\n%\xe2\xe3\n") << "1.4";
    QTest::newRow("after junk") << QByteArray("garbage %PDF-1.7\n") << "1.7";
    QTest::newRow("no marker") << QByteArray("%!PS-Adobe-3.0\n") << "";
    // Without the dot and the second digit there is no version to report.
    QTest::newRow("cut short") << QByteArray("%PDF-1") << "";
    // The marker starts at byte 60, so its "1.4" lies at bytes 65 to 67, beyond the 64 that count.
    QTest::newRow("past 64 bytes") << QByteArray(60, ' ') + "%PDF-1.4\n" << "";
  }
  void readsTheHeaderVersion() {
    QFETCH(QByteArray, head);
    QFETCH(QString, version);
    QTemporaryDir dir;
    QFile file(dir.filePath("x.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(head);
    // Closing flushes the bytes to disk before the version is read by file name.
    file.close();
    QCOMPARE(pdf_version_of(file.fileName()), version);
    QCOMPARE(pdf_version_of(dir.filePath("missing.pdf")), QString());
  }

  void joinsTheCreationDateAndTheCreator() {
    const QDateTime when(QDate(2024, 3, 14), QTime(9, 26));
    // The expected text comes from the same default locale, so the test does not depend on the
    // machine's date format.
    const QString date = QLocale().toString(when, QLocale::ShortFormat);
    QCOMPARE(fmt_datetime(when), date);
    QCOMPARE(fmt_datetime(QVariant()), QString());
    // The creator is trimmed, and the separator appears only when both parts have a value.
    QCOMPARE(created_text(when, " Writer "), date + QStringLiteral(" · Writer"));
    QCOMPARE(created_text(QVariant(), "Writer"), QStringLiteral("Writer"));
    QCOMPARE(created_text(when, ""), date);
    QCOMPARE(created_text(QVariant(), ""), QString());
  }
};

KIV_APP_TEST_MAIN(PdfPropertiesTest)
#include "PdfPropertiesTest.moc"
