// The xmlbook_codec plug-in's record and what its rich_read makes of books:
// the HTML of the body, the pictures it shows and the description.
#include <QStringEncoder>

#include "Fb2Fixtures.h"
#include "RecordChecks.h"
#include "app/plugins/RichDocumentBuilder.h"

using fb2_test::binary;
using fb2_test::book;
using rich_test::RichRead;

namespace {

// The root's start tag binds XLink to the prefix xlink, not l, and is left open: a test appends
// the description, the body and the binaries and closes FictionBook itself.
const QByteArray kXLinkRoot = QByteArray("<?xml version=\"1.0\"?>\n<FictionBook xmlns=\"") + richtext::kFb2Namespace +
                              "\" xmlns:xlink=\"" + richtext::kXLinkNamespace + "\">";

// Uses the prefix xlink without declaring it, so this piece is correct XML with namespaces just
// inside a root that binds xlink. The tests of copied prefixes depend on that.
const QByteArray kCoverDescription = "<description><coverpage><image xlink:href=\"#c.png\"/></coverpage></description>";

// A target that would close the attribute and add a picture of a local
// file, were it not escaped.
const QByteArray kInjectingTarget = "x&quot;&gt;&lt;img src=&quot;file:///etc/hostname&quot;&gt;";
// The same target once its XML entities are resolved, which is what the link's href in a built
// document has to give back.
const QString kInjectingTargetText = QStringLiteral("x\"><img src=\"file:///etc/hostname\">");

// The paragraph type in the style tells Qt's HTML import that the block is empty; without it the
// br would count as a line of its own. Fb2WriteTest feeds the same markup to the writer.
const QByteArray kEmptyLine = "<p style=\"-qt-paragraph-type:empty\"><br /></p>";

// A paragraph as the reader writes it.
QByteArray p(const QByteArray& inline_html) { return "<p style=\"white-space:pre-wrap\">" + inline_html + "</p>"; }

}  // namespace

// Each test loads the plug-in before it reads and so unloads it after: what a read returns is
// released through a function pointer that the plug-in sets in the result.
class Fb2ReadTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Both lookups by "fb2" have to give the very record the plug-in handed out, as the comparison
  // is of pointers, not of contents.
  void recordIsTheFb2ReaderAndWriter() {
    rich_test::LoadedPlugin plugin(fb2_test::kPlugin);
    const EditorPluginInfo* info = plugin.info();
    QVERIFY(info);
    QCOMPARE(plugin.manager().find_rich_reader("fb2")->info, info);
    QCOMPARE(plugin.manager().find_rich_writer("fb2")->info, info);
    // With the fields named here cleared, every byte of the record is zero.
    EditorPluginInfo rest;
    plugin_test::compare_rich_codec_record(
        *info, {"com.editor.format.fb2", "FB2", "FictionBook 2 reader/writer", 0x180u, "fb2", 0x80000000u, 1u, "fb2"},
        rest);
    // A failed check inside a helper returns from the helper alone, so the test has to ask whether
    // one failed before it looks at what the helper left in rest.
    if (QTest::currentTestFailed()) return;
    QVERIFY(plugin_test::all_zero(rest));
  }

  // The rows share the body and differ in what stands before it. The accepted root has no xmlns at
  // all, so the element's name decides, and its case counts.
  void onlyBooksWithTheRootAreRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    const QByteArray rest = "<body><section><p>x</p></section></body></FictionBook>";
    QTest::newRow("after a byte-order mark and a declaration")
        << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook>" + rest << EDITOR_OK;
    QTest::newRow("another root") << "<?xml version=\"1.0\"?>\n<Book>" + rest << EDITOR_ERR_INVALID;
    QTest::newRow("the root in lower case") << "<fictionbook>" + rest << EDITOR_ERR_INVALID;
    QTest::newRow("empty") << QByteArray() << EDITOR_ERR_INVALID;
  }

  void onlyBooksWithTheRootAreRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    rich_test::LoadedPlugin plugin(fb2_test::kPlugin);
    EditorRichResult result;
    // Filled with non-zero bytes, so that the zeroes expected after a refusal can come from
    // rich_read alone and not from the caller.
    std::memset(&result, 0x5A, sizeof result);
    QCOMPARE(plugin.info()->rich_read(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      std::size_t(bytes.size()), &result),
             status);
    if (status != EDITOR_OK) {
      // A refused read leaves even the free pointer null: there is nothing to release.
      QVERIFY(plugin_test::all_zero(result));
      return;
    }
    QCOMPARE(result.kind, EDITOR_RICH_TEXT_HTML);
    QCOMPARE(result.format, "fb2");
    QCOMPARE(QByteArray(result.text, qsizetype(result.text_len)),
             "<html><body><p style=\"white-space:pre-wrap\">x</p></body></html>");
    // A book without a description still carries one for the writer.
    QCOMPARE(QByteArray(result.metadata, qsizetype(result.metadata_len)), richtext::fb2_minimal_description());
    // The book has no binaries, so images stays null as do the fields that a read of this kind
    // does not fill.
    QVERIFY(!result.source_bytes && !result.opf_path && !result.chapters && !result.images);
    // The text and the metadata belong to the result, so they are compared before this call. It
    // also clears free itself, which leaves no pointer for a second release.
    result.free(&result);
    QVERIFY(!result.text && !result.metadata && !result.free);

    // The same good bytes with no place for the result, so the refusal can come from the null
    // pointer alone. Rows that expect an error have returned before this.
    QCOMPARE(plugin.info()->rich_read(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      std::size_t(bytes.size()), nullptr),
             EDITOR_ERR_INVALID);
  }

  // Each row holds what goes between the body tags and the HTML expected for it. The rows use the
  // prefix l undeclared, so the root that book() puts round them has to bind it to XLink.
  void theBodyBecomesHtmlBlocks_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("html");
    // The level is the number of open sections held between 1 and 3: T0 at depth 0 and T1 at depth
    // 1 are h1, T2 is h2, T3 and T4 at depths 3 and 4 are h3. A subtitle is h2 even at depth 4.
    QTest::newRow("titles by section depth")
        << QByteArray("<title><p>T0</p></title><section><title><p>T1</p></title><section><title><p>T2</p></title>"
                      "<section><title><p>T3</p></title><section><title><p>T4</p></title><subtitle>S</subtitle>"
                      "</section></section></section></section>")
        << QByteArray("<h1>T0</h1><h1>T1</h1><h2>T2</h2><h3>T3</h3><h3>T4</h3><h2>S</h2>");
    // Closing the inner section has to take the depth from 2 back to 1; otherwise B would become
    // an h2.
    QTest::newRow("a title after an inner section closed")
        << QByteArray("<section><section><p>x</p></section><title><p>B</p></title></section>")
        << p("x") + "<h1>B</h1>";
    // The quoted paragraph and its author are two blockquotes, a title stays a heading inside a
    // cite, and the last paragraph shows that quoting ends with the element.
    QTest::newRow("quotes, and a title inside one")
        << QByteArray("<section><cite><p>Q</p><text-author>A</text-author></cite>"
                      "<cite><title><p>H</p></title></cite><p>after</p></section>")
        << "<blockquote>Q</blockquote><blockquote>A</blockquote><h1>H</h1>" + p("after");
    // A verse line, a date and a cell each become an ordinary paragraph: nothing of the table or
    // the poem survives but the order, and th is not made bold.
    QTest::newRow("verse lines, dates and table cells")
        << QByteArray("<section><poem><stanza><v>L1</v><v>L2</v></stanza><date>1901</date></poem>"
                      "<table><tr><th>H</th><td>C</td></tr></table></section>")
        << p("L1") + p("L2") + p("1901") + p("H") + p("C");
    // White space between runs is kept because it separates words, but a newline and a tab count
    // as one space. The paragraphs are pre-wrap, so an uncollapsed run would show.
    QTest::newRow("one space between runs")
        << QByteArray("<section><p><emphasis>a</emphasis> <strong>b</strong>\n\t<strikethrough>c</strikethrough></p>"
                      "</section>")
        << p("<i>a</i> <b>b</b> <s>c</s>");
    // White space at both ends of a paragraph is indentation of the source and goes, where between
    // two runs it would leave a space.
    QTest::newRow("an indented paragraph")
        << QByteArray("<section><p>\n    <emphasis>a</emphasis>\n  </p></section>") << p("<i>a</i>");
    // The line break before the picture becomes one space, since text stands before it; the one
    // after the picture ends the paragraph and is dropped.
    QTest::newRow("white space before a picture")
        << QByteArray("<section><p><strong>a</strong>\n  <image l:href=\"#x\"/>\n</p></section>")
        << p("<b>a</b> <img src=\"fb2:x\">");
    // A picture outside a paragraph gets one of its own, without the pre-wrap style. Its source is
    // the scheme fb2 and the target without its "#".
    QTest::newRow("a picture between paragraphs")
        << QByteArray("<section><p>a</p><image l:href=\"#x\"/><p>b</p></section>")
        << p("a") + "<p><img src=\"fb2:x\"></p>" + p("b");
    QTest::newRow("a picture inside a paragraph")
        << QByteArray("<section><p>a<image l:href=\"#x\"/>b</p></section>") << p("a<img src=\"fb2:x\">b");
    // The href is found by namespace, so another prefix bound to XLink works as l does, and a
    // plain href is taken too. The note type is not carried over.
    QTest::newRow("links keep their targets")
        << QByteArray("<section><p><a l:href=\"#n1\" type=\"note\">1</a>, <a href=\"http://e.org/?a=1&amp;b=2\">e</a>, "
                      "<a xmlns:x=\"http://www.w3.org/1999/xlink\" x:href=\"u\">x</a></p></section>")
        << p("<a href=\"#n1\">1</a>, <a href=\"http://e.org/?a=1&amp;b=2\">e</a>, <a href=\"u\">x</a>");
    // In attributes the quote becomes &quot; and the apostrophe &#39;, so neither can end the
    // value. The text of the next row keeps both as they are.
    QTest::newRow("targets and ids escaped for attributes")
        << "<section><p><a l:href=\"" + kInjectingTarget + "\">t</a><image l:href=\"#a&quot;b&apos;\"/></p></section>"
        << p("<a href=\"x&quot;&gt;&lt;img src=&quot;file:///etc/hostname&quot;&gt;\">t</a>"
             "<img src=\"fb2:a&quot;b&#39;\">");
    QTest::newRow("text escaped") << QByteArray("<section><p>1 &lt; 2 &amp; \"q\" 'a'</p></section>")
                                  << p("1 &lt; 2 &amp; \"q\" 'a'");
    // An empty line inside a paragraph does not split it: it is put before the paragraph, whose
    // text then runs on as "bc". Hence two empty lines in a row follow "a".
    QTest::newRow("empty lines, one inside a paragraph")
        << QByteArray("<section><p>a</p><empty-line/><p>b<empty-line/>c</p></section>")
        << p("a") + kEmptyLine + kEmptyLine + p("bc");
    // Text directly in a section is dropped, and an epigraph's paragraph is an ordinary one, not a
    // quote.
    QTest::newRow("text outside blocks") << QByteArray("<section>loose<epigraph><p>e</p></epigraph></section>")
                                         << p("e");
  }

  void theBodyBecomesHtmlBlocks() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, html);
    rich_test::LoadedPlugin plugin(fb2_test::kPlugin);
    const RichRead read(plugin.info(), book(body));
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.body(), html);
  }

  void anEscapedTargetStaysOneLink() {
    rich_test::LoadedPlugin plugin(fb2_test::kPlugin);
    const RichRead read(plugin.info(), book("<section><p><a l:href=\"" + kInjectingTarget + "\">t</a></p></section>"));
    QTextDocument document;
    kiv_app::assemble_rich_document(read.result, document);
    QStringList anchors;
    int pictures = 0;
    // Looks at the fragments Qt made of the HTML, not at the HTML: had the target ended its
    // attribute early, an image fragment or a different href would turn up here.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.isAnchor()) anchors << format.anchorHref();
        if (format.isImageFormat()) ++pictures;
      }
    }
    QCOMPARE(anchors, QStringList{kInjectingTargetText});
    QCOMPARE(pictures, 0);
  }

  void picturesAreTheBinariesTheBookShows() {
    // One picture is named without "#", one twice, and one has no binary behind it.
    const QByteArray body =
        "<section><p><image xlink:href=\"#a.png\"/><image xlink:href=\"b.png\"/><image xlink:href=\"#missing\"/>"
        "</p><p><image xlink:href=\"#a.png\"/></p></section>";
    // The id a.png comes twice, red and then green, and the later one has to win. The bytes of
    // b.png are no image and have no type, and c.png is named by the description alone.
    const QByteArray binaries = binary("a.png", fb2_test::png(Qt::red)) + binary("b.png", "not a picture", "") +
                                binary("unused.png", fb2_test::png(Qt::yellow)) +
                                binary("c.png", fb2_test::png(Qt::blue), "image/x-cover") +
                                binary("a.png", fb2_test::png(Qt::green));
    rich_test::LoadedPlugin plugin(fb2_test::kPlugin);
    const RichRead read(plugin.info(), kXLinkRoot + kCoverDescription + "<body>" + body + "</body>" + binaries +
                                           "</FictionBook>");
    QCOMPARE(read.status, EDITOR_OK);
    QStringList names = read.image_names();
    // Sorted, so that the test does not rest on the order in which the reader lists the pictures.
    names.sort();
    // The cover is shown only by the description; unused.png by nothing.
    QCOMPARE(names, (QStringList{"a.png", "b.png", "c.png"}));
    QCOMPARE(read.image_bytes("a.png"), fb2_test::png(Qt::green));
    QCOMPARE(read.image_bytes("b.png"), QByteArray("not a picture"));
    for (std::size_t i = 0; i < read.result.image_count; ++i) {
      const QByteArray name = read.result.images[i].name;
      // The type is passed on as the book gives it and none is made up for b.png. A null and an
      // empty string compare equal here, so either will do.
      QCOMPARE(QByteArray(read.result.images[i].mime),
               name == "c.png" ? QByteArray("image/x-cover") : name == "b.png" ? QByteArray() : "image/png");
    }
    // A picture without a binary keeps its place in the HTML, though it has no entry among the
    // images.
    QVERIFY(read.text().contains("<img src=\"fb2:missing\">"));
  }

  void aBookCutAnywhereEndsItsHtml() {
    const QByteArray whole =
        book("<section><title><p>Head</p></title><p>first</p><p>second <emphasis>part</emphasis></p></section>", {},
             binary("x.png", fb2_test::png(Qt::red)));
    rich_test::LoadedPlugin plugin(fb2_test::kPlugin);
    const qsizetype root = whole.indexOf("<FictionBook");
    // Twelve is the length of "<FictionBook", so the first cut falls right after the root's name,
    // before its tag is complete. From there on a book that breaks off is read as far as it goes,
    // not refused.
    for (qsizetype cut = root + 12; cut < whole.size(); ++cut) {
      const RichRead read(plugin.info(), whole.left(cut));
      QCOMPARE(read.status, EDITOR_OK);
      QVERIFY2(read.text().startsWith("<html><body>") && read.text().endsWith("</body></html>"),
               qPrintable(QString::number(cut)));
    }
    // The cut leaves "<p>sec" at the end, a paragraph that is open when the input stops.
    const RichRead read(plugin.info(), whole.left(whole.indexOf("second") + 3));
    // The open paragraph's last text is held back by the XML reader.
    QCOMPARE(read.body(), "<h1>Head</h1>" + p("first") + p(""));
  }

  void aDeclaredEncodingIsReadAndTheDescriptionBecomesUtf8_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("text");
    QTest::newRow("windows-1251") << QByteArray("windows-1251") << QStringLiteral("Привет, мир");
    QTest::newRow("cp866") << QByteArray("cp866") << QStringLiteral("Привет, мир");
    // The dash tells this encoding from Latin-1, which has no such character.
    QTest::newRow("windows-1252") << QByteArray("windows-1252") << QStringLiteral("Café – déjà");
  }

  void aDeclaredEncodingIsReadAndTheDescriptionBecomesUtf8() {
    QFETCH(QByteArray, encoding);
    QFETCH(QString, text);
    const QString description =
        "<description><title-info><book-title>" + text + "</book-title></title-info></description>";
    const QString source = "<?xml version=\"1.0\" encoding=\"" + QString::fromLatin1(encoding) +
                           "\"?>\n<FictionBook xmlns:l=\"" + QLatin1String(richtext::kXLinkNamespace) + "\">" +
                           description + "<body><section><p>" + text + "</p></section></body></FictionBook>";
    QStringEncoder encoder(encoding.constData());
    // These encodings are beyond the ones built into QStringConverter, so they depend on how Qt
    // was built. This check keeps that apart from a failure of the reader.
    QVERIFY(encoder.isValid());
    const QByteArray bytes = encoder(source);
    // The encoder does its work when its result is turned into a QByteArray, so hasError() means
    // something just after that line.
    QVERIFY(!encoder.hasError());
    // Were the text's UTF-8 form in the file, a reader that ignored the declared encoding could
    // pass as well.
    QVERIFY(!bytes.contains(text.toUtf8()));

    rich_test::LoadedPlugin plugin(fb2_test::kPlugin);
    const RichRead read(plugin.info(), bytes);
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.body(), p(text.toUtf8()));
    QCOMPARE(read.metadata(), description.toUtf8());
  }

  void theDescriptionTakesTheRootsPrefixes_data() {
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QByteArray>("metadata");
    const QByteArray xlink = richtext::kXLinkNamespace;
    // The description is handed out apart from its root, so it needs the root's prefixes on its
    // own tag. The prefix l for XLink is the exception and is not added: the writer's root binds
    // it already.
    QTest::newRow("l for XLink: byte for byte")
        << QByteArray("<FictionBook xmlns=\"urn:fb\" xmlns:l=\"" + xlink + "\">") << fb2_test::kDescription
        << fb2_test::kDescription;
    // The default namespace is not copied. The 11 skips "<coverpage>", which the expected text has
    // already written after the new start tag.
    QTest::newRow("xlink and xsi copied in their order")
        << QByteArray("<FictionBook xmlns:xsi=\"urn:xsi\" xmlns=\"urn:fb\" xmlns:xlink=\"" + xlink + "\">")
        << kCoverDescription
        << "<description xmlns:xsi=\"urn:xsi\" xmlns:xlink=\"" + xlink + "\"><coverpage>" +
               kCoverDescription.mid(kCoverDescription.indexOf("<coverpage>") + 11);
    // The description's own binding wins over the root's; adding the root's too would give the tag
    // the same attribute twice.
    QTest::newRow("a prefix the description declares")
        << QByteArray("<FictionBook xmlns:xlink=\"" + xlink + "\">")
        << QByteArray("<description xmlns:xlink=\"urn:own\"><p/></description>")
        << QByteArray("<description xmlns:xlink=\"urn:own\"><p/></description>");
    // Here l means something else, so its declaration is needed after all. Its value is escaped
    // anew, with &amp; for the ampersand.
    QTest::newRow("l bound to another namespace")
        << QByteArray("<FictionBook xmlns:l=\"urn:a&amp;b\">") << QByteArray("<description>\n</description>")
        << QByteArray("<description xmlns:l=\"urn:a&amp;b\">\n</description>");
  }

  void theDescriptionTakesTheRootsPrefixes() {
    QFETCH(QByteArray, root);
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, metadata);
    rich_test::LoadedPlugin plugin(fb2_test::kPlugin);
    const RichRead read(plugin.info(), "<?xml version=\"1.0\"?>\n" + root + description +
                                           "<body><section><p>x</p></section></body></FictionBook>");
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.metadata(), metadata);
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, Fb2ReadTest)
#include "Fb2ReadTest.moc"
