// What the richrun_codec plug-in's rich_write makes of a document the host
// serialises, byte for byte and read back through its rich_read, and a save
// through the host's save path.
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextList>
#include <QUrl>

#include "RtfFixtures.h"
#include "app/plugins/PluginRichCodec.h"
#include "app/plugins/SaveDocument.h"
#include "plugins/richtext/RichText.h"

using rtf_test::kHeader;
using rtf_test::LoadedCodec;
using rich_test::RichRead;
using rich_test::RichWrite;
using rtf_test::kExtension;

namespace {

// One HTML input and the RTF of its blocks. The expected side is compared byte for byte, so a
// change in the order of the writer's control words shows up in nearly each row.
struct WriteCase {
  const char* name;
  const char* html;
  const char* blocks;  // what is written between the header and the closing "}\n"
};

// Kept outside the test class: moc drops a class whose body holds a raw
// string with '#'.
const WriteCase kWriteCases[] = {
    {"centred heading 1", R"(<h1 align="center">Title <i>it</i></h1>)",
     R"(\pard\qc\outlinelevel0\plain \fs36 \b Title \b0 \b \i it\i0 \b0 \par)"
     "\n"},
    {"heading 5", "<h5>Five</h5>", "\\pard\\ql\\outlinelevel4\\plain \\b Five\\b0 \\par\n"},
    {"heading 3", "<h3>Three</h3>", "\\pard\\ql\\outlinelevel2\\plain \\fs28 \\b Three\\b0 \\par\n"},
    {"numbered list", "<ol><li>a</li><li>b</li></ol>",
     "\\pard\\ql\\plain \\fi-360\\li720 1.\\tab a\\par\n\\pard\\ql\\plain \\fi-360\\li720 2.\\tab b\\par\n"},
    {"bullet list", "<ul><li>c</li></ul>", "\\pard\\ql\\plain \\fi-360\\li720 \\u8226?\\tab c\\par\n"},
    {"escapes", "<p style=\"white-space:pre-wrap\">{ } \\ é 😀\tx</p>",
     R"(\pard\ql\plain \{ \} \\ \u233? \u-10179?\u-8704?\tab x\par)"
     "\n"},
    {"bold link", R"(<p><a href="http://x.org/?a=1"><b>go</b></a></p>)",
     R"(\pard\ql\plain {\field{\*\fldinst HYPERLINK "http://x.org/?a=1"}{\fldrslt \b \ul go\ulnone \b0 }}\par)"
     "\n"},
    {"right and justified", R"(<p align="right">r</p><p align="justify">j</p>)",
     "\\pard\\qr\\plain r\\par\n\\pard\\qj\\plain j\\par\n"},
    {"quote", "<blockquote>q</blockquote>", "\\pard\\ql\\plain \\li720 q\\par\n"},
    {"character formats", "<p><i>i</i><u>u</u><s>s</s><b><i><u><s>all</s></u></i></b></p>",
     R"(\pard\ql\plain \i i\i0 \ul u\ulnone \strike s\strike0 \b \i \ul \strike all\strike0 \ulnone \i0 \b0 \par)"
     "\n"},
};

// Every run of a heading is written bold; Qt shows only h6 in normal weight.
const char kRoundTripHtml[] =
    "<p>Plain paragraph</p><p align=\"center\">Centred</p><p align=\"right\">Right</p>"
    "<p align=\"justify\">Justified</p>"
    "<h1>One 😀</h1><h2>Two</h2><h3>Three</h3><h4>Four</h4><h5>Five</h5><h6><b>Six</b></h6>"
    "<ul><li>bullet a</li><li>bullet b</li></ul><ol><li>first</li><li>second</li><li>third</li></ol>"
    "<blockquote>A quote</blockquote>"
    "<p><b>bold</b> <i>italic</i> <u>under</u> <s>struck</s> <a href=\"https://example.org/p?q=1\">link</a> "
    "{braces} \\ é Ж 😀</p>";

// A line per block and fragment: what the formats of an RTF document hold.
QStringList describe(const QTextDocument& document) {
  // Turns a document into lines that two documents can be compared by, with a readable difference
  // on failure. It lists what has to survive RTF and leaves out details such as font sizes and the
  // exact width of margins.
  QStringList lines;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
    // The mask keeps the four horizontal bits, left 1, right 2, centre 4 and justify 8, so that a
    // vertical or absolute flag makes no difference. A centred block gives align4.
    QString line = QStringLiteral("block h%1 align%2").arg(format.headingLevel()).arg(int(format.alignment() & 0xF));
    if (const QTextList* list = block.textList())
      line += QStringLiteral(" list%1 item%2").arg(int(list->format().style())).arg(list->itemNumber(block));
    // List items are indented too, so a left margin counts as a quote only outside a list. Its
    // width is not recorded.
    if (format.leftMargin() > 0 && !block.textList()) line += QStringLiteral(" quote");
    lines << line;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat chars = it.fragment().charFormat();
      // This form of arg fills all places in one pass, so a percent sign and digit in the text are
      // not taken for a place. Weights above 400 count as bold without telling them apart.
      lines << QStringLiteral("  [%1]%2%3%4%5%6")
                   .arg(it.fragment().text(), chars.fontWeight() > 400 ? " b" : "", chars.fontItalic() ? " i" : "",
                        chars.fontUnderline() ? " u" : "", chars.fontStrikeOut() ? " s" : "",
                        chars.isAnchor() ? " href=" + chars.anchorHref() : QString());
    }
  }
  return lines;
}

// Cuts the header and the closing brace with its line feed, the 2 at the end, from the written
// file. If the frame is wrong it returns a message with the whole file, which cannot equal the
// expected blocks and so shows up in the failed comparison.
QByteArray body_of(const QByteArray& rtf) {
  if (!rtf.startsWith(kHeader) || !rtf.endsWith("}\n")) return "not the writer's frame: " + rtf;
  return rtf.mid(qsizetype(std::strlen(kHeader)), rtf.size() - qsizetype(std::strlen(kHeader)) - 2);
}

// An RTF file with a PNG and a JPEG.
QByteArray rtf_with_pictures(const QByteArray& png, const QByteArray& jpeg) {
  // The two pictures take different ways in: the PNG inside an ignorable \shppict group with its
  // size given, the JPEG in a bare \pict group without one.
  return "{\\rtf1\\ansi Before {\\*\\shppict{\\pict\\pngblip\\picw3\\pich2 " + png.toHex() +
         "}} middle {\\pict\\jpegblip " + jpeg.toHex() + "} after\\par}";
}

}  // namespace

// Tests the writer in three ways: exact bytes for small documents, the formats after reading its
// output back, and the picture bytes. The comparisons of formats go through describe, so they
// depend on the reader as well; the byte comparisons do not.
class RtfWriteTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A QTextDocument without content still has one block, hence the one empty paragraph between
  // header and end.
  void writesTheEmptyDocumentExactly() {
    LoadedCodec codec;
    const QTextDocument document;
    const RichWrite written(codec.info(), document, kExtension);
    QCOMPARE(written.status, EDITOR_OK);
    QCOMPARE(written.bytes, QByteArray(kHeader) + "\\pard\\ql\\plain \\par\n}\n");
  }

  // Each call lacks one of its two arguments. The buffer offered to the first one has to stay
  // empty, so that there is nothing to release.
  void refusesMissingArguments() {
    LoadedCodec codec;
    const QTextDocument document;
    const kiv_app::RichDocumentSerializer serializer(document, "rtf");
    EditorBuffer buffer{};
    QCOMPARE(codec.info()->rich_write(nullptr, &buffer), EDITOR_ERR_INVALID);
    QCOMPARE(codec.info()->rich_write(&serializer.document, nullptr), EDITOR_ERR_INVALID);
    QVERIFY(!buffer.data && !buffer.free);
  }

  void writesBlocksAndRuns_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QByteArray>("blocks");
    for (const WriteCase& row : kWriteCases)
      QTest::newRow(row.name) << QString::fromUtf8(row.html) << QByteArray(row.blocks);
  }
  // Compares the blocks alone, since body_of has checked and removed the frame.
  void writesBlocksAndRuns() {
    QFETCH(QString, html);
    QFETCH(QByteArray, blocks);
    LoadedCodec codec;
    QTextDocument document;
    document.setHtml(html);
    const RichWrite written(codec.info(), document, kExtension);
    QCOMPARE(written.status, EDITOR_OK);
    QCOMPARE(body_of(written.bytes), blocks);
  }

  // First compares what the documents hold, then the bytes of a second writing. The second step
  // would catch a difference that describe does not list but the writer puts into the file.
  void readsBackWhatItWrites() {
    LoadedCodec codec;
    QTextDocument original;
    original.setHtml(QString::fromUtf8(kRoundTripHtml));
    const RichWrite written(codec.info(), original, kExtension);
    QCOMPARE(written.status, EDITOR_OK);
    QTextDocument reread;
    rtf_test::read_into(codec.info(), written.bytes, reread);
    QCOMPARE(describe(reread), describe(original));
    // And the second generation is the same file.
    QCOMPARE(rtf_test::written_rtf(codec.info(), reread), written.bytes);
  }

  // A file read, written and read again is the document read first.
  void readWriteReadIsStable_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::newRow("an escaped carriage return") << QByteArray("{\\rtf1 \\'ld");
    QTest::newRow("an italic tab") << QByteArray("{\\rtf1 \\i\t\\par}");
    // Empty paragraphs have no text to carry them, so both reader and writer have to keep them as
    // blocks.
    QTest::newRow("empty paragraphs") << QByteArray("{\\rtf1 a\\par\\par\\par b\\par}");
    // The line feed and tab come as hex escapes and so are characters of the text, unlike a raw
    // line break in the file, which the reader drops.
    QTest::newRow("an escaped line feed and tab") << QByteArray("{\\rtf1 a\\'0ab\\'09c\\par}");
    QTest::newRow("a bold tab between words") << QByteArray("{\\rtf1 a{\\b \\tab }b\\par}");
    // Blocks whose heading level, indent or list marker is all they have; it must not get lost for
    // want of a run.
    QTest::newRow("an empty heading, quote and list item") << QByteArray(
        "{\\rtf1 \\pard\\outlinelevel0 \\par\\pard\\li720 \\par\\pard x\\par \\bullet\\tab \\par \\bullet\\tab "
        "a\\par}");
  }
  // The measure is the first reading, not the input file: the writer may spell the same document
  // differently. After that one rewriting, the bytes must no longer change.
  void readWriteReadIsStable() {
    QFETCH(QByteArray, rtf);
    LoadedCodec codec;
    QTextDocument read;
    rtf_test::read_into(codec.info(), rtf, read);
    const QByteArray written = rtf_test::written_rtf(codec.info(), read);
    QTextDocument again;
    rtf_test::read_into(codec.info(), written, again);
    QCOMPARE(describe(again), describe(read));
    QCOMPARE(rtf_test::written_rtf(codec.info(), again), written);
  }

  // Follows a PNG and a JPEG from a file into the document and out again. Their hex has to appear
  // unchanged, which rules out decoding and encoding them anew.
  void picturesKeepTheirBytes() {
    LoadedCodec codec;
    const QByteArray png = test_pictures::png(Qt::red);
    const QByteArray jpeg = test_pictures::encoded(Qt::blue, "JPEG");
    QTextDocument document;
    rtf_test::read_into(codec.info(), rtf_with_pictures(png, jpeg), document);
    // The document carries the original files in this property, next to its text.
    QCOMPARE(document.property(richtext::kPropFb2BinData).toHash().size(), 2);

    const RichWrite written(codec.info(), document, kExtension);
    QCOMPARE(written.status, EDITOR_OK);
    QCOMPARE(written.bytes.count("{\\pict"), 2);
    // The goal sizes are in twips, 1440 to the inch. At 96 pixels to the inch that is 15 per
    // pixel: 3 x 15 = 45 and 2 x 15 = 30.
    QVERIFY(written.bytes.contains("{\\pict\\pngblip\\picw3\\pich2\\picwgoal45\\pichgoal30 " + png.toHex() + "}"));
    // The input gave no size for the JPEG, yet the output has one, so it is taken from the
    // picture.
    QVERIFY(written.bytes.contains("{\\pict\\jpegblip\\picw3\\pich2\\picwgoal45\\pichgoal30 " + jpeg.toHex() + "}"));

    const RichRead read(codec.info(), written.bytes);
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.image_names(), (QStringList{"img_1", "img_2"}));
    QCOMPARE(read.result.images[0].mime, "image/png");
    QCOMPARE(read.image_bytes("img_1"), png);
    QCOMPARE(read.result.images[1].mime, "image/jpeg");
    QCOMPARE(read.image_bytes("img_2"), jpeg);
    QTextDocument reread;
    rtf_test::read_into(codec.info(), written.bytes, reread);
    // The bytes were checked above; this makes sure that text and formats around the pictures came
    // through as well.
    QCOMPARE(describe(reread), describe(document));
  }

  // A BMP set through a data URL has no stored file in the document, so the writer has to encode
  // the picture itself, as PNG.
  void picturesWithoutTheirFileAreWrittenAsPng() {
    LoadedCodec codec;
    const QByteArray bitmap = test_pictures::encoded(Qt::green, "BMP");
    QTextDocument document;
    const QString picture = "<img src=\"data:image/bmp;base64," + bitmap.toBase64() + "\"/>";
    document.setHtml("<p>a" + picture + picture + "b</p>");
    const RichWrite written(codec.info(), document, kExtension);
    QCOMPARE(written.status, EDITOR_OK);
    // Two pictures side by side share a fragment; each is written.
    QCOMPARE(written.bytes.count("{\\pict\\pngblip\\picw3\\pich2\\picwgoal45\\pichgoal30 "), 2);
    const RichRead read(codec.info(), written.bytes);
    QCOMPARE(read.result.image_count, 2u);
    // Decoded and compared by size and one pixel, since the bytes of the new PNG are not those of
    // the source.
    const QImage decoded = QImage::fromData(read.image_bytes("img_1"), "PNG");
    QCOMPARE(decoded.size(), QSize(3, 2));
    QCOMPARE(decoded.pixel(0, 0), QImage::fromData(bitmap).pixel(0, 0));
  }

  // A document may name files on the reader's disk. Saving it must not put their content into the
  // RTF, whether they are named by URL or by path.
  void localFilesAreNotWritten() {
    QTemporaryDir folder;
    const QString path = folder.filePath("secret.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(test_pictures::png(Qt::red));
    file.close();
    const QString html = "<p>a<img src=\"" + QUrl::fromLocalFile(path).toString() + "\"/><img src=\"" + path +
                         "\"/>b</p>";
    // A plain document would load both.
    QTextDocument plain;
    plain.setHtml(html);
    // Shows that the file exists and can be loaded by Qt. Without this the test would also pass if
    // the picture were merely missing.
    QVERIFY(!plain.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(path)).isNull());

    LoadedCodec codec;
    QTextDocument document;
    document.setHtml(html);
    const RichWrite written(codec.info(), document, kExtension);
    QCOMPARE(written.status, EDITOR_OK);
    // Both pictures vanish without a placeholder, and the letters around them stay.
    QCOMPARE(body_of(written.bytes), QByteArray("\\pard\\ql\\plain ab\\par\n"));
  }

  // Takes the way of a real edit: read by the host's codec, changed with a cursor, saved to disk
  // and read again. The test makes no call to rich_write itself.
  void savesThroughTheHostsSavePath() {
    LoadedCodec codec;
    const QByteArray png = test_pictures::png(Qt::red);
    const QByteArray jpeg = test_pictures::encoded(Qt::blue, "JPEG");
    kiv_app::PluginRichCodec rich(codec.manager().find_rich_reader("rtf"), QStringLiteral("rtf"));
    QTextDocument document;
    QVERIFY(rich.read(rtf_with_pictures(png, jpeg), document));
    // A new cursor stands at the start of the document, so the word lands before the first one of
    // the file.
    QTextCursor(&document).insertText(QStringLiteral("Edited "));

    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("saved.rtf").toStdString();
    kiv_app::SaveSource source;
    source.kind = kiv_app::SourceKind::QDoc;
    // A plain pointer: the document has to live until save_document has returned.
    source.document = &document;
    QVERIFY(kiv_app::save_document(target, source, codec.manager()));

    QFile saved(QString::fromStdString(target.string()));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QTextDocument reread;
    QVERIFY(rich.read(saved.readAll(), reread));
    QCOMPARE(reread.toPlainText(), document.toPlainText());
    QVERIFY(reread.toPlainText().startsWith("Edited Before"));
    QCOMPARE(describe(reread), describe(document));
    const QVariantHash pictures = reread.property(richtext::kPropFb2BinData).toHash();
    // The pictures are looked up by the names the reader gives them, and their bytes have to be
    // those from before the edit and the save.
    QCOMPARE(pictures.value("img_1").toByteArray(), png);
    QCOMPARE(pictures.value("img_2").toByteArray(), jpeg);
    QCOMPARE(reread.property(richtext::kPropFb2BinMime).toHash().value("img_2").toString(), "image/jpeg");
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, RtfWriteTest)
#include "RtfWriteTest.moc"
