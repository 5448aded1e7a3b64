// The leafscan_codec plug-in's record and what its rich_read makes of PDFs:
// the text layer of every page that has one, as plain text.
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstring>

#include "PdfFixtures.h"
#include "QtTestMain.h"
#include "RecordChecks.h"

using rich_test::RichRead;

namespace {

// Splitting at runs of white space drops line breaks and spacing, so two extractors that lay out
// the same words differently still compare equal.
QStringList words(const QString& text) { return text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts); }

}  // namespace

// Reading is checked against two outside views of the same PDF: the page texts of Qt's PDF module,
// compared byte for byte, and the words of pdftotext, compared without their layout. Refusals are
// checked by status and by a result left all zero.
class PdfReadTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void recordIsThePdfTextReaderAndWriter() {
    rich_test::LoadedPlugin plugin(pdf_test::kPlugin.toStdString());
    const EditorPluginInfo* info = plugin.info();
    QVERIFY(info);
    // The capital letters show that the extension lookup ignores case; the pointer comparison
    // shows that it returns the registered record itself.
    QCOMPARE(plugin.manager().find_rich_reader("PDF")->info, info);
    QCOMPARE(plugin.manager().find_rich_writer("pdf")->info, info);
    // Features 0 (all of them), no paragraph styles, no image scheme; with
    // those fields cleared, every byte of the record is zero.
    EditorPluginInfo rest;
    plugin_test::compare_rich_codec_record(*info,
                                           {"com.editor.format.pdftext", "PDF Text",
                                            "PDF text-extract reader / PDF export writer", 0x180u, "pdf", 0u, 0u,
                                            nullptr},
                                           rest);
    // The helper's failures do not leave this function, so the test stops here before it looks at
    // a remainder that may not be filled in.
    if (QTest::currentTestFailed()) return;
    QVERIFY(plugin_test::all_zero(rest));

    QCOMPARE(plugin_test::defined_dynamic_symbols(pdf_test::kPlugin), QSet<QString>{EDITOR_PLUGIN_REGISTER_SYMBOL});
  }

  void readsThePagesThatHaveText_data() {
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<QList<int>>("pages");  // whose texts the result joins
    // The blank page leaves no trace: the result is page 0, one "\n\n" and page 2, not two
    // separators in a row.
    QTest::newRow("a blank page between two") << pdf_test::painted_pdf({"First page\nits second line", "", "Third page"})
                                              << QList<int>{0, 2};
    // A page of spaces and a tab does have a text layer, so it stays, between two separators, once
    // other pages hold real words. The spaces around "one" must survive as well.
    QTest::newRow("a page of white space kept, nothing trimmed")
        << pdf_test::hand_written_pdf({{"  one  "}, {"   ", "\t"}, {"two", "   "}}) << QList<int>{0, 1, 2};
  }

  void readsThePagesThatHaveText() {
    QFETCH(QByteArray, pdf);
    QFETCH(QList<int>, pages);
    pdf_test::OpenedPdf opened(pdf);
    QVERIFY(opened.loaded);
    QStringList texts;
    for (int page : pages) texts << opened.page_text(page);
    // If Qt's module found no text, the expected value would be little more than separators, and
    // the comparison below would prove nothing.
    QVERIFY(!texts.first().trimmed().isEmpty());
    const QByteArray expected = texts.join("\n\n").toUtf8();

    rich_test::LoadedPlugin plugin(pdf_test::kPlugin.toStdString());
    RichRead read(plugin.info(), pdf);
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.text(), expected);
    QCOMPARE(read.result.kind, EDITOR_RICH_TEXT_PLAIN);
    QVERIFY(!read.result.format && !read.result.images && !read.result.chapters && !read.result.metadata &&
            !read.result.source_bytes && !read.result.opf_path);
    QCOMPARE(read.result.image_count + read.result.chapter_count + read.result.metadata_len +
                 read.result.source_bytes_len + read.result.opf_path_len,
             0u);
    // The result is released through its own function, which must also leave every byte zero, so
    // no stale pointer stays behind.
    read.result.free(&read.result);
    QVERIFY(plugin_test::all_zero(read.result));
  }

  void refusesWhatHasNoText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("null_bytes");
    const QByteArray text_pdf = pdf_test::painted_pdf({"Some text"});
    QByteArray noise(4096, '\0');
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (char& byte : noise) byte = char(random.bounded(256));
    // The counterpart of the kept white space page: where no page holds anything else, the whole
    // document is refused.
    QTest::newRow("text of only white space") << pdf_test::hand_written_pdf({{"   ", "\t "}, {" "}}) << false;
    QTest::newRow("blank pages") << pdf_test::painted_pdf({"", ""}) << false;
    QTest::newRow("random bytes") << noise << false;
    QTest::newRow("a header and nothing else") << QByteArray("%PDF-1.4\n%%EOF\n") << false;
    // A PDF keeps its cross-reference table and trailer at the end, so the first third has lost
    // both.
    QTest::newRow("a text PDF cut short") << text_pdf.left(text_pdf.size() / 3) << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Only the size of these bytes is used: the call gets a null pointer together with the length
    // 16.
    QTest::newRow("no bytes but a length") << QByteArray(16, 'x') << true;
  }

  void refusesWhatHasNoText() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, null_bytes);
    rich_test::LoadedPlugin plugin(pdf_test::kPlugin.toStdString());
    EditorRichResult result;
    // The result is filled with a non-zero pattern first, so the all_zero check proves that
    // rich_read clears it even when it refuses the input.
    std::memset(&result, 0x5A, sizeof result);
    const auto* data = null_bytes ? nullptr : reinterpret_cast<const std::uint8_t*>(bytes.constData());
    QCOMPARE(plugin.info()->rich_read(data, std::size_t(bytes.size()), &result), EDITOR_ERR_INVALID);
    QVERIFY(plugin_test::all_zero(result));
    QCOMPARE(plugin.info()->rich_read(data, std::size_t(bytes.size()), nullptr), EDITOR_ERR_INVALID);
  }

  // groff's PostScript turned into a PDF by ghostscript: the words and
  // their order are those poppler's pdftotext reads. Kerning is off: Qt's
  // PDF module takes the gap of a kerned pair for a space ("Tw o").
  void readsTheWordsOfAnotherProducer() {
    // The tools are optional, so a machine without them skips the test instead of failing it.
    if (!pdf_test::have_programs({"groff", "ps2pdf", "pdftotext"}))
      QSKIP("groff, ps2pdf or pdftotext is missing (scripts/deps.sh installs groff-base, ghostscript and "
            "poppler-utils)");
    QTemporaryDir dir;
    QProcess groff;
    groff.setWorkingDirectory(dir.path());
    groff.setStandardOutputFile(dir.filePath("notes.ps"));
    groff.start("groff", {"-Tps"});
    // ".hy 0" turns hyphenation off, since a word broken over two lines would count as two words.
    // ".bp" starts a second page, so the order across pages is compared too.
    groff.write(".hy 0\n.kern 0\n.SH\nField notes\n.PP\nThe river rose three feet overnight, and the ferry stayed on the "
                "far bank until noon.\n.PP\nTwo herons, one kingfisher; the alders are in bud.\n.bp\n.PP\n"
                "Second page: ice gone from the weir, water clear to the stones.\n");
    // Closing the channel ends groff's input; without it groff would wait for more and the call
    // below would time out.
    groff.closeWriteChannel();
    QVERIFY(groff.waitForFinished(60000));
    QCOMPARE(groff.exitCode(), 0);
    // Started only after groff has finished, because it reads the notes.ps that groff writes.
    QProcess ps2pdf;
    ps2pdf.setWorkingDirectory(dir.path());
    ps2pdf.start("ps2pdf", {"notes.ps", "notes.pdf"});
    QVERIFY(ps2pdf.waitForFinished(60000));
    QCOMPARE(ps2pdf.exitCode(), 0);
    const QString poppler = plugin_test::tool_output("pdftotext", {dir.filePath("notes.pdf"), "-"});
    QVERIFY(!poppler.isEmpty());

    QFile file(dir.filePath("notes.pdf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    rich_test::LoadedPlugin plugin(pdf_test::kPlugin.toStdString());
    const RichRead read(plugin.info(), file.readAll());
    QCOMPARE(read.status, EDITOR_OK);
    const QStringList ours = words(QString::fromUtf8(read.text()));
    // Shows that real text came back, with punctuation still joined to its word, before the two
    // lists are compared.
    QVERIFY(ours.contains("kingfisher;"));
    QCOMPARE(ours, words(poppler));
  }
};

// The fixtures draw text with QPainter, and Qt's fonts need a QGuiApplication.
KIV_QT_TEST_MAIN(QGuiApplication, PdfReadTest)
#include "PdfReadTest.moc"
