// Saving EPUB books through the host and the built plug-in: a book read and
// written back keeps every entry but its chapter files, a document of
// another kind becomes a new EPUB 3 book, and pictures travel with both.
#include <QBuffer>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <optional>

#include "BookSaving.h"
#include "plugins/richtext/ParagraphStyle.h"

using book_test::Book;
using book_test::chapter_xhtml;
using book_test::LoadedCodec;
using book_test::Saved;
using book_test::StoredEntry;
using book_test::ZipItem;

namespace {

// Chapter ids are the full entry names inside the archive, not the manifest's relative links.
// These two match two_chapter_book only with its default folder.
const QString kChapter1 = QStringLiteral("OEBPS/Text/c1.xhtml");
const QString kChapter2 = QStringLiteral("OEBPS/Text/c2.xhtml");

// A picture of one colour in the file format `format` ("PNG", "JPEG").
QByteArray picture_bytes(QColor color, const char* format) {
  // The encoder writes through a QBuffer, so no file is needed. The format has no alpha channel,
  // which JPEG could not keep.
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QByteArray png_bytes(QColor color = Qt::red) { return picture_bytes(color, "PNG"); }
QByteArray jpeg_bytes() { return picture_bytes(Qt::blue, "JPEG"); }

// Noise that deflate can hardly shrink. The fixed seed yields the same 4096 bytes, filled as 1024
// 32-bit numbers, on each call, so a font can be compared between books.
QByteArray font_bytes() {
  QByteArray bytes(4096, Qt::Uninitialized);
  QRandomGenerator random(11);
  random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  return bytes;
}

// A book of two chapters, a style sheet, a font, a picture whose name has a
// space and an NCX, with "mimetype" last, where other tools may put it.
// `opf_folder` is the package document's folder; `manifest_end` false
// leaves its manifest unclosed.
QByteArray two_chapter_book(const QByteArray& opf_folder = "OEBPS", bool manifest_end = true) {
  Book book;
  book.opf_path = opf_folder + "/content.opf";
  book.manifest = {{"c1", "Text/c1.xhtml"},
                   {"c2", "Text/c2.xhtml"},
                   {"css", "Styles/book.css", "text/css"},
                   {"font", "Fonts/f.otf", "font/otf"},
                   {"pic", "Images/p%20p.png", "image/png"},
                   {"ncx", "toc.ncx", "application/x-dtbncx+xml"}};
  book.spine = {"c1", "c2"};
  // Removing the closing tag from the finished text leaves the other parts of the package document
  // as they were, so only the open manifest differs between the two variants.
  QByteArray package = book.package();
  if (!manifest_end) package.replace("</manifest>", "");
  const QByteArray folder = opf_folder + "/";
  // The picture's entry name has a plain space while the manifest says p%20p.png, so a reader has
  // to decode the link to find it. The true after an item's bytes stores it uncompressed.
  return book_test::make_zip(
      {{"META-INF/container.xml", book_test::container_xml(book.opf_path)},
       {book.opf_path, package},
       {folder + "Text/c1.xhtml",
        chapter_xhtml("<h1>One</h1><p>First chapter <img src=\"../Images/p p.png\" alt=\"p\"/></p>")},
       {folder + "Text/c2.xhtml", chapter_xhtml("<p>Second chapter text</p>")},
       {folder + "Styles/book.css", "p { margin: 0 }\n"},
       {folder + "Fonts/f.otf", font_bytes()},
       {folder + "Images/p p.png", png_bytes(), true},
       {folder + "toc.ncx", "<ncx/>\n"},
       {"mimetype", "application/epub+zip", true}});
}

// Looks the entry up as the archive holds it, without inflating, so it also works for entries that
// cannot be read. The first entry of that name wins; nullopt means there is none.
std::optional<StoredEntry> stored(const QByteArray& zip, const QByteArray& name) {
  for (const StoredEntry& entry : book_test::stored_entries(zip)) {
    if (entry.name == name) return entry;
  }
  return std::nullopt;
}

// Keeps the order of the archive, which the hash from inflated_entries loses.
QStringList names_of(const std::vector<StoredEntry>& entries) {
  QStringList names;
  for (const StoredEntry& entry : entries) names << QString::fromUtf8(entry.name);
  return names;
}

// The inside of a chapter file's body element.
QString body_of(const QByteArray& chapter) {
  const QString text = QString::fromUtf8(chapter);
  // The search is for "<body" without its closing bracket so that a body with attributes is found
  // too. The text starts after the next ">" and runs to the last "</body>": for <body
  // class="a">xy</body> it gives "xy", and for <body></body> an empty string.
  const qsizetype open = text.indexOf(QLatin1String("<body"));
  const qsizetype start = text.indexOf(u'>', open) + 1;
  return text.mid(start, text.lastIndexOf(QLatin1String("</body>")) - start);
}

// The package document of a new book without its navigation item and its
// modification time, the two lines only EPUB 3 asks for.
QString without_epub3_lines(const QByteArray& opf) {
  QStringList lines = QString::fromUtf8(opf).split(u'\n');
  // Drops whole lines, which works because the modification time and the navigation item each
  // stand on a line of their own.
  lines.removeIf([](const QString& line) {
    return line.contains(QLatin1String("dcterms:modified")) || line.contains(QLatin1String("properties=\"nav\""));
  });
  return lines.join(u'\n');
}

// Builds the expected text by hand, so any change in spacing, order or attributes of the written
// package shows up. The title has to be passed in already escaped for XML.
QString expected_package(const QString& title, const QString& uuid, int chapters) {
  QString manifest;
  QString spine;
  for (int i = 1; i <= chapters; ++i) {
    manifest +=
        QStringLiteral("    <item id=\"chap%1\" href=\"chapter%1.xhtml\" media-type=\"application/xhtml+xml\"/>\n")
            .arg(i);
    spine += QStringLiteral("    <itemref idref=\"chap%1\"/>\n").arg(i);
  }
  // Title and identifier are joined with plus, not passed through arg, so a percent sign followed
  // by a digit in them would stay as it is.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"bookid\">\n"
             "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
             "    <dc:title>") +
         title +
         QStringLiteral(
             "</dc:title>\n"
             "    <dc:language>en</dc:language>\n"
             "    <dc:identifier id=\"bookid\">urn:uuid:") +
         uuid + QStringLiteral("</dc:identifier>\n  </metadata>\n  <manifest>\n") + manifest +
         QStringLiteral("  </manifest>\n  <spine>\n") + spine + QStringLiteral("  </spine>\n</package>\n");
}

// Everything in a new chapter file up to and including the opening body tag. Like expected_package
// it takes a title that is already escaped.
QString chapter_head(const QString& title) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
             "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head><meta charset=\"utf-8\"/><title>") +
         title + QStringLiteral("</title></head>\n<body>");
}

}  // namespace

// Holds no state: each test loads its own codec and builds its own documents, so the tests do not
// depend on their order.
class EpubWriteTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void anUnchangedBookKeepsEveryEntryButItsChapters_data() {
    QTest::addColumn<QByteArray>("book");
    QTest::newRow("mimetype last") << two_chapter_book();
    QTest::newRow("live-manual") << book_test::read_file(KIV_LIVE_MANUAL_EPUB);
  }

  // Saves a book straight after reading it and compares the archives entry by entry, then reads
  // the result back and compares what a reader would see.
  void anUnchangedBookKeepsEveryEntryButItsChapters() {
    QFETCH(QByteArray, book);
    // An empty array stands for a book file that could not be read, so the message names the
    // script that installs it.
    QVERIFY2(!book.isEmpty(), "scripts/deps.sh installs live-manual-epub");
    LoadedCodec codec;
    QTextDocument document;
    QVERIFY(book_test::read_book(codec.info(), book, document));
    const Saved saved = book_test::save_book(codec.info(), document);
    QCOMPARE(saved.status, EDITOR_OK);

    const std::vector<StoredEntry> entries = book_test::stored_entries(saved.bytes);
    QVERIFY(!entries.empty());
    QCOMPARE(entries.front().name, QByteArray("mimetype"));
    QCOMPARE(entries.front().method, quint16(0));
    // Readers recognise a book by these bytes at offset 30.
    QCOMPARE(saved.bytes.mid(30, 28), QByteArray("mimetypeapplication/epub+zip"));
    for (const StoredEntry& entry : entries) {
      if (entry.name != "mimetype") QVERIFY2(entry.method == 8, entry.name.constData());
      // A DOS date packs the years since 1980, the month and the day. 0x0021 is year 0, month 1,
      // day 1: 1 January 1980, and the time is midnight. A fixed stamp keeps the clock out of the
      // archive, in the central directory here and in the local headers below.
      QVERIFY2(entry.dos_date == 0x0021 && entry.dos_time == 0, entry.name.constData());
      QVERIFY2(entry.local_date == 0x0021 && entry.local_time == 0, entry.name.constData());
    }

    QHash<QByteArray, QByteArray> before = book_test::inflated_entries(book);
    // Names ending in a slash are folder entries. They are left out of the comparison, so the
    // count below holds only if the saved archive has none.
    before.removeIf([](const auto& entry) { return entry.key().endsWith('/'); });
    const QHash<QByteArray, QByteArray> after = book_test::inflated_entries(saved.bytes);
    // Equal counts, together with each old name being found in the loop below, prove that no entry
    // was lost and none was added.
    QCOMPARE(after.size(), before.size());
    const QStringList chapters = book_test::chapter_ids(document);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
      QVERIFY2(after.contains(it.key()), it.key().constData());
      // Chapter files are exempt because their bodies are written anew from the document; other
      // entries must match byte for byte once inflated.
      if (!chapters.contains(QString::fromUtf8(it.key())))
        QVERIFY2(after.value(it.key()) == it.value(), it.key().constData());
    }

    QTextDocument again;
    QVERIFY(book_test::read_book(codec.info(), saved.bytes, again));
    QCOMPARE(book_test::chapter_ids(again), chapters);
    QCOMPARE(again.toPlainText(), document.toPlainText());
    const QStringList images = book_test::shown_images(again);
    QCOMPARE(images.size(), book_test::shown_images(document).size());
    // Counting the pictures is not enough: a picture with a wrong path would still be counted, so
    // each one has to decode from the book read back.
    for (const QString& image : images) QVERIFY2(book_test::resource_decodes(again, image), qPrintable(image));
  }

  void editedChaptersAreWrittenIntoTheirFiles() {
    LoadedCodec codec;
    QTextDocument document;
    QVERIFY(book_test::read_book(codec.info(), two_chapter_book(), document));
    // A cursor made from a block stands at its start, so the new words land in front of "Second
    // chapter text".
    QTextCursor cursor(book_test::chapter_block(document, kChapter2));
    cursor.insertText(QStringLiteral("Added & new. "));
    const Saved saved = book_test::save_book(codec.info(), document);
    QCOMPARE(saved.status, EDITOR_OK);

    const QHash<QByteArray, QByteArray> files = book_test::inflated_entries(saved.bytes);
    const QByteArray second = files.value(kChapter2.toUtf8());
    // The file around the body is the book's own.
    QVERIFY(second.startsWith(chapter_xhtml("").left(chapter_xhtml("").indexOf("<body>") + 6)));
    // The end is checked as well as the start, so the rewritten body cannot have swallowed or
    // doubled the closing tags.
    QVERIFY(second.endsWith("</body>\n</html>\n"));
    // The ampersand typed into the document must be escaped in the file, or the chapter would no
    // longer be well-formed XML.
    QVERIFY(body_of(second).contains(QLatin1String("Added &amp; new. Second chapter text")));
    // The edit belongs to chapter 2 alone; finding it here would mean that text had crossed the
    // chapter boundary during the save.
    QVERIFY(!body_of(files.value(kChapter1.toUtf8())).contains(QLatin1String("Added")));
    // Its picture source leads from the chapter's folder to the picture.
    QVERIFY(body_of(files.value(kChapter1.toUtf8())).contains(QLatin1String("src=\"../Images/p%20p.png\"")));
  }

  void aMergedChapterLeavesItsFileEmpty() {
    LoadedCodec codec;
    QTextDocument document;
    QVERIFY(book_test::read_book(codec.info(), two_chapter_book(), document));
    // Backspace at the start of chapter 2 joins it to chapter 1 and takes its marker.
    QTextCursor cursor(book_test::chapter_block(document, kChapter2));
    cursor.deletePreviousChar();
    // Confirms the setup: only the first chapter's marker is left, so the document no longer says
    // where the second file's text should go.
    QCOMPARE(book_test::chapter_ids(document), QStringList{kChapter1});
    const Saved saved = book_test::save_book(codec.info(), document);
    QCOMPARE(saved.status, EDITOR_OK);

    const QHash<QByteArray, QByteArray> files = book_test::inflated_entries(saved.bytes);
    // The second file keeps its place in the book but loses its text, which chapter 1 now holds.
    // Left unchanged, it would show the same words a second time.
    QCOMPARE(body_of(files.value(kChapter2.toUtf8())), QString());
    QTextDocument again;
    QVERIFY(book_test::read_book(codec.info(), saved.bytes, again));
    // Exactly one: zero would mean the merged text was lost, two that the old file still had it.
    QCOMPARE(again.toPlainText().count(QLatin1String("Second chapter text")), 1);
  }

  void booksThatCannotBeWrittenAreInvalid() {
    LoadedCodec codec;
    EditorBuffer buffer{};
    QTextDocument empty;
    // Gives the second call below a valid document, so that the missing buffer is the only thing
    // wrong with it.
    const kiv_app::RichDocumentSerializer serializer(empty, "epub");
    QCOMPARE(codec.info()->rich_write(nullptr, &buffer), EDITOR_ERR_INVALID);
    QCOMPARE(codec.info()->rich_write(&serializer.document, nullptr), EDITOR_ERR_INVALID);

    QTextDocument unmarked;
    QVERIFY(book_test::read_book(codec.info(), two_chapter_book(), unmarked));
    // Takes the chapter marker off each block. The document still comes from an EPUB file, but
    // nothing says which chapter file its text belongs to, so the save is refused.
    for (QTextBlock block = unmarked.firstBlock(); block.isValid(); block = block.next()) {
      QTextBlockFormat format = block.blockFormat();
      format.clearProperty(richtext::kBlockChapterId);
      // setBlockFormat replaces the whole format. A merge would leave the marker in place, since
      // merging only adds or changes properties.
      QTextCursor(block).setBlockFormat(format);
    }
    QCOMPARE(book_test::save_book(codec.info(), unmarked).status, EDITOR_ERR_INVALID);

    QTextDocument not_a_book;
    QVERIFY(book_test::read_book(codec.info(), two_chapter_book(), not_a_book));
    // The opposite case: the chapter markers are intact, but the archive they refer to can no
    // longer be opened.
    not_a_book.setProperty(richtext::kPropEpubOriginal, QByteArray("not an archive"));
    QCOMPARE(book_test::save_book(codec.info(), not_a_book).status, EDITOR_ERR_INVALID);
  }

  // A book opens whatever its entries are called, so it saves too: here
  // the chapter's, which the manifest names percent-encoded.
  void entryNamesLibzipRefusesSaveAsTheyAre() {
    // The entry name holds a control character and three spaces. The hex escape ends at the first
    // space, as a space is not a hex digit.
    const QByteArray odd("OEBPS/n\x04   html");
    Book book;
    // Decoded, %04 gives the control character and each %20 a space, which is exactly the entry
    // name above.
    book.manifest = {{"c", "n%04%20%20%20html"}};
    book.spine = {"c"};
    book.files = {{odd, chapter_xhtml("<p>Text of the book.</p>")}};
    LoadedCodec codec;
    QTextDocument document;
    QVERIFY(book_test::read_book(codec.info(), book.bytes(), document));
    // The chapter id is the decoded entry name, the form under which the save has to find the file
    // again.
    QCOMPARE(book_test::chapter_ids(document), QStringList{QString::fromUtf8(odd)});
    // A new cursor on a document stands at position 0, so the edit goes in front of the chapter's
    // text and the body must then read "Edited. Text".
    QTextCursor(&document).insertText(QStringLiteral("Edited. "));
    const Saved saved = book_test::save_book(codec.info(), document);
    QCOMPARE(saved.status, EDITOR_OK);
    QVERIFY(body_of(book_test::inflated_entries(saved.bytes).value(odd)).contains(QLatin1String("Edited. Text")));
    QTextDocument again;
    QVERIFY(book_test::read_book(codec.info(), saved.bytes, again));
    QCOMPARE(again.toPlainText(), document.toPlainText());
  }

  void unreadableEntriesAreCopiedAsTheyAreStored_data() {
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<bool>("saves");
    const QByteArray font = "OEBPS/Fonts/f.otf";
    const QByteArray book = two_chapter_book();
    // Only the recorded checksum is wrong. The compressed bytes are copied without being inflated,
    // so the mismatch is carried over and does not stop the save.
    QTest::newRow("deflated, bad CRC") << book_test::with_crc(book, font, 0x12345678) << true;
    QTest::newRow("unknown method") << book_test::with_method(book, font, 77) << true;
    // Built from the one-chapter book because its items can take a password, given here as the
    // item's last value.
    Book encrypted = book_test::one_chapter_book(chapter_xhtml("<p>x</p>"));
    encrypted.opf_path = "OEBPS/content.opf";
    encrypted.files.push_back({font, font_bytes(), false, false, false, "secret"});
    QTest::newRow("encrypted") << encrypted.bytes() << true;
    // libzip checks a stored entry's CRC even when it copies it unread.
    Book stored_font = book_test::one_chapter_book(chapter_xhtml("<p>x</p>"));
    // Stored without compression, unlike the font in two_chapter_book, which is what makes the
    // checksum matter in this row.
    stored_font.files.push_back({font, font_bytes(), true});
    QTest::newRow("stored, bad CRC") << book_test::with_crc(stored_font.bytes(), font, 1) << false;
  }

  void unreadableEntriesAreCopiedAsTheyAreStored() {
    QFETCH(QByteArray, book);
    QFETCH(bool, saves);
    LoadedCodec codec;
    QTextDocument document;
    // Reading must succeed in each row: a font that cannot be unpacked does not keep the book from
    // opening.
    QVERIFY(book_test::read_book(codec.info(), book, document));
    const Saved saved = book_test::save_book(codec.info(), document);
    // The one refused row ends here, since there is no saved archive to look into.
    if (!saves) {
      QCOMPARE(saved.status, EDITOR_ERR_INVALID);
      return;
    }
    QCOMPARE(saved.status, EDITOR_OK);
    const std::optional<StoredEntry> before = stored(book, "OEBPS/Fonts/f.otf");
    const std::optional<StoredEntry> after = stored(saved.bytes, "OEBPS/Fonts/f.otf");
    QVERIFY(before && after);
    // Compares the compressed bytes themselves. Inflating and compressing again could give the
    // same font in different bytes, and for an encrypted entry or an unknown method it would not
    // be possible at all.
    QCOMPARE(after->compressed, before->compressed);
    QCOMPARE(after->method, before->method);
    QCOMPARE(after->crc, before->crc);
    // Bit 0 of a ZIP entry's flags marks it as encrypted. The other bits may differ without harm
    // to the data.
    QCOMPARE(after->flags & 0x1, before->flags & 0x1);  // encrypted
    // The date is the one thing that is not copied: these entries get the same fixed stamp as the
    // rest.
    QCOMPARE(after->dos_date, quint16(0x0021));
  }

  void aNewBookHasTheEpub3Layout() {
    QTextDocument document;
    // The second chapter has only a picture that no image backs and a blank paragraph, so it has
    // no line of text to be named by.
    book_test::build_document(document, {QStringLiteral("<h1>First</h1><p>One</p>"),
                                         QStringLiteral("<p><img src=\"fb2:none\"/></p><p> </p>")});
    LoadedCodec codec;
    // The file records whole seconds. A save at 12:00:00.7 is written as 12:00:00, which lies
    // before a start time of 12:00:00.5; the spare second on each side absorbs that.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const Saved saved = book_test::save_book(codec.info(), document);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    QCOMPARE(saved.status, EDITOR_OK);

    const std::vector<StoredEntry> entries = book_test::stored_entries(saved.bytes);
    // The order matters as well as the names, since mimetype has to come first. No picture is
    // listed, because the one in chapter 2 has no image behind it.
    QCOMPARE(names_of(entries), (QStringList{"mimetype", "OEBPS/chapter1.xhtml", "OEBPS/chapter2.xhtml",
                                             "OEBPS/nav.xhtml", "META-INF/container.xml", "OEBPS/content.opf"}));
    QCOMPARE(entries[0].method, quint16(0));
    // A ZIP local header is 30 bytes long and the name follows it. Eight letters of name and
    // twenty of content make the 28 bytes, which are adjacent only if the entry has no extra field
    // and is stored uncompressed.
    QCOMPARE(saved.bytes.mid(30, 28), QByteArray("mimetypeapplication/epub+zip"));
    const QHash<QByteArray, QByteArray> files = book_test::inflated_entries(saved.bytes);
    QCOMPARE(files.value("META-INF/container.xml"),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                        "  <rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
                        "media-type=\"application/oebps-package+xml\"/></rootfiles>\n"
                        "</container>\n"));
    // Both files carry the book's title, "First", in their heads, not a title of their own.
    for (const QByteArray name : {"OEBPS/chapter1.xhtml", "OEBPS/chapter2.xhtml"}) {
      const QString chapter = QString::fromUtf8(files.value(name));
      QVERIFY2(chapter.startsWith(chapter_head("First")), qPrintable(chapter.left(300)));
      QVERIFY2(chapter.endsWith(QLatin1String("</body>\n</html>\n")), name.constData());
    }
    QVERIFY(body_of(files.value("OEBPS/chapter1.xhtml")).contains(QLatin1String("One")));

    // A version 5 UUID is a hash of a namespace and a name. Here the namespace is the null UUID
    // and the name is the document's plain text, so the test can work out the identifier for
    // itself.
    const QString uuid = QUuid::createUuidV5(QUuid(), document.toPlainText().toUtf8()).toString(QUuid::WithoutBraces);
    const QByteArray opf = files.value("OEBPS/content.opf");
    // Compares the rest of the package in full. The two lines left out are checked one by one
    // below, because one of them holds the time of the save.
    QCOMPARE(without_epub3_lines(opf), expected_package("First", uuid, 2));
    // The modification time must follow directly after the identifier, inside the metadata.
    QVERIFY(opf.contains("urn:uuid:" + uuid.toLatin1() + "</dc:identifier>\n    <meta property=\"dcterms:modified\">"));
    QVERIFY(
        opf.contains("chapter2.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
                     "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                     "properties=\"nav\"/>\n  </manifest>"));
    const QRegularExpressionMatch modified =
        QRegularExpression(QStringLiteral("<meta property=\"dcterms:modified\">([^<]*)</meta>"))
            .match(QString::fromUtf8(opf));
    // The quoted 'Z' is matched as a plain letter, so the parsed time counts as local. Setting the
    // time spec afterwards relabels the same digits as UTC; without it the comparison below would
    // be off by the machine's time zone.
    QDateTime saved_at = QDateTime::fromString(modified.captured(1), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    QVERIFY2(saved_at.isValid(), qPrintable(modified.captured(1)));
    saved_at.setTimeSpec(Qt::UTC);
    QVERIFY(before <= saved_at && saved_at <= after);

    // A chapter without a line of text is listed by its number.
    QCOMPARE(files.value("OEBPS/nav.xhtml"),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
                        "<head><meta charset=\"utf-8\"/><title>First</title></head>\n"
                        "<body><nav epub:type=\"toc\"><ol>\n"
                        "<li><a href=\"chapter1.xhtml\">First</a></li>\n"
                        "<li><a href=\"chapter2.xhtml\">Chapter 2</a></li>\n"
                        "</ol></nav></body>\n</html>\n"));
  }

  void aNewBookIsTitledByItsFirstLine_data() {
    QTest::addColumn<QString>("title");  // the document's title meta information
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // The empty first line is passed over and the blanks around the next one are trimmed, so the
    // title comes from the first line that has text.
    QTest::newRow("ampersand") << QString() << "\n  Tom & Jerry  \nmore"
                               << "Tom &amp; Jerry";
    QTest::newRow("all five") << QString() << "<a> \"b\" 'c' & d"
                              << "&lt;a&gt; &quot;b&quot; &apos;c&apos; &amp; d";
    // A title is cut to 120 characters, and the next row shows that one of exactly 120 is kept
    // whole.
    QTest::newRow("130 characters") << QString() << QString(130, u'x') << QString(120, u'x');
    QTest::newRow("exactly 120") << QString() << QString(120, u'y') + "\nz" << QString(120, u'y');
    // The emoji takes two UTF-16 units, at positions 119 and 120. A cut at 120 would keep only its
    // first half, which is not valid text, so the title ends at 119 instead.
    QTest::newRow("no half of a pair") << QString() << QString(119, u'a') + QString::fromUtf8("😀b")
                                       << QString(119, u'a');
    QTest::newRow("empty") << QString() << QString() << "Untitled";
    // A text of nothing but blanks counts as empty and gets the same fallback title.
    QTest::newRow("blank") << QString() << " \n\t\n"
                           << "Untitled";
    // Would come out changed if the title were put into a template before a later arg call, which
    // would take its %1 or %2 for a placeholder.
    QTest::newRow("placeholders kept") << QString() << "50%2 off %1"
                                       << "50%2 off %1";
    // A title set on the document wins over the text's first line, and it is escaped in the same
    // way.
    QTest::newRow("title meta information") << "Given & set"
                                            << "first line"
                                            << "Given &amp; set";
  }

  // Checks the title in both places a new book writes it, the package document and the chapter's
  // head. The expected value is already escaped.
  void aNewBookIsTitledByItsFirstLine() {
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, written);
    QTextDocument document;
    document.setPlainText(text);
    if (!title.isEmpty()) document.setMetaInformation(QTextDocument::DocumentTitle, title);
    LoadedCodec codec;
    const Saved saved = book_test::save_book(codec.info(), document);
    QCOMPARE(saved.status, EDITOR_OK);
    const QHash<QByteArray, QByteArray> files = book_test::inflated_entries(saved.bytes);
    // No marker: one chapter for the whole text.
    QCOMPARE(names_of(book_test::stored_entries(saved.bytes)),
             (QStringList{"mimetype", "OEBPS/chapter1.xhtml", "OEBPS/nav.xhtml", "META-INF/container.xml",
                          "OEBPS/content.opf"}));
    QVERIFY(QString::fromUtf8(files.value("OEBPS/content.opf")).contains("<dc:title>" + written + "</dc:title>\n"));
    QVERIFY(QString::fromUtf8(files.value("OEBPS/chapter1.xhtml")).startsWith(chapter_head(written)));
  }

  void theSameTextGivesTheSameIdentifier() {
    LoadedCodec codec;
    // A new document each time, so the identifier can depend only on the text. Comparing with a
    // fixed value also catches a change in how it is worked out, which two equal results would
    // not.
    for (int i = 0; i < 2; ++i) {
      QTextDocument document;
      document.setPlainText(QStringLiteral("hello"));
      const QHash<QByteArray, QByteArray> files =
          book_test::inflated_entries(book_test::save_book(codec.info(), document).bytes);
      QVERIFY(files.value("OEBPS/content.opf").contains("urn:uuid:b7502f40-1152-59f2-ba10-69aeed522cdf<"));
    }
  }

  // Follows quote, code, alignment and table into the written XHTML, then back through the reader
  // to the paragraph styles.
  void quotesAndCodeKeepTheirStyle() {
    QTextDocument document;
    book_test::build_document(document, {QStringLiteral("<h2>Opening</h2><p>Body text</p>"
                                                        "<p style=\"margin-left:40px\">Quoted words</p>"
                                                        "<p align=\"center\">Centred</p>"
                                                        "<pre>int x = 1;</pre>"
                                                        "<table><tr><td><pre>cell code</pre></td></tr></table>")});
    LoadedCodec codec;
    const Saved saved = book_test::save_book(codec.info(), document);
    QCOMPARE(saved.status, EDITOR_OK);
    const QString body = body_of(book_test::inflated_entries(saved.bytes).value("OEBPS/chapter1.xhtml"));

    QVERIFY2(body.startsWith(QLatin1String("\n<h2")), qPrintable(body));
    // The quoted paragraph must be alone in its blockquote: the closing tag has to follow it at
    // once, so the centred paragraph cannot have been drawn in.
    const QRegularExpression quote(QStringLiteral("<blockquote>\\s*<p[^>]*>Quoted words</p></blockquote>"));
    QVERIFY2(quote.match(body).hasMatch(), qPrintable(body));
    // The lookahead stops at the first closing tag, so the match cannot run on into the code
    // inside the table cell.
    const QRegularExpression code(QStringLiteral("<pre>((?:(?!</pre>).)*)</pre>"));
    const QRegularExpressionMatch pre = code.match(body);
    QVERIFY2(pre.captured(1).contains(QLatin1String("int x = 1;")), qPrintable(body));
    // A code block must hold text only. A paragraph or a second pre inside it would be the
    // document's own markup wrapped once too often.
    QVERIFY2(!pre.captured(1).contains(QLatin1String("<p")) && !pre.captured(1).contains(QLatin1String("<pre")),
             qPrintable(pre.captured(1)));
    // A single paragraph between two wrapped ones keeps its alignment, and a
    // table stays one table.
    QVERIFY2(body.contains(QRegularExpression(QStringLiteral("<p style=\"text-align:center;[^>]*>Centred</p>"))),
             qPrintable(body));
    // The lookahead keeps the match inside one table element, and the option lets the dot cross
    // line breaks, since a table is written over several lines.
    QVERIFY2(body.contains(QRegularExpression(QStringLiteral("<table[^>]*>(?:(?!</table>).)*cell code"),
                                              QRegularExpression::DotMatchesEverythingOption)),
             qPrintable(body));

    QTextDocument again;
    QVERIFY(book_test::read_book(codec.info(), saved.bytes, again));
    QStringList kinds;
    for (QTextBlock block = again.firstBlock(); block.isValid(); block = block.next()) {
      // The cell's text and empty blocks are left out, so that the list holds just the paragraphs
      // outside the table.
      if (block.text().isEmpty() || block.text() == "cell code") continue;
      // One string for each paragraph: text, paragraph style number and heading level.
      // "Opening:1:2" is a heading of level 2 and "Quoted words:2:0" a quote with no heading
      // level.
      kinds << block.text() + ":" + QString::number(int(richtext::paragraph_style_of(block))) + ":" +
                   QString::number(block.blockFormat().headingLevel());
    }
    QCOMPARE(kinds, (QStringList{"Opening:1:2", "Body text:0:0", "Quoted words:2:0", "Centred:0:0", "int x = 1;:3:0"}));
    // The blockquote gives the margin back, no more.
    const auto margin_of = [](const QTextDocument& doc, const QString& text) {
      for (QTextBlock block = doc.firstBlock(); block.isValid(); block = block.next()) {
        if (block.text() == text) return block.blockFormat().leftMargin();
      }
      // No margin is negative here, so text that is missing from one document gives a mismatch.
      // The list above has already shown that the words are in the book read back.
      return -1.0;
    };
    // If the paragraph kept its own margin inside the blockquote, the two would add up and the
    // quote would move further right with each save.
    QCOMPARE(margin_of(again, "Quoted words"), margin_of(document, "Quoted words"));
  }

  void anAddedPictureIsListedInTheManifest_data() {
    QTest::addColumn<QByteArray>("opf_folder");
    QTest::addColumn<bool>("manifest_end");
    QTest::addColumn<QByteArray>("line");  // empty: none
    QTest::addColumn<QByteArray>("source");
    QTest::newRow("package in OEBPS")
        << QByteArray("OEBPS") << true
        << QByteArray("    <item id=\"img-inserted-1\" href=\"images/inserted-1.png\" media-type=\"image/png\"/>\n")
        << QByteArray("../images/inserted-1.png");
    // Links are relative to the file that holds them. From OPS/content.opf one step up reaches the
    // root, giving ../OEBPS/images; from OPS/Text/c2.xhtml it takes two, giving
    // ../../OEBPS/images.
    QTest::newRow("package in OPS") << QByteArray("OPS") << true
                                    << QByteArray(
                                           "    <item id=\"img-inserted-1\" href=\"../OEBPS/images/inserted-1.png\" "
                                           "media-type=\"image/png\"/>\n")
                                    << QByteArray("../../OEBPS/images/inserted-1.png");
    // Without a closing tag there is no place to add the item, so the package stays as it is; the
    // picture and the chapter's link to it are still written.
    QTest::newRow("manifest never closed")
        << QByteArray("OEBPS") << false << QByteArray() << QByteArray("../images/inserted-1.png");
  }

  void anAddedPictureIsListedInTheManifest() {
    QFETCH(QByteArray, opf_folder);
    QFETCH(bool, manifest_end);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, source);
    LoadedCodec codec;
    QTextDocument document;
    QVERIFY(book_test::read_book(codec.info(), two_chapter_book(opf_folder, manifest_end), document));
    // The entry lies under OEBPS whichever folder the package document is in, which is why the OPS
    // row needs links that climb out of its folder.
    const QString entry = QStringLiteral("OEBPS/images/inserted-1.png");
    book_test::insert_picture(document, entry, png_bytes(Qt::green));
    const Saved saved = book_test::save_book(codec.info(), document);
    QCOMPARE(saved.status, EDITOR_OK);

    const QHash<QByteArray, QByteArray> files = book_test::inflated_entries(saved.bytes);
    QCOMPARE(files.value(entry.toUtf8()), png_bytes(Qt::green));
    const QByteArray opf = files.value(opf_folder + "/content.opf");
    if (line.isEmpty()) {
      QVERIFY(!opf.contains("inserted-1"));
    } else {
      // The new item goes directly before the closing tag, after the book's own items.
      QVERIFY2(opf.contains(line + "</manifest>"), opf.constData());
      // One mention only: the picture must not be listed twice.
      QCOMPARE(opf.count("inserted-1.png"), 1);
    }
    QVERIFY(files.value(opf_folder + "/Text/c2.xhtml").contains("src=\"" + source + "\""));

    QTextDocument again;
    QVERIFY(book_test::read_book(codec.info(), saved.bytes, again));
    // A picture the manifest does not list is not looked for in the reopened book; that row checks
    // only the files as written.
    if (!line.isEmpty()) {
      QVERIFY(book_test::shown_images(again).contains("epub:" + entry));
      QVERIFY(book_test::resource_decodes(again, "epub:" + entry));
    }
  }

  // Saves a book, reads it back, adds a second picture and saves again, to show that neither the
  // listing nor the ids collide with those of the first save.
  void aSecondSaveNumbersPastTheListedPictures() {
    LoadedCodec codec;
    QTextDocument first;
    QVERIFY(book_test::read_book(codec.info(), two_chapter_book(), first));
    book_test::insert_picture(first, QStringLiteral("OEBPS/images/inserted-1.png"), png_bytes(Qt::green));
    const Saved once = book_test::save_book(codec.info(), first);
    QCOMPARE(once.status, EDITOR_OK);

    QTextDocument second;
    QVERIFY(book_test::read_book(codec.info(), once.bytes, second));
    // The first picture is still among the added ones, as in a tab saved twice.
    book_test::insert_picture(second, QStringLiteral("OEBPS/images/inserted-1.png"), png_bytes(Qt::green));
    book_test::insert_picture(second, QStringLiteral("OEBPS/images/inserted-2.png"), png_bytes(Qt::blue), "image/png");
    const Saved twice = book_test::save_book(codec.info(), second);
    QCOMPARE(twice.status, EDITOR_OK);

    const QByteArray opf = book_test::inflated_entries(twice.bytes).value("OEBPS/content.opf");
    // The picture is already in the manifest from the first save, so adding it again must not give
    // it a second item.
    QCOMPARE(opf.count("href=\"images/inserted-1.png\""), 1);
    QVERIFY2(opf.contains("<item id=\"img-inserted-2\" href=\"images/inserted-2.png\" media-type=\"image/png\"/>"),
             opf.constData());
    // Ids in an XML document must be unique. The new picture therefore takes number 2 and leaves
    // the first one's id alone.
    QCOMPARE(opf.count("id=\"img-inserted-1\""), 1);
  }

  void aBookOfAnotherFormatKeepsItsPictures_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("mime");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("FB2 JPEG") << QByteArray("fb2") << QByteArray("image/jpeg") << jpeg_bytes()
                              << QByteArray("OEBPS/images/image-1.jpg")
                              << QByteArray(
                                     "<item id=\"img-1\" href=\"images/image-1.jpg\" media-type=\"image/jpeg\"/>");
    // The bytes are the same JPEG, but an unknown type gives no file ending to use, so the picture
    // is written as PNG instead.
    QTest::newRow("FB2, unknown type")
        << QByteArray("fb2") << QByteArray("image/x-odd") << jpeg_bytes() << QByteArray("OEBPS/images/image-1.png")
        << QByteArray("<item id=\"img-1\" href=\"images/image-1.png\" media-type=\"image/png\"/>");
    // From RTF even a picture of a known type comes out as PNG, while the FB2 row above keeps its
    // JPEG.
    QTest::newRow("RTF") << QByteArray("rtf") << QByteArray("image/jpeg") << jpeg_bytes()
                         << QByteArray("OEBPS/images/image-1.png")
                         << QByteArray("<item id=\"img-1\" href=\"images/image-1.png\" media-type=\"image/png\"/>");
  }

  void aBookOfAnotherFormatKeepsItsPictures() {
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, mime);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, line);
    const QString url = QString::fromLatin1(format) + ":cover";
    // The entry only points into mime and bytes, so both must stay alive and unchanged while the
    // document is built from it.
    const std::vector<EditorRichImage> images{{"cover", mime.constData(),
                                               reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                               std::size_t(bytes.size())}};
    QTextDocument document;
    // Both chapters use the same picture address, which shows whether the save writes one file for
    // two uses.
    book_test::build_document(document,
                              {"<p>Text <img src=\"" + url + "\"/></p>", "<p>Again <img src=\"" + url + "\"/></p>"},
                              format.constData(), images);
    LoadedCodec codec;
    const Saved saved = book_test::save_book(codec.info(), document);
    QCOMPARE(saved.status, EDITOR_OK);

    const QHash<QByteArray, QByteArray> files = book_test::inflated_entries(saved.bytes);
    // Seven entries: mimetype, two chapters, the navigation file, the container, the package
    // document and a single picture.
    QCOMPARE(files.size(), 7);  // one picture file for both uses
    // A JPEG that is kept must be byte for byte the original, as encoding it again would lose
    // quality. A converted one can only be checked by decoding it as PNG.
    if (entry.endsWith(".jpg")) {
      QCOMPARE(files.value(entry), bytes);
    } else {
      QVERIFY(!QImage::fromData(files.value(entry), "PNG").isNull());
    }
    QVERIFY2(files.value("OEBPS/content.opf").contains("    " + line + "\n  </manifest>"),
             files.value("OEBPS/content.opf").constData());
    QVERIFY(
        files.value("OEBPS/chapter2.xhtml").contains("src=\"images/" + entry.mid(entry.lastIndexOf('/') + 1) + "\""));

    QTextDocument again;
    QVERIFY(book_test::read_book(codec.info(), saved.bytes, again));
    // Both uses must lead to the same entry when the book is read back, one in each chapter.
    QCOMPARE(book_test::shown_images(again), QStringList(2, "epub:" + QString::fromLatin1(entry)));
    QVERIFY(book_test::resource_decodes(again, "epub:" + QString::fromLatin1(entry)));
  }
};

// QTextDocument needs fonts to lay text out, and those need a QGuiApplication; a core application
// would not do.
KIV_QT_TEST_MAIN(QGuiApplication, EpubWriteTest)
#include "EpubWriteTest.moc"
