/*
 * Turns hand-made reader records into QTextDocuments and checks the text, chapter marks, image
 * resources and properties that come out. A RichBook supplies the record, and the builder runs
 * either in one call to assemble_rich_document or through begin, assemble_batch until it returns
 * false, and finish. Both paths have to give the same document. The record points into its book,
 * so the book has to stay alive and unchanged while a document is being built.
 */
#include "AppTest.h"

#include <QTextBlock>
#include <QTextDocument>

#include "RichBook.h"
#include "app/plugins/RichDocumentBuilder.h"
#include "plugins/richtext/RichText.h"

using kiv_app::RichDocumentBuilder;

namespace {

// One line per chapter start: "<block number> <id> h<heading level> <text>".
QStringList chapter_marks(const QTextDocument& document) {
  // Blocks without the chapter property are passed over but still counted in the block numbers, so
  // the gap between two lines is the number of blocks in the earlier chapter. A plain paragraph
  // has heading level 0 and shows as h0.
  QStringList marks;
  for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
    if (!format.hasProperty(richtext::kBlockChapterId)) continue;
    marks << QStringLiteral("%1 %2 h%3 %4")
                 .arg(block.blockNumber())
                 .arg(format.property(richtext::kBlockChapterId).toString())
                 .arg(format.headingLevel())
                 .arg(block.text());
  }
  return marks;
}

// `html` padded with a comment to exactly `size` bytes.
std::string padded(std::string html, std::size_t size) {
  // The size must exceed the HTML by at least seven bytes, or resize cuts into the HTML or the
  // comment's opening. A 10-byte paragraph padded to 100 grows to 14 with the opening, to 97 with
  // dashes and to 100 with the closing.
  html += "<!--";
  html.resize(size - 3, '-');
  return html + "-->";
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name without the suffix, which then runs once per row.
class RichDocumentBuilderTest : public QObject {
  Q_OBJECT

 private slots:
  void plainResultStaysPlainText() {
    RichBook book;
    book.kind = EDITOR_RICH_TEXT_PLAIN;
    book.text = "<h1>Title</h1>\n<b>bold</b>";
    book.chapters = {{0, "c1"}, {14, "c2"}};  // a plain result has no chapters to insert
    QTextDocument document;
    kiv_app::assemble_rich_document(book.result(), document);
    // The tags must survive as visible characters, which they would not if the text had been
    // parsed as HTML.
    QCOMPARE(document.toPlainText(), QString::fromStdString(book.text));
    QVERIFY(chapter_marks(document).isEmpty());
    QVERIFY(!document.isModified());
  }

  void fragmentMarkersAreRemoved_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tight") << "<!--StartFragment--><p>a</p><!--EndFragment-->" << "<p>a</p>";
    // Blanks, tabs and line breaks around the marker word are allowed, on either side of it.
    QTest::newRow("blanks") << "<!-- StartFragment \t--><p>a</p><!--\nEndFragment -->" << "<p>a</p>";
    QTest::newRow("several") << "<!--StartFragment-->a<!--EndFragment-->b<!--StartFragment-->"
                             << "ab";
    // The word has to match as a whole: one that is shorter or has an extra letter leaves an
    // ordinary comment, which is kept.
    QTest::newRow("other comments stay") << "<!--Fragment--><!--StartFragments-->"
                                         << "<!--Fragment--><!--StartFragments-->";
  }
  void fragmentMarkersAreRemoved() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(kiv_app::strip_fragment_markers(html), expected);
  }

  void chaptersStartInBlocksOfTheirOwn() {
    RichBook book;
    book.format = "epub";
    // Padding gives round offsets, 0, 100 and 250 of 400 bytes, and adds no visible text because
    // it is an HTML comment.
    book.text = padded("<p>One</p>", 100) + padded("<h1>Two</h1><p>Second</p>", 150) +
                padded("<!--StartFragment--><p>Three</p><!--EndFragment-->", 150);
    book.chapters = {{0, "c1"}, {100, "c2"}, {250, "c3"}};
    QCOMPARE(book.text.size(), std::size_t{400});
    QTextDocument document;
    RichDocumentBuilder builder(book.result(), document);
    builder.begin();
    QVERIFY(document.isEmpty());
    // The return value means that chapters remain, not that something was added, so a batch of
    // zero returns true here and false once the last chapter is in.
    QVERIFY2(builder.assemble_batch(0), "nothing assembled, chapters remain");
    QVERIFY(document.isEmpty());

    QVERIFY(builder.assemble_batch(1));
    // Asking for more chapters than are left is allowed: five are requested, two remain, and both
    // are built.
    QVERIFY(!builder.assemble_batch(5));
    // Chapter two fills blocks 1 and 2, so chapter three starts at block 3. Only the first block
    // of a chapter carries its id, hence no line for "Second".
    QCOMPARE(chapter_marks(document), QStringList({"0 c1 h0 One", "1 c2 h1 Two", "3 c3 h0 Three"}));
    QCOMPARE(document.toPlainText(), QStringLiteral("One\nTwo\nSecond\nThree"));
    QVERIFY(!builder.assemble_batch(0));
    QVERIFY2(!document.isUndoAvailable(), "loading chapters is no edit to undo");
    QVERIFY(document.isUndoRedoEnabled());
    // The document counts as modified until finish clears the flag, so a caller that stops after
    // the last batch is left with a document that looks edited.
    QVERIFY(document.isModified());
    builder.finish();
    QVERIFY(!document.isModified());
  }

  void batchesBuildWhatOneCallBuilds() {
    std::vector<std::pair<std::string, std::string>> chapters;
    for (int i = 0; i < 9; ++i) {
      const std::string n = std::to_string(i);
      // Chapters 1, 4 and 7 open with a heading and the others with a formatted paragraph, so
      // batch boundaries meet both kinds of opening block.
      const std::string opening = i % 3 == 1 ? "<h2>Part " + n + "</h2>" : "<p><b>Text</b> " + n + "</p>";
      chapters.push_back({"ch" + n, opening + "<p>more " + n + "</p>"});
    }
    RichBook book;
    book.format = "epub";
    book.set_chapters(chapters);

    QTextDocument whole;
    kiv_app::assemble_rich_document(book.result(), whole);
    QTextDocument progressive;
    RichDocumentBuilder builder(book.result(), progressive);
    builder.begin();
    // Starts at one for the first call, and each true result announces another. Nine chapters go
    // in as 2, 4 and 3, which makes three calls.
    int batches = 1;
    for (bool more = builder.assemble_batch(2); more; more = builder.assemble_batch(4)) ++batches;
    builder.finish();

    QCOMPARE(batches, 3);
    QCOMPARE(chapter_marks(progressive).size(), 9);
    QCOMPARE(chapter_marks(progressive), chapter_marks(whole));
    // The HTML comparison also covers character and block formatting, which the chapter marks do
    // not show.
    QCOMPARE(progressive.toHtml(), whole.toHtml());
  }

  void undecodableImagesGetNoResourceButKeepTheirBytes() {
    RichBook book;
    book.format = "rtf";
    book.text = R"(<p><img src="rtf:good.png"/><img src="rtf:pic.svg"/></p>)";
    book.images = {{"good.png", "image/png", png_bytes(4, 3)},
                   {"bad.png", "image/png", QByteArray("not an image")},
                   {"pic.svg", "image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"/>"},
                   {"broken.svg", "image/svg+xml", QByteArray("<svg")}};
    // The expected warnings must be registered before the build. Qt Test also fails the test if
    // one of them does not appear, so these lines check the warnings as well as silence them.
    QTest::ignoreMessage(QtWarningMsg, R"(RichDocumentBuilder: skipped undecodable image "bad.png")");
    QTest::ignoreMessage(QtWarningMsg, R"(RichDocumentBuilder: skipped undecodable image "broken.svg")");
    QTextDocument document;
    kiv_app::assemble_rich_document(book.result(), document);

    const auto resource = [&](const char* url) {
      // A missing resource gives a variant without an image, which value turns into a null QImage,
      // so the checks below need no separate test for absence.
      return document.resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(url))).value<QImage>();
    };
    QCOMPARE(resource("rtf:good.png").size(), QSize(4, 3));
    // The vector image is rendered larger than its declared 20 x 10, with the proportions kept:
    // both sides are multiplied by 64.
    QCOMPARE(resource("rtf:pic.svg").size(), QSize(1280, 640));
    QVERIFY(resource("rtf:bad.png").isNull());
    QVERIFY(resource("rtf:broken.svg").isNull());
    const QVariantHash bytes = document.property(richtext::kPropFb2BinData).toHash();
    // All four images keep their original bytes and type, including the two that could not be
    // decoded, so they are not lost to a later save.
    QCOMPARE(QStringList(bytes.keys()).size(), 4);
    QCOMPARE(bytes.value("good.png").toByteArray(), book.images[0].data);
    QCOMPARE(bytes.value("bad.png").toByteArray(), book.images[1].data);
    QCOMPARE(document.property(richtext::kPropFb2BinMime).toHash().value("broken.svg").toString(),
             QStringLiteral("image/svg+xml"));
    QCOMPARE(document.property(richtext::kPropFb2BinMime).toHash().value("pic.svg").toString(),
             QStringLiteral("image/svg+xml"));
  }

  void formatDecidesTheDocumentProperties_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("with_image");
    QTest::addColumn<int>("image_map_size");  // -1: no maps
    QTest::addColumn<QString>("scheme");      // empty: not set
    QTest::newRow("rtf with an image") << "rtf" << true << 1 << "rtf";
    // Size 0 differs from -1: an rtf without images still gets both maps, empty, while an epub
    // gets none.
    QTest::newRow("rtf without images") << "rtf" << false << 0 << "rtf";
    QTest::newRow("fb2") << "fb2" << true << 1 << "fb2";
    QTest::newRow("epub") << "epub" << true << -1 << "epub";
    QTest::newRow("no format") << "" << true << -1 << "";
  }
  void formatDecidesTheDocumentProperties() {
    QFETCH(QString, format);
    QFETCH(bool, with_image);
    QFETCH(int, image_map_size);
    QFETCH(QString, scheme);
    RichBook book;
    book.format = format.toStdString();
    book.text = "<p>x</p>";
    if (with_image) book.images = {{"a.png", "image/png", png_bytes(1, 1)}};
    book.metadata = "<metadata/>";
    book.opf_path = "OEBPS/content.opf";
    QTextDocument document;
    kiv_app::assemble_rich_document(book.result(), document);

    const QVariant bytes = document.property(richtext::kPropFb2BinData);
    const QVariant mimes = document.property(richtext::kPropFb2BinMime);
    // Validity is checked apart from size because a property that was not set would also read as
    // an empty hash.
    QCOMPARE(bytes.isValid(), image_map_size >= 0);
    QCOMPARE(mimes.isValid(), image_map_size >= 0);
    if (image_map_size >= 0) {
      QCOMPARE(bytes.toHash().size(), image_map_size);
      QCOMPARE(mimes.toHash().size(), image_map_size);
    }
    QCOMPARE(document.property(richtext::kPropImageScheme).toString(), scheme);
    QCOMPARE(document.property(richtext::kPropImageScheme).isValid(), !scheme.isEmpty());
    QCOMPARE(document.property(richtext::kPropMetadata).toByteArray(), QByteArray("<metadata/>"));
    QCOMPARE(document.property(richtext::kPropEpubOpfPath).toByteArray(), QByteArray("OEBPS/content.opf"));
    // The book's source bytes are empty, so the property for them stays unset instead of holding
    // an empty array.
    QVERIFY(!document.property(richtext::kPropEpubOriginal).isValid());
  }

  void beginClearsTheDocumentAndItsResources() {
    QTextDocument document;
    document.setPlainText("old");
    // Clearing the text alone would not be enough: a picture left from the previous document could
    // answer for the same URL in the new one.
    document.addResource(QTextDocument::ImageResource, QUrl("rtf:old.png"), QImage(2, 2, QImage::Format_ARGB32));
    RichBook book;
    book.text = "<p>new</p>";
    kiv_app::assemble_rich_document(book.result(), document);
    QCOMPARE(document.toPlainText(), QStringLiteral("new"));
    QVERIFY(document.resource(QTextDocument::ImageResource, QUrl("rtf:old.png")).value<QImage>().isNull());
  }

  // The result comes from a plug-in: lengths without pointers and offsets
  // outside the text must not be followed.
  void untrustworthyResultsStayInBounds() {
    EditorRichImage images[] = {{"nodata.png", nullptr, nullptr, 64}, {nullptr, nullptr, nullptr, 0}};
    // Every pointer starts as null while the counts and lengths below claim data, so each pair has
    // to be checked before it is read.
    EditorRichResult result{};
    result.kind = EDITOR_RICH_TEXT_HTML;
    result.text_len = 4096;
    result.image_count = 3;
    result.chapter_count = 2;
    result.metadata_len = 16;
    result.source_bytes_len = 16;
    result.opf_path_len = 16;
    QTextDocument document;
    kiv_app::assemble_rich_document(result, document);
    QVERIFY(document.isEmpty());
    // Lengths without data must leave no properties behind either, not even empty ones.
    QVERIFY(document.dynamicPropertyNames().isEmpty());

    // Now the array is real but its entries are not: one has a size without data, the other has no
    // name and is reported under an empty one.
    result.images = images;
    result.image_count = 2;
    QTest::ignoreMessage(QtWarningMsg, R"(RichDocumentBuilder: skipped undecodable image "nodata.png")");
    QTest::ignoreMessage(QtWarningMsg, R"(RichDocumentBuilder: skipped undecodable image "")");
    kiv_app::assemble_rich_document(result, document);

    // "<p>A</p>" NUL "<p>B</p>", with a chapter past the end and one whose
    // successor starts before it.
    RichBook book;
    // The explicit length of 17 (8 + 1 + 8) keeps the NUL inside the string; without it the text
    // would end after the first paragraph.
    book.text = std::string("<p>A</p>\0<p>B</p>", 17);
    // The chapter at 9 is followed by one at 2, so taking the next offset as its end would give a
    // negative length. Offset 5000 lies past the 17 bytes and yields a chapter with no text.
    book.chapters = {{0, "first"}, {9, "back"}, {2, "past"}, {5000, "end"}};
    QTextDocument chapters;
    kiv_app::assemble_rich_document(book.result(), chapters);
    QStringList marks = chapter_marks(chapters);
    QCOMPARE(marks.size(), 4);
    // The checks are partly loose: they fix the ids, their order and the text that matters, but
    // not what the stray NUL or a start inside a tag leaves in a block.
    QVERIFY2(marks[0].startsWith("0 first h0 A"), qPrintable(marks[0]));
    QVERIFY2(marks[1].endsWith(" back h0 B"), qPrintable(marks[1]));
    QVERIFY2(marks[2].contains(" past h0 "), qPrintable(marks[2]));
    QVERIFY2(marks[3].endsWith(" end h0 "), qPrintable(marks[3]));
  }
};

KIV_APP_TEST_MAIN(RichDocumentBuilderTest)
#include "RichDocumentBuilderTest.moc"
