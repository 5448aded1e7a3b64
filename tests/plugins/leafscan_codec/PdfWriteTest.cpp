// What the leafscan_codec plug-in's rich_write makes of the host's
// documents: an A4 PDF of the document as Qt paginates it, titled when the
// document is, holding no picture the document does not hold itself.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>

#include "PdfFixtures.h"
#include "QtTestMain.h"
#include "TestPictures.h"

using rich_test::RichWrite;

namespace {

// Three paragraphs, the second and third each on a new page.
const QString kThreePages = QStringLiteral(
    "<p>alpha beta gamma</p><p style=\"page-break-before:always\">delta epsilon</p>"
    "<p style=\"page-break-before:always\">zeta eta theta</p>");
const QStringList kThreePagesWords = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};

// A document as the rich-text tab holds it.
std::unique_ptr<QTextDocument> document(const QString& html, const QString& title = {}) {
  auto made = std::make_unique<QTextDocument>();
  made->setHtml(html);
  if (!title.isEmpty()) made->setMetaInformation(QTextDocument::DocumentTitle, title);
  return made;
}

QByteArray red_png() { return test_pictures::png(Qt::red, 40, 40); }

// Pixels that are plainly red on any page, rendered at 72 dpi on white.
int red_pixels(pdf_test::OpenedPdf& pdf) {
  int count = 0;
  for (int page = 0; page < pdf.document.pageCount(); ++page) {
    const QImage image = pdf.document.render(page, pdf.document.pagePointSize(page).toSize())
                             .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x)
        count += qAlpha(row[x]) > 200 && qRed(row[x]) > 200 && qGreen(row[x]) < 80 && qBlue(row[x]) < 80;
    }
  }
  return count;
}

// pdfinfo's value for `field` ("Title", "Page size"), or a null string when
// pdfinfo fails or lacks the line.
QString pdfinfo(const QString& path, const QString& field) {
  const QString listing = plugin_test::tool_output("pdfinfo", {path});
  for (const QString& line : listing.split(u'\n')) {
    if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed();
  }
  return {};
}

}  // namespace

class PdfWriteTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void exportsTheDocumentOnA4Pages_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("titled") << QStringLiteral("Field notes, März");
    QTest::newRow("untitled") << QString();
  }

  void exportsTheDocumentOnA4Pages() {
    QFETCH(QString, title);
    rich_test::LoadedPlugin plugin(pdf_test::kPlugin.toStdString());
    const RichWrite written(plugin.info(), *document(kThreePages, title), "pdf");
    QCOMPARE(written.status, EDITOR_OK);
    QVERIFY(written.bytes.startsWith("%PDF"));

    pdf_test::OpenedPdf pdf(written.bytes);
    QVERIFY(pdf.loaded);
    QCOMPARE(pdf.document.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
      const QSizeF size = pdf.document.pagePointSize(page);
      QVERIFY2(qAbs(size.width() - 595) <= 1 && qAbs(size.height() - 842) <= 1,
               qPrintable(QStringLiteral("page %1 is %2 x %3 pt").arg(page).arg(size.width()).arg(size.height())));
    }
    QCOMPARE(pdf.document.metaData(QPdfDocument::MetaDataField::Title).toString(), title);

    // Read back through the plug-in: the document's words in order, and
    // the page numbers Qt's pagination adds.
    const rich_test::RichRead read(plugin.info(), written.bytes);
    QCOMPARE(read.status, EDITOR_OK);
    QStringList words = QString::fromUtf8(read.text()).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    const QStringList numbers = words.filter(QRegularExpression("^\\d+$"));
    words.removeIf([](const QString& word) { return word.front().isDigit(); });
    QCOMPARE(words, kThreePagesWords);
    QCOMPARE(numbers, (QStringList{"1", "2", "3"}));

    if (!pdf_test::have_programs({"pdfinfo"})) QSKIP("pdfinfo is missing (scripts/deps.sh installs poppler-utils)");
    QTemporaryDir dir;
    const QString path = pdf_test::saved(dir, written.bytes, "notes.pdf");
    QCOMPARE(pdfinfo(path, "Title"), title.isEmpty() ? QString("") : title);
    QVERIFY2(pdfinfo(path, "Page size").endsWith("(A4)"), qPrintable(pdfinfo(path, "Page size")));
  }

  // A picture prints only when the document holds it: a data: URL does, a
  // name of a file on disk does not, however it is written.
  void printsNoPictureFromDisk_data() {
    QTest::addColumn<QString>("source");  // "<dir>" is the picture's folder
    QTest::addColumn<bool>("printed");
    QTest::newRow("a file: URL") << "file://<dir>/red.png" << false;
    QTest::newRow("an absolute path") << "<dir>/red.png" << false;
    QTest::newRow("a name relative to the working folder") << "red.png" << false;
    QTest::newRow("a data: URL") << "data:image/png;base64," + QString::fromLatin1(red_png().toBase64()) << true;
  }

  void printsNoPictureFromDisk() {
    QFETCH(QString, source);
    QFETCH(bool, printed);
    QTemporaryDir dir;
    QVERIFY(!pdf_test::saved(dir, red_png(), "red.png").isEmpty());
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    rich_test::LoadedPlugin plugin(pdf_test::kPlugin.toStdString());
    const QString html = "<p>before</p><p><img src=\"" + QString(source).replace("<dir>", dir.path()) + "\" width=\"40\" height=\"40\"></p>";
    const RichWrite written(plugin.info(), *document(html), "pdf");
    QDir::setCurrent(working);
    QCOMPARE(written.status, EDITOR_OK);

    pdf_test::OpenedPdf pdf(written.bytes);
    QVERIFY(pdf.loaded);
    if (printed)
      QVERIFY(red_pixels(pdf) > 500);
    else
      QCOMPARE(red_pixels(pdf), 0);
  }

  void refusesMissingArguments() {
    rich_test::LoadedPlugin plugin(pdf_test::kPlugin.toStdString());
    EditorBuffer buffer{};
    QCOMPARE(plugin.info()->rich_write(nullptr, &buffer), EDITOR_ERR_INVALID);
    QVERIFY(!buffer.data && !buffer.free);
    const kiv_app::RichDocumentSerializer serializer(*document(kThreePages), "pdf");
    QCOMPARE(plugin.info()->rich_write(&serializer.document, nullptr), EDITOR_ERR_INVALID);
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, PdfWriteTest)
#include "PdfWriteTest.moc"
