// What the xmlbook_codec plug-in's rich_write makes of documents the host
// serialises: sections from heading levels, paragraphs and their markup,
// pictures as binaries, and always a file xmllint accepts.
#include <QDir>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QXmlStreamReader>

#include <vector>

#include "Fb2Fixtures.h"
#include "plugins/richtext/RichText.h"

namespace {

// One of the book's own pictures, with its id and type as the book spelled them; the tests also
// pass an empty type and one with quotes in it.
struct Picture {
  QString id;
  QByteArray bytes;
  QString mime;
};

// Sets `document` up as the host holds a book it read: `html`, the image
// scheme "fb2", `pictures` in fb2.binData and fb2.binMime, and the
// description when one is given.
void hold_book(QTextDocument& document, const QString& html, const std::vector<Picture>& pictures = {},
               const QByteArray& description = {}) {
  document.setHtml(html);
  document.setProperty(richtext::kPropImageScheme, QString::fromLatin1(richtext::kFb2ImageScheme));
  // Both hashes go by the picture's id, so an id given twice keeps the later bytes and type.
  QVariantHash bytes;
  QVariantHash mimes;
  for (const Picture& picture : pictures) {
    bytes.insert(picture.id, picture.bytes);
    mimes.insert(picture.id, picture.mime);
  }
  document.setProperty(richtext::kPropFb2BinData, bytes);
  document.setProperty(richtext::kPropFb2BinMime, mimes);
  // Without a description the property stays unset, which is how the host's document looks when
  // there is no metadata.
  if (!description.isEmpty()) document.setProperty(richtext::kPropMetadata, description);
}

// The written book in `bytes`; false (with the reason logged) unless the
// write succeeded and xmllint finds the book well-formed.
[[nodiscard]] bool write_book(const QTextDocument& document, QByteArray& bytes) {
  // QVERIFY returns without a value and cannot stand in a function that gives one, so the reasons
  // are logged and the caller checks the result.
  rich_test::LoadedPlugin plugin(fb2_test::kPlugin);
  const rich_test::RichWrite written(plugin.info(), document, "fb2");
  // A status of success without data counts as a failure too.
  if (written.status != EDITOR_OK || !written.has_data) {
    qWarning("rich_write returned %d", written.status);
    return false;
  }
  bytes = written.bytes;
  if (const QString complaint = fb2_test::xmllint_complaint(bytes); !complaint.isEmpty()) {
    qWarning("%s", qPrintable(complaint));
    return false;
  }
  return true;
}

// What a book holds between "<body>\n" and "</body>".
QByteArray body_of(const QByteArray& book) {
  // Seven is the length of "<body>\n", line break included. The second search gives the end, and
  // the difference is the length to take.
  const qsizetype start = book.indexOf("<body>\n") + 7;
  return book.mid(start, book.indexOf("</body>") - start);
}

struct BinaryIn {
  QString id;
  QString mime;
  QByteArray bytes;
};

// The book's binaries in file order.
std::vector<BinaryIn> binaries_of(const QByteArray& book) {
  std::vector<BinaryIn> binaries;
  QXmlStreamReader xml(book);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"binary") continue;
    // The attributes are read before the text, as readElementText() moves the reader on to the end
    // tag, where they are gone. The values come unescaped.
    BinaryIn binary{xml.attributes().value("id").toString(), xml.attributes().value("content-type").toString(), {}};
    // fromBase64() skips characters outside its alphabet, so line breaks in the binary do no harm.
    binary.bytes = QByteArray::fromBase64(xml.readElementText().toLatin1());
    binaries.push_back(binary);
  }
  return binaries;
}

QStringList ids_of(const std::vector<BinaryIn>& binaries) {
  QStringList ids;
  for (const BinaryIn& binary : binaries) ids << binary.id;
  return ids;
}

// A heading's title: the weight of Qt's h1 to h5 makes it strong.
QByteArray title(const QByteArray& text) { return "<title><p><strong>" + text + "</strong></p></title>\n"; }

// `blocks` in the one section a book without headings has.
QByteArray section(const QByteArray& blocks) { return "<section>\n" + blocks + "</section>\n"; }

// A picture that comes with the HTML and is not one of the book's, so the writer has to find an id
// for it.
QString data_url(const QByteArray& png) { return "data:image/png;base64," + QString::fromLatin1(png.toBase64()); }

// Pictures the writer encodes anew need not match byte for byte, so they are told apart by the
// colour of one pixel.
QColor colour_of(const QByteArray& picture) { return QImage::fromData(picture).pixelColor(0, 0); }

}  // namespace

class Fb2WriteTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The document has none of the properties that hold_book() sets. A QTextDocument has at least
  // one block, so even this one gives an empty line in a section.
  void anEmptyDocumentIsTheSmallestBook() {
    QTextDocument document;
    QByteArray bytes;
    QVERIFY(write_book(document, bytes));
    QCOMPARE(bytes, fb2_test::kRootUtf8 + "\n" + richtext::fb2_minimal_description() +
                        "\n<body>\n<section>\n<empty-line/>\n</section>\n</body>\n</FictionBook>\n");
  }

  void theBodyFollowsTheBlocks_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QByteArray>("body");
    // A heading closes the open sections of its level and deeper, then opens its own. B opens
    // inside A, C closes B and opens beside it, and D closes both C and A.
    QTest::newRow("levels 1, 2, 2, 1")
        << "<h1>A</h1><h2>B</h2><h2>C</h2><h1>D</h1>"
        << "<section>\n" + title("A") + "<section>\n" + title("B") + "</section>\n<section>\n" + title("C") +
               "</section>\n</section>\n<section>\n" + title("D") + "</section>\n";
    // A section cannot take its title after its text, so text before the first heading gets an
    // untitled section that the heading closes.
    QTest::newRow("text before the first heading")
        << "<p>x</p><h1>A</h1><p>y</p>"
        << "<section>\n<p>x</p>\n</section>\n<section>\n" + title("A") + "<p>y</p>\n</section>\n";
    // The missing level 1 is filled with an untitled section, so that a level 2 heading still lies
    // two sections deep.
    QTest::newRow("a first heading of level 2")
        << "<h2>B</h2><p>y</p>" << "<section>\n<section>\n" + title("B") + "<p>y</p>\n</section>\n</section>\n";
    // All three count as level 3, so they are siblings inside two untitled sections. The last
    // title is not strong, as the weight of h6 does not call for it.
    QTest::newRow("levels 4 to 6 as 3")
        << "<h4>a</h4><h5>b</h5><h6>c</h6>"
        << "<section>\n<section>\n<section>\n" + title("a") + "</section>\n<section>\n" + title("b") +
               "</section>\n<section>\n<title><p>c</p></title>\n</section>\n</section>\n</section>\n";
    // Qt's own markup of empty blocks, as the host's HTML holds them.
    QTest::newRow("an empty heading") << "<h1 style=\"-qt-paragraph-type:empty\"><br /></h1><p>y</p>"
                                      << section("<title><p></p></title>\n<p>y</p>\n");
    // Spaces and tabs alone count as an empty line even where pre-wrap would keep them. A no-break
    // space does not: its paragraph stays, with the two bytes of its UTF-8 form.
    QTest::newRow("blank paragraphs")
        << "<p style=\"-qt-paragraph-type:empty\"><br /></p><p style=\"white-space:pre-wrap\">  \t </p>"
           "<p>&nbsp;</p><p>z</p>"
        << section("<empty-line/>\n<empty-line/>\n<p>\xC2\xA0</p>\n<p>z</p>\n");
    // Lists become paragraphs, with the number or the bullet written into the text.
    QTest::newRow("numbered and bulleted lists")
        << "<ol><li>a</li><li>b</li><li>c</li></ol><ul><li>d</li></ul>"
        << section("<p>1. a</p>\n<p>2. b</p>\n<p>3. c</p>\n<p>\xE2\x80\xA2 d</p>\n");
    // A left margin of 40 pixels does not make a quote of a list item: it is written like the
    // others.
    QTest::newRow("a quote, and one in a list")
        << "<blockquote>q</blockquote><ul><li style=\"margin-left:40px\">r</li></ul>"
        << section("<cite><p>q</p></cite>\n<p>\xE2\x80\xA2 r</p>\n");
    // The nesting is the same whatever the order in the style: link, strong, emphasis,
    // strikethrough from the outside in.
    QTest::newRow("strikethrough in emphasis in strong in a link")
        << "<p><a href=\"u\"><span style=\"font-weight:700; font-style:italic; "
           "text-decoration:line-through\">x</span></a></p>"
        << section("<p><a l:href=\"u\"><strong><emphasis><strikethrough>x</strikethrough></emphasis></strong>"
                   "</a></p>\n");
    // The limit for strong lies between the two weights: 500 is strong, 400 is not.
    QTest::newRow("weights 500 and 400") << "<p><span style=\"font-weight:500\">m</span>n</p>"
                                         << section("<p><strong>m</strong>n</p>\n");
    QTest::newRow("entities, but not the apostrophe")
        << "<p>a &amp; b \"c\" 'd' &lt;e&gt; <a href=\"x?a=1&amp;b=&quot;2&quot;\">l</a></p>"
        << section("<p>a &amp; b &quot;c&quot; 'd' &lt;e&gt; <a l:href=\"x?a=1&amp;b=&quot;2&quot;\">l</a></p>\n");
  }

  void theBodyFollowsTheBlocks() {
    QFETCH(QString, html);
    QFETCH(QByteArray, body);
    QTextDocument document;
    hold_book(document, html);
    QByteArray bytes;
    QVERIFY(write_book(document, bytes));
    QCOMPARE(body_of(bytes), body);
  }

  // The book's picture a.png is used three times and written once, and the binaries follow the
  // order of first use. A picture the text does not use is left out.
  void aBookPictureIsWrittenOnceWithItsOwnBytes() {
    const QByteArray red = fb2_test::png(Qt::red);
    QTextDocument document;
    hold_book(document,
              "<p><img src=\"fb2:a.png\"><img src=\"fb2:a.png\"></p><p><img src=\"fb2:raw\"> "
              "<img src=\"fb2:a.png\"></p>",
              {{"a.png", red, "image/png"}, {"raw", "not a picture", ""}, {"unused", red, "image/png"}});
    QByteArray bytes;
    QVERIFY(write_book(document, bytes));
    QCOMPARE(body_of(bytes), QByteArray("<section>\n<p><image l:href=\"#a.png\"/><image l:href=\"#a.png\"/></p>\n"
                                        "<p><image l:href=\"#raw\"/> <image l:href=\"#a.png\"/></p>\n</section>\n"));
    const std::vector<BinaryIn> binaries = binaries_of(bytes);
    // Checked first, as the lines below index both binaries.
    QCOMPARE(ids_of(binaries), (QStringList{"a.png", "raw"}));
    QCOMPARE(binaries[0].bytes, red);
    QCOMPARE(binaries[0].mime, "image/png");
    // A picture that does not decode goes back as it came, typed by default.
    QCOMPARE(binaries[1].bytes, QByteArray("not a picture"));
    QCOMPARE(binaries[1].mime, "image/jpeg");
  }

  void otherPicturesBecomePngsWithFreshIds_data() {
    QTest::addColumn<QStringList>("book_pictures");  // ids in fb2.binData, all green
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("ids");      // of the binaries, in order
    QTest::addColumn<QStringList>("colours");  // of the PNG binaries, in the same order
    const QString blue = data_url(fb2_test::png(Qt::blue));
    // Pictures from outside the book are not compared with each other: two uses give two binaries
    // with the same content.
    QTest::newRow("one picture twice")
        << QStringList() << QByteArray() << "<p><img src=\"" + blue + "\"></p><p><img src=\"" + blue + "\"></p>"
        << QStringList{"img1", "img2"} << QStringList{"#0000ff", "#0000ff"};
    // The name is not decoded to find an id: a%20b is no key of fb2.binData, where the picture is
    // "a b". The green pixel shows that the picture is found all the same, and it is written as a
    // PNG under the name as it stands.
    QTest::newRow("an fb2 name without bytes")
        << QStringList{"a b"} << QByteArray() << QString("<p><img src=\"fb2:a%20b\"></p>") << QStringList{"a%20b"}
        << QStringList{"#00ff00"};
    // The blue picture comes first but cannot take img1, which the book's own picture holds, so it
    // becomes img2. The colour list has one entry because the test passes over the book's own ids.
    QTest::newRow("img1 among the book's pictures")
        << QStringList{"img1"} << QByteArray() << "<p><img src=\"" + blue + "\"><img src=\"fb2:img1\"></p>"
        << QStringList{"img2", "img1"} << QStringList{"#0000ff"};
    // The fresh id has to avoid three sources: img1 is in fb2.binData, img2 is a name in the text
    // and img3 a target in the description, which leaves img4. No binary is written for the
    // others: img1 is not shown, and img2 and img3 have no bytes.
    QTest::newRow("ids the book's pictures, names and description use")
        << QStringList{"img1"} << QByteArray("<description><image l:href=\"#img3\"/></description>")
        << "<p><img src=\"fb2:img2\"><img src=\"" + blue + "\"></p>" << QStringList{"img4"}
        << QStringList{"#0000ff"};
  }

  void otherPicturesBecomePngsWithFreshIds() {
    QFETCH(QStringList, book_pictures);
    QFETCH(QByteArray, description);
    QFETCH(QString, html);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, colours);
    std::vector<Picture> pictures;
    for (const QString& id : book_pictures) pictures.push_back({id, fb2_test::png(Qt::green), "image/png"});
    QTextDocument document;
    hold_book(document, html, pictures, description);
    QByteArray bytes;
    QVERIFY(write_book(document, bytes));
    const std::vector<BinaryIn> binaries = binaries_of(bytes);
    QCOMPARE(ids_of(binaries), ids);
    QStringList png_colours;
    for (const BinaryIn& binary : binaries) {
      // The book's own pictures keep their bytes, which another test checks; what is left has to
      // be a PNG the writer made.
      if (book_pictures.contains(binary.id)) continue;
      QCOMPARE(binary.mime, "image/png");
      png_colours << colour_of(binary.bytes).name();
    }
    QCOMPARE(png_colours, colours);
  }

  // The description names three pictures. The binary of a.png is already written for the body and
  // is not repeated, gone.png has no bytes and gets none, so cover.png alone is added, after the
  // body's.
  void theDescriptionsCoverFollowsTheBodysPictures() {
    const QByteArray description =
        "<description><coverpage><image l:href=\"#cover.png\"/><image l:href=\"#gone.png\"/>"
        "<image l:href=\"#a.png\"/></coverpage></description>";
    QTextDocument document;
    hold_book(document, "<p><img src=\"fb2:a.png\"></p>",
              {{"a.png", fb2_test::png(Qt::red), "image/png"}, {"cover.png", fb2_test::png(Qt::blue), "image/png"}},
              description);
    QByteArray bytes;
    QVERIFY(write_book(document, bytes));
    QVERIFY(bytes.contains(description + "\n<body>"));
    const std::vector<BinaryIn> binaries = binaries_of(bytes);
    QCOMPARE(ids_of(binaries), (QStringList{"a.png", "cover.png"}));
    QCOMPARE(binaries[1].bytes, fb2_test::png(Qt::blue));
  }

  // The content goes in through a cursor, since HTML source could not carry these characters and
  // quotes to the document unchanged.
  void forbiddenCharactersAndQuotesLeaveTheFileWellFormed() {
    QTextDocument document;
    hold_book(document, {}, {{"p\"&<1", fb2_test::png(Qt::red), "image/png\" onload=\"x"}});
    QTextCursor cursor(&document);
    // XML 1.0 forbids U+0001, U+000B, U+FFFE and U+FFFF even as character references, so they have
    // to be dropped, not escaped. The tab is allowed and stays, which gives "abcde\tf".
    cursor.insertText(QString::fromUtf16(u"a\u0001b\u000Bc\uFFFEd\uFFFFe\tf"));
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QString::fromUtf16(u"u\u0002v"));
    cursor.insertText("link", link);
    QTextImageFormat picture;
    picture.setName("fb2:p\"&<1");
    cursor.insertImage(picture);
    QByteArray bytes;
    QVERIFY(write_book(document, bytes));
    QCOMPARE(body_of(bytes), QByteArray("<section>\n<p>abcde\tf<a l:href=\"uv\">link</a>"
                                        "<image l:href=\"#p&quot;&amp;&lt;1\"/></p>\n</section>\n"));
    const std::vector<BinaryIn> binaries = binaries_of(bytes);
    QCOMPARE(binaries.size(), 1u);
    // Read back, the id is again what the document held, so the picture's target and the binary
    // still meet after both were escaped.
    QCOMPARE(binaries[0].id, "p\"&<1");
    // The quote in the type has to be escaped too; otherwise the rest of the value would become an
    // attribute of its own.
    QCOMPARE(binaries[0].mime, "image/png\" onload=\"x");
  }

  // The description goes into the book as it is, so it has to be one well-formed element by
  // itself, with nothing but comments and blanks around it.
  void aBrokenDescriptionIsRefused_data() {
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<int>("status");
    QTest::newRow("comments and blanks around it") << QByteArray("\n<!-- kept -->\n<description/>\n") << EDITOR_OK;
    QTest::newRow("unclosed") << QByteArray("<description><title-info>") << EDITOR_ERR_INVALID;
    QTest::newRow("two elements") << QByteArray("<description/><description/>") << EDITOR_ERR_INVALID;
    QTest::newRow("text after it") << QByteArray("<description/>tail") << EDITOR_ERR_INVALID;
    // The prefix x is bound nowhere. The prefix l would pass, as the root of the written book
    // binds it.
    QTest::newRow("an undeclared prefix") << QByteArray("<description><x:a/></description>") << EDITOR_ERR_INVALID;
    // Set between the root's tags, these would pair up with them and leave two roots in the file,
    // so the description has to be judged on its own.
    QTest::newRow("closing the root") << QByteArray("<description/></FictionBook><FictionBook>")
                                      << EDITOR_ERR_INVALID;
    // An XML declaration may stand at the very start of a file and nowhere else.
    QTest::newRow("a declaration") << QByteArray("<?xml version=\"1.0\"?><description/>") << EDITOR_ERR_INVALID;
    QTest::newRow("a control character") << QByteArray("<description>\x01</description>") << EDITOR_ERR_INVALID;
    // The byte CF opens a two-byte sequence in UTF-8, and F0 cannot continue it.
    QTest::newRow("not UTF-8") << QByteArray("<description>\xCF\xF0\xE8</description>") << EDITOR_ERR_INVALID;
  }

  void aBrokenDescriptionIsRefused() {
    QFETCH(QByteArray, description);
    QFETCH(int, status);
    QTextDocument document;
    hold_book(document, "<p>text</p>", {}, description);
    rich_test::LoadedPlugin plugin(fb2_test::kPlugin);
    // Calls the writer directly, as write_book() would hide which status came back.
    const rich_test::RichWrite written(plugin.info(), document, "fb2");
    QCOMPARE(written.status, status);
    // A refused write hands out no data, not even a part of the book.
    QCOMPARE(written.has_data, status == EDITOR_OK);
    if (status == EDITOR_OK) QCOMPARE(fb2_test::xmllint_complaint(written.bytes), QString());
  }

  void otherMetadataGivesADescriptionOfItsOwn_data() {
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QString>("title");  // the document's title meta information
    QTest::addColumn<QByteArray>("description");
    // The expected values come from the details here: the text of the title runs through its inner
    // tag, the two spaces in the name become one, the first creator counts, and dc:description is
    // not taken for a book's description.
    const QByteArray epub =
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n  <dc:title>Tom &amp; <b>Jerry</b></dc:title>\n"
        "  <dc:creator opf:role=\"aut\">Ann  Author</dc:creator><dc:creator>Second</dc:creator>\n"
        "  <dc:language>en-GB</dc:language><dc:description>Not this one</dc:description>\n</metadata>";
    QTest::newRow("an EPUB package's") << epub << QString()
                                       << richtext::fb2_description("Tom &amp; Jerry", "Ann Author", "en-GB");
    // The title set on the document goes before the one in the metadata and is escaped on its way
    // in; the author and language still come from the package.
    QTest::newRow("the document's title first")
        << epub << "Given <title>" << richtext::fb2_description("Given &lt;title&gt;", "Ann Author", "en-GB");
    QTest::newRow("another element") << QByteArray("<annotation/>") << QString() << richtext::fb2_minimal_description();
    // Unlike a broken description element, metadata that cannot be read at all does not stop the
    // write: the smallest description takes its place.
    QTest::newRow("not XML") << QByteArray("\x01\xff<<") << QString() << richtext::fb2_minimal_description();
    // With a title alone, the author and the language fall back to fixed values.
    QTest::newRow("none") << QByteArray() << "Only a title"
                          << richtext::fb2_description("Only a title", "Unknown", "und");
  }

  void otherMetadataGivesADescriptionOfItsOwn() {
    QFETCH(QByteArray, metadata);
    QFETCH(QString, title);
    QFETCH(QByteArray, description);
    QTextDocument document;
    hold_book(document, "<p>text</p>", {}, metadata);
    if (!title.isEmpty()) document.setMetaInformation(QTextDocument::DocumentTitle, title);
    QByteArray bytes;
    QVERIFY(write_book(document, bytes));
    // The text around it pins the place: the description starts on the line after the root's tag
    // and the body on the line after the description.
    QVERIFY2(bytes.contains(">\n" + description + "\n<body>"), bytes.constData());
  }

  void localFilesAreNotEmbedded() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray red = fb2_test::png(Qt::red, 40, 30);
    QFile file(folder.filePath("red.png"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(red);
    file.close();
    const QString previous = QDir::currentPath();
    // Makes the bare name red.png resolve to the file, so that the relative spelling is a real
    // test next to the URL and the full path.
    QVERIFY(QDir::setCurrent(folder.path()));
    const QString html = "<p><img src=\"" + QUrl::fromLocalFile(file.fileName()).toString() + "\"><img src=\"" +
                         file.fileName() + "\"><img src=\"red.png\"></p>";
    // A document of the host would load all three.
    QTextDocument plain;
    plain.setHtml(html);
    // Shows that the file can be loaded by its bare name, so that a missing picture below is the
    // writer's doing and not a wrong path.
    QVERIFY(!qvariant_cast<QImage>(plain.resource(QTextDocument::ImageResource, QUrl("red.png"))).isNull());

    QTextDocument document;
    hold_book(document, html);
    QByteArray bytes;
    // The result is kept for later, because a failing QVERIFY returns at once and would leave the
    // process in a folder about to be deleted.
    const bool written = write_book(document, bytes);
    QDir::setCurrent(previous);
    QVERIFY(written);
    QVERIFY(!bytes.contains("<binary"));
    // The pictures leave no element behind either, as a target without a binary would point
    // nowhere.
    QVERIFY(!bytes.contains("<image"));
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, Fb2WriteTest)
#include "Fb2WriteTest.moc"
