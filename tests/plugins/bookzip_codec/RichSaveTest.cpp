// The three rich plug-ins as the rich-text tab uses them: a book read by
// one, built into a document by the host and saved through the host's save
// path. Save As to another format writes a file the other tools accept and
// that reads back with the same text; a save keeps what the file held, the
// pictures Qt cannot show among it.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>

#include "BookCheckers.h"
#include "BookSaving.h"
#include "TestPictures.h"
#include "app/plugins/SaveDocument.h"

namespace {

// Reaches the tests as the chapter body of the EPUB built in aBookSavesAsAnotherFormat_data. The
// paragraph after the quotation makes the save close the quotation and go on.
const QByteArray kBookBody =
    "<h1>The Title</h1><p>Plain <i>words</i> and <a href=\"http://example.com/\">a link</a>.</p>"
    "<blockquote><p>Quoted.</p></blockquote><p>The end.</p>";

// A note the text links to, in the notes body FB2 books keep them in.
const QByteArray kFb2Book =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
    "<description><title-info><genre>prose</genre><author><nickname>A</nickname></author>"
    "<book-title>Noted</book-title><lang>en</lang></title-info></description>"
    "<body><section><title><p>The Title</p></title><p>Text with a note<a l:href=\"#n1\" type=\"note\">1</a>.</p>"
    "<cite><p>Quoted.</p></cite></section></body>"
    "<body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>The note.</p></section></body>"
    "</FictionBook>\n";

// The hex escapes depend on the font in force. Font 1 has charset 204, so \'cf\'f0\'e8\'e2\'e5\'f2
// reads as the Cyrillic word "Привет"; by the file's own code page 1252 the same bytes would be
// "Ïðèâåò". Of the two spaces after \emdash, the first only ends the control word and the second
// is text.
const QByteArray kRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fswiss\\fcharset204 Arial;}}\n"
    "\\pard\\outlinelevel0 The Title\\par\n"
    "\\pard Plain {\\i words} \\emdash  {\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}.\\par\n"
    "\\trowd\\cellx1000\\cellx2000\\pard\\intbl Alpha\\cell Beta\\cell\\row\n"
    "\\pard\\li720 Quoted.\\par\n"
    "\\pard The end.\\par}\n";

}  // namespace

// Both tests are table driven and take the same path: a reader found by format name fills a
// QTextDocument, and a writer turns it back into bytes. The picture test calls the writer of the
// same format directly and looks into the bytes. The conversion test goes through save_document
// and a file on disk, then reads that file with the target format's reader.
class RichSaveTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs this once, before the other slots, and runs none of them if it fails, so the
  // tests use the plug-in lookups without a null check.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    for (const char* name : {"bookzip_codec", "xmlbook_codec", "richrun_codec"})
      QVERIFY2(plugins_.load_one(QStringLiteral(KIV_PLUGIN_DIR "/%1.so").arg(name).toStdString()), name);
  }

  void aSaveKeepsPicturesQtCannotShow_data() {
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("picture");  // as the saved file must hold it
    // No WebP plug-in reads these bytes, if one is installed at all.
    const QByteArray webp = QByteArray("RIFF\x1a\0\0\0WEBPVP8 \x0e\0\0\0", 20) + QByteArray(8, '\x7f');
    // The expected text ends with the "<" of the closing tag, so the base64 must be whole,
    // unwrapped and followed by nothing.
    QTest::newRow("FB2 with a WebP picture")
        << QByteArray(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/"
               "fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\"><body><section><p>Text</p>"
               "<image l:href=\"#p.webp\"/></section></body><binary id=\"p.webp\" content-type=\"image/webp\">") +
               webp.toBase64() + "</binary></FictionBook>\n"
        << QByteArray("fb2")
        << QByteArray("<binary id=\"p.webp\" content-type=\"image/webp\">" + webp.toBase64() + "<");
    QTest::newRow("RTF with the signature of a PNG")
        << QByteArray("{\\rtf1 {\\pict\\pngblip 89504e470d0a1a0a}\\par}") << QByteArray("rtf")
        << QByteArray("{\\pict\\pngblip 89504e470d0a1a0a}");
    // The expected group lacks \picw20\pich20: what must survive is the picture's kind and its hex
    // data, not the group word for word.
    QTest::newRow("RTF with a metafile") << QByteArray("{\\rtf1 a{\\pict\\wmetafile8\\picw20\\pich20 0100090000}\\par}")
                                         << QByteArray("rtf") << QByteArray("{\\pict\\wmetafile8 0100090000}");
  }

  // An edit elsewhere, then a save: the picture's bytes are the file's still.
  void aSaveKeepsPicturesQtCannotShow() {
    QFETCH(QByteArray, book);
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, picture);
    QTextDocument document;
    // Must come before the read that logs the warning. Qt Test also fails the test if the message
    // never arrives, so this proves that the builder did skip the picture.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("RichDocumentBuilder: skipped undecodable image"));
    QVERIFY(book_test::read_book(plugins_.find_rich_reader(format.toStdString())->info, book, document));
    // A new cursor stands at position 0, so the edit lands before the book's first text.
    QTextCursor(&document).insertText(QStringLiteral("Edited. "));
    const book_test::Saved saved(plugins_.find_rich_writer(format.toStdString())->info, document, format.toStdString());
    QCOMPARE(saved.status, EDITOR_OK);
    QVERIFY2(saved.bytes.contains(picture), saved.bytes.constData());
    QVERIFY(saved.bytes.contains("Edited. "));
  }

  void aBookSavesAsAnotherFormat_data() {
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    // Built once for the two rows that start from an EPUB.
    const QByteArray epub =
        book_test::checkable_book(book_test::EpubVersion::Epub3, kBookBody, test_pictures::png(Qt::red));
    QTest::newRow("EPUB to FB2") << epub << QByteArray("epub") << QByteArray("fb2");
    QTest::newRow("FB2 to EPUB") << kFb2Book << QByteArray("fb2") << QByteArray("epub");
    QTest::newRow("RTF to EPUB") << kRtf << QByteArray("rtf") << QByteArray("epub");
    QTest::newRow("EPUB to RTF") << epub << QByteArray("epub") << QByteArray("rtf");
  }

  void aBookSavesAsAnotherFormat() {
    QFETCH(QByteArray, book);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QTextDocument document;
    QVERIFY(book_test::read_book(plugins_.find_rich_reader(from.toStdString())->info, book, document));

    // Both formats go into the name, since two rows write an EPUB: "saved-fb2.epub" and
    // "saved-rtf.epub". save_document gets no separate format argument; the extension carries it.
    const QString path = dir_.filePath(QStringLiteral("saved-%1.%2").arg(QString::fromLatin1(from), to));
    kiv_app::SaveSource source;
    source.kind = kiv_app::SourceKind::QDoc;
    source.document = &document;
    QVERIFY(kiv_app::save_document(path.toStdString(), source, plugins_));
    const QByteArray saved = book_test::read_file(path);

    if (to == "epub") book_test::epubcheck_finds_no_error(path);
    if (to == "fb2") {
      // Without a schema, xmllint checks only that the XML is well formed; --nonet keeps it off
      // the network.
      const book_test::Run lint = book_test::run("xmllint", {"--noout", "--nonet", path});
      QVERIFY2(lint.exit_code == 0, qPrintable(lint.output));
    }
    // A failed check inside a helper returns from the helper alone, so the test has to stop itself
    // here.
    if (QTest::currentTestFailed()) return;

    QTextDocument again;
    QVERIFY(book_test::read_book(plugins_.find_rich_reader(to.toStdString())->info, saved, again));
    // Plain text leaves out styles and link targets, and a picture counts as one placeholder
    // character.
    QCOMPARE(again.toPlainText(), document.toPlainText());
  }

 private:
  QTemporaryDir dir_;
  // Filled by initTestCase and shared by every row.
  editor::PluginManager plugins_;
};

KIV_QT_TEST_MAIN(QGuiApplication, RichSaveTest)
#include "RichSaveTest.moc"
