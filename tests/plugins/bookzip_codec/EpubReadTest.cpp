// The bookzip_codec plug-in as the host sees it: its record, and what its
// rich_read makes of books the test writes.
#include <QRandomGenerator>

#include "BookFixtures.h"
#include "PluginLibrary.h"
#include "RecordChecks.h"

using book_test::Book;
using book_test::chapter_xhtml;
using book_test::LoadedCodec;
using book_test::RichRead;

namespace {

// A real PNG, so that a picture is a picture.
QByteArray png_bytes() {
  // Decoded on the first call and kept, so every use compares against the same bytes.
  static const QByteArray png = QByteArray::fromBase64(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
  return png;
}

// The book of the spine's awkward cases: a chapter listed twice, an idref
// with no item, a fragment href, a percent-encoded href, a chapter outside
// the package's folder and a chapter file the archive lacks.
Book spine_book() {
  // Seven spine entries come to three chapters. "two%20words" is looked up decoded, and
  // "../Text/x.xhtml" leaves OEBPS for the archive's root. The repeated "one", and "part" with its
  // fragment, lead to a file already taken; "no-such-item" and "missing" lead to nothing and are
  // skipped without failing the read.
  Book book;
  book.manifest = {{"one", "Text/one.xhtml"},
                   {"two", "Text/two%20words.xhtml"},
                   {"part", "Text/one.xhtml#part"},
                   {"outside", "../Text/x.xhtml"},
                   {"missing", "Text/missing.xhtml"}};
  book.spine = {"one", "two", "no-such-item", "one", "part", "outside", "missing"};
  // The third chapter is stored and the others are deflated, so one read covers both methods.
  book.files = {{"OEBPS/Text/one.xhtml", chapter_xhtml("<p>Первая é</p>")},
                {"OEBPS/Text/two words.xhtml", chapter_xhtml("<p>Second</p>")},
                {"Text/x.xhtml", chapter_xhtml("<p>Third</p>"), true}};
  return book;
}

}  // namespace

// Where a test loads the plug-in, the codec is declared before any RichRead. Locals are destroyed
// in reverse, so a result is released while the library that supplies its free function is still
// loaded.
class EpubReadTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void recordIsTheEpubReaderAndWriterAndNothingElse() {
    LoadedCodec codec;
    const EditorPluginInfo* info = codec.info();
    QVERIFY(info);
    // These compare addresses: the host must hand back this very record. The upper-case lookup
    // shows that the case of an extension does not matter.
    QCOMPARE(codec.manager().find_rich_reader("epub")->info, info);
    QCOMPARE(codec.manager().find_rich_reader("EPUB")->info, info);
    QVERIFY(!codec.manager().find_rich_reader("fb2"));
    QCOMPARE(codec.manager().find_rich_writer("epub")->info, info);

    // With the fields named here cleared, every byte of the record is zero.
    EditorPluginInfo rest;
    plugin_test::compare_rich_codec_record(
        *info, {"com.editor.format.epub", "EPUB", "EPUB reader/writer", 0x180u, "epub", 0u, 3u, "epub"}, rest);
    // A failed check inside the helper returns only from the helper, so the test has to stop
    // itself before it looks at the rest.
    if (QTest::currentTestFailed()) return;
    QVERIFY(plugin_test::all_zero(rest));
  }

  void exportsOnlyTheRegisterFunction() {
    // Comparing whole sets fails on a missing register function as well as on an extra symbol.
    QCOMPARE(plugin_test::defined_dynamic_symbols(KIV_PLUGIN_DIR "/bookzip_codec.so"),
             QSet<QString>{EDITOR_PLUGIN_REGISTER_SYMBOL});
  }

  void readsTheSpineAsChaptersOfResolvedNames() {
    LoadedCodec codec;
    const QByteArray bytes = spine_book().bytes();
    const RichRead read(codec.info(), bytes);
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.result.kind, EDITOR_RICH_TEXT_HTML);
    QCOMPARE(read.result.format, "epub");
    QCOMPARE(read.chapter_ids(), (QStringList{"OEBPS/Text/one.xhtml", "OEBPS/Text/two words.xhtml", "Text/x.xhtml"}));
    // Offsets count bytes: the first body holds two-byte letters.
    const QByteArray first = "<p>Первая é</p>";
    QCOMPARE(read.result.chapters[0].offset_in_text, 0u);
    // The six Cyrillic letters alone take twelve bytes, so an offset counted in characters would
    // fall at least six short and cut into the first chapter.
    QCOMPARE(read.result.chapters[1].offset_in_text, std::uint32_t(first.size()));
    QCOMPARE(read.chapter(0), first);
    QCOMPARE(read.chapter(1), QByteArray("<p>Second</p>"));
    QCOMPARE(read.chapter(2), QByteArray("<p>Third</p>"));
    // Nothing is put between chapters; each one ends where the next offset begins.
    QCOMPARE(read.text(), first + "<p>Second</p><p>Third</p>");

    QCOMPARE(QByteArray(read.result.metadata, qsizetype(read.result.metadata_len)), book_test::kMetadata);
    QCOMPARE(QByteArray(read.result.opf_path, qsizetype(read.result.opf_path_len)), QByteArray("OEBPS/content.opf"));
    // The result carries the whole archive as it was given, not just the parts that were read.
    QCOMPARE(
        QByteArray(reinterpret_cast<const char*>(read.result.source_bytes), qsizetype(read.result.source_bytes_len)),
        bytes);
    // This manifest lists no picture, and an empty list comes as a null pointer with a zero count.
    QCOMPARE(read.result.image_count, 0u);
    QVERIFY(!read.result.images);
  }

  // The block is handed over whole, whatever prefix binds the package
  // namespace; a longer element name is not the block.
  void theMetadataBlockIsFoundUnderAnyPrefix_data() {
    QTest::addColumn<QByteArray>("package_metadata");
    QTest::addColumn<QByteArray>("blob");
    // The expected blob includes the element's own tags, and with them the namespace declarations
    // its children rely on.
    const QByteArray prefixed =
        "<opf:metadata xmlns:opf=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:title>Guide</dc:title></opf:metadata>";
    QTest::newRow("prefixed") << prefixed << prefixed;
    const QByteArray plain =
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Plain</dc:title></metadata>";
    // "<metadataList" begins with the same letters, so the search has to check where the name ends
    // and go on to the next match.
    QTest::newRow("after a longer name") << "<metadataList/>\n  " + plain << plain;
  }
  void theMetadataBlockIsFoundUnderAnyPrefix() {
    QFETCH(QByteArray, package_metadata);
    QFETCH(QByteArray, blob);
    LoadedCodec codec;
    Book book = book_test::one_chapter_book(chapter_xhtml("<p>x</p>"));
    book.metadata = package_metadata;
    const RichRead read(codec.info(), book.bytes());
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(QByteArray(read.result.metadata, qsizetype(read.result.metadata_len)), blob);
  }

  void aPackageWithoutMetadataGivesNoBlob() {
    LoadedCodec codec;
    Book book = book_test::one_chapter_book(chapter_xhtml("<p>x</p>"));
    // An XML comment takes the block's place, so the package stays well-formed but has no metadata
    // element. The book still reads; only the blob is absent.
    book.metadata = "<!-- none -->";
    const RichRead read(codec.info(), book.bytes());
    QCOMPARE(read.status, EDITOR_OK);
    QVERIFY(!read.result.metadata);
    QCOMPARE(read.result.metadata_len, 0u);
  }

  void bodyIsWhatTheBodyTagsHold_data() {
    QTest::addColumn<QByteArray>("chapter");
    QTest::addColumn<QByteArray>("body");
    const QByteArray head = "<?xml version=\"1.0\"?><html><head><title>t</title></head>";
    // Without a body tag the whole file is the chapter, head included. The next row gives the same
    // result because the tag is matched in lower case only.
    QTest::newRow("no body tag") << head + "<p>x</p></html>" << head + "<p>x</p></html>";
    QTest::newRow("upper case") << head + "<BODY><p>x</p></BODY></html>" << head + "<BODY><p>x</p></BODY></html>";
    QTest::newRow("longer name first") << head + "<bodyx>a</bodyx><body>b</body></html>" << QByteArray("b");
    QTest::newRow("attributes on the next line")
        << head + "<body\n  class=\"c\"><p>x</p></body></html>" << QByteArray("<p>x</p>");
    // In UTF-8 the no-break space is two bytes, neither of them ASCII white space, and it still
    // has to end the tag name.
    QTest::newRow("no-break space after the name") << head + "<body\u00a0><p>x</p></body>" << QByteArray("<p>x</p>");
    QTest::newRow("never closed") << head + "<body><p>x</p>" << QByteArray("<p>x</p>");
    // The body runs to the last closing tag, so the earlier one stays in the text: "a</body>b".
    QTest::newRow("last close wins") << head + "<body>a</body>b</body>" << QByteArray("a</body>b");
    // A closing tag counts only after the opening one. Here none follows, so the body runs to the
    // end of the file, as in the "never closed" row.
    QTest::newRow("close before the open") << QByteArray("</body><body>tail") << QByteArray("tail");
    // An opening tag that never ends is treated as no body tag, and the whole file comes back.
    QTest::newRow("open tag without >") << head + "<body" << head + "<body";
  }

  void bodyIsWhatTheBodyTagsHold() {
    QFETCH(QByteArray, chapter);
    QFETCH(QByteArray, body);
    LoadedCodec codec;
    const RichRead read(codec.info(), book_test::one_chapter_book(chapter).bytes());
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.text(), body);
  }

  void picturesAreLinkedByTheirEntries_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("linked");
    // Relative to the chapter this would be OEBPS/Text/cover.jpg, which does not exist, so the
    // name alone finds the picture one folder up.
    QTest::newRow("bare name of a picture elsewhere") << QByteArray("cover.jpg") << QByteArray("epub:OEBPS/cover.jpg");
    QTest::newRow("sibling folder") << QByteArray("../Images/c.jpg") << QByteArray("epub:OEBPS/Images/c.jpg");
    QTest::newRow("dot steps") << QByteArray("./../Images/./c.jpg") << QByteArray("epub:OEBPS/Images/c.jpg");
    // A leading slash means the root of the archive, not the folder of the package.
    QTest::newRow("from the root") << QByteArray("/OEBPS/Images/c.jpg") << QByteArray("epub:OEBPS/Images/c.jpg");
    QTest::newRow("percent-encoded") << QByteArray("../Images/a%20b.png") << QByteArray("epub:OEBPS/Images/a b.png");
    QTest::newRow("http") << QByteArray("http://example.com/c.jpg") << QByteArray("http://example.com/c.jpg");
    QTest::newRow("already epub") << QByteArray("epub:OEBPS/cover.jpg") << QByteArray("epub:OEBPS/cover.jpg");
    // The chapter lies two folders deep, so a third step up leaves the archive and the source
    // stays as written. A picture named c.jpg does exist, but the search by bare name is not used
    // for a source with a path.
    QTest::newRow("above the root") << QByteArray("../../../Images/c.jpg") << QByteArray("../../../Images/c.jpg");
    // The file is in the archive, yet only pictures the manifest lists are linked. The next row is
    // the reverse: listed, but with no file to link to.
    QTest::newRow("not in the manifest") << QByteArray("../Images/unlisted.png")
                                         << QByteArray("../Images/unlisted.png");
    QTest::newRow("listed, not in the archive") << QByteArray("../Images/gone.png") << QByteArray("../Images/gone.png");
  }

  void picturesAreLinkedByTheirEntries() {
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, linked);
    Book book;
    book.manifest = {{"c", "Text/c.xhtml"},
                     {"cover", "cover.jpg", "image/jpeg"},
                     {"c-jpg", "Images/c.jpg", "image/jpeg"},
                     {"ab", "Images/a%20b.png", "image/png"},
                     {"gone", "Images/gone.png", "image/png"}};
    book.spine = {"c"};
    // The source appears in both quote styles, once as the first attribute and once after another.
    // Only its value may change; quotes, order and spacing stay.
    const QByteArray chapter = "<p><img src=\"" + source + "\"/><img alt='x' src='" + source + "'/></p>";
    book.files = {{"OEBPS/Text/c.xhtml", chapter_xhtml(chapter)},
                  {"OEBPS/cover.jpg", "jpeg bytes"},
                  {"OEBPS/Images/c.jpg", "jpeg bytes", true},
                  {"OEBPS/Images/a b.png", png_bytes()},
                  {"OEBPS/Images/unlisted.png", png_bytes()}};
    LoadedCodec codec;
    const RichRead read(codec.info(), book.bytes());
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.text(), "<p><img src=\"" + linked + "\"/><img alt='x' src='" + linked + "'/></p>");
    // The same three pictures come back in every row, whether or not the chapter shows them. The
    // unlisted file and the listed one without a file are left out, and the order is the
    // manifest's, which the indexes below rely on.
    QCOMPARE(read.image_names(), (QStringList{"OEBPS/cover.jpg", "OEBPS/Images/c.jpg", "OEBPS/Images/a b.png"}));
    QCOMPARE(read.result.images[0].mime, "image/jpeg");
    QCOMPARE(
        QByteArray(reinterpret_cast<const char*>(read.result.images[2].data), qsizetype(read.result.images[2].size)),
        png_bytes());
  }

  void aBareNameGoesToTheFirstPictureOfThatName() {
    Book book;
    // From OEBPS/c.xhtml, "p.png" names no entry, so the search by name takes a/p.png, which comes
    // first in both the manifest and the archive. "b/p.png" resolves directly and must not be
    // drawn to the first match.
    book.manifest = {{"c", "c.xhtml"}, {"a", "a/p.png", "image/png"}, {"b", "b/p.png", "image/png"}};
    book.spine = {"c"};
    book.files = {{"OEBPS/c.xhtml", chapter_xhtml("<img src=\"p.png\"/><img src=\"b/p.png\"/>")},
                  {"OEBPS/a/p.png", png_bytes()},
                  {"OEBPS/b/p.png", png_bytes()}};
    LoadedCodec codec;
    const RichRead read(codec.info(), book.bytes());
    QCOMPARE(read.text(), QByteArray("<img src=\"epub:OEBPS/a/p.png\"/><img src=\"epub:OEBPS/b/p.png\"/>"));
  }

  void unreadableBooksAreInvalid_data() {
    // Each row breaks a different step on the way from archive to container, package, spine and
    // chapter file. The rows that change the book work on copies, so later rows start from a good
    // one.
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray chapter = chapter_xhtml("<p>x</p>");
    Book book = book_test::one_chapter_book(chapter);
    QTest::newRow("not a zip") << QByteArray("plain text, not a book");
    QTest::newRow("no container") << book_test::make_zip(
        {{"OEBPS/content.opf", book.package()}, {"OEBPS/Text/c.xhtml", chapter}});
    QTest::newRow("no rootfile") << book_test::make_zip(
        {{"META-INF/container.xml", "<container><rootfiles/></container>"},
         {"OEBPS/content.opf", book.package()},
         {"OEBPS/Text/c.xhtml", chapter}});
    QTest::newRow("empty full-path") << book_test::make_zip(
        {{"META-INF/container.xml", "<container><rootfile full-path=\"\"/></container>"},
         {"OEBPS/content.opf", book.package()}});
    // The container names OEBPS/other.opf, and the archive has no such entry.
    const QByteArray without_opf = book_test::make_zip(
        {{"META-INF/container.xml", book_test::container_xml("OEBPS/other.opf")}, {"OEBPS/Text/c.xhtml", chapter}});
    QTest::newRow("missing package") << without_opf;
    Book empty_spine = book;
    empty_spine.spine.clear();
    QTest::newRow("empty spine") << empty_spine.bytes();
    // One missing chapter is skipped, as in spine_book, but when none of them can be read there is
    // no book to return.
    Book only_missing = book;
    only_missing.files.clear();
    QTest::newRow("no spine document in the archive") << only_missing.bytes();
    // Both headers now declare a checksum of 1 while the data is unchanged, so the entry opens and
    // inflates but fails its check at the end.
    QTest::newRow("damaged package") << book_test::with_crc(book.bytes(), "OEBPS/content.opf", 1);
  }

  void unreadableBooksAreInvalid() {
    QFETCH(QByteArray, bytes);
    LoadedCodec codec;
    const RichRead read(codec.info(), bytes);
    QCOMPARE(read.status, EDITOR_ERR_INVALID);
    // A failed read leaves nothing behind in the result, so the caller has nothing to release.
    QVERIFY(plugin_test::all_zero(read.result));
  }

  void argumentsAreChecked() {
    LoadedCodec codec;
    const QByteArray bytes = book_test::one_chapter_book(chapter_xhtml("x")).bytes();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    QCOMPARE(codec.info()->rich_read(data, std::size_t(bytes.size()), nullptr), EDITOR_ERR_INVALID);
    EditorRichResult result{};
    // A null pointer is refused whether the length claims ten bytes or none.
    QCOMPARE(codec.info()->rich_read(nullptr, 10, &result), EDITOR_ERR_INVALID);
    QCOMPARE(codec.info()->rich_read(nullptr, 0, &result), EDITOR_ERR_INVALID);
  }

  void freeingTwiceIsHarmless() {
    LoadedCodec codec;
    Book book = spine_book();
    // The added picture gives the release image memory to free besides the text and chapters.
    book.manifest.push_back({"pic", "p.png", "image/png"});
    book.files.push_back({"OEBPS/p.png", png_bytes()});
    RichRead read(codec.info(), book.bytes());
    QCOMPARE(read.status, EDITOR_OK);
    QCOMPARE(read.result.image_count, 1u);
    // The function pointer is copied out first because releasing zeroes the whole record, its own
    // free member included.
    void (*release)(EditorRichResult*) = read.result.free;
    release(&read.result);
    QVERIFY(plugin_test::all_zero(read.result));
    // The second call finds only null pointers and zero counts in the cleared record.
    release(&read.result);
    release(nullptr);
  }

  // Under the sanitizers a read of a damaged book must stay in bounds; its
  // status is whatever the damage allows.
  void damagedBooksNeverCrash() {
    Book book = spine_book();
    for (int i = 0; i < 4; ++i) {
      const QByteArray name = "Images/p" + QByteArray::number(i) + ".png";
      book.manifest.push_back({"p" + QByteArray::number(i), name, "image/png"});
      // Pictures 0 and 2 are stored and 1 and 3 deflated, so damage can hit either kind.
      book.files.push_back({"OEBPS/" + name, png_bytes(), i % 2 == 0});
    }
    // A stored chapter keeps the book long enough for some fifty cuts.
    book.files[0].data = chapter_xhtml(QByteArray("<p>Текст главы</p><img src=\"../Images/p1.png\"/>").repeated(1000));
    // Deflate would shrink a thousand equal paragraphs to a small fraction of their size.
    book.files[0].stored = true;
    const QByteArray bytes = book.bytes();
    // One repeat is 57 bytes, so the chapter alone holds 57,000, above the 49,850 needed here.
    QVERIFY(bytes.size() > 50 * 997);
    LoadedCodec codec;
    // The undamaged book must read, or the trials below would pass on a book that was refused from
    // the start.
    QCOMPARE(RichRead(codec.info(), bytes).status, EDITOR_OK);

    // A zip keeps its directory at the end, so every cut damages or removes it, and the shorter
    // ones lose entry data too.
    for (qsizetype cut = 997; cut < bytes.size(); cut += 997) {
      const RichRead read(codec.info(), bytes.left(cut));
      QVERIFY(read.status == EDITOR_OK || read.status == EDITOR_ERR_INVALID);
    }
    // The fixed seed repeats the same damage on every run, so a failing trial can be reproduced.
    QRandomGenerator random(20240531);
    for (int trial = 0; trial < 1000; ++trial) {
      QByteArray flipped = bytes;
      // The upper bound is exclusive: one to eight flips, each by a value from 1 to 255. Zero is
      // left out because XOR with it would change nothing.
      for (int flip = 1 + random.bounded(8); flip > 0; --flip)
        flipped[random.bounded(int(flipped.size()))] ^= char(1 + random.bounded(255));
      const RichRead read(codec.info(), flipped);
      // A flip may land in bytes the reader never checks, so success is allowed as well; any other
      // status fails.
      QVERIFY(read.status == EDITOR_OK || read.status == EDITOR_ERR_INVALID);
    }
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, EpubReadTest)
#include "EpubReadTest.moc"
