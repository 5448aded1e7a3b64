/*
 * Reads back the plain C record that the serializer makes from a QTextDocument. Documents are
 * filled by setting properties directly or by running the builder on a RichBook, and the record's
 * texts, blobs, images and chapters are then compared with what went in. The record is a member of
 * the serializer, so it is read only while the serializer lives.
 */
#include "AppTest.h"

#include <QTextBlock>
#include <QTextDocument>

#include <cstring>
#include <set>

#include "RichBook.h"
#include "app/plugins/RichDocumentBuilder.h"
#include "app/plugins/RichDocumentSerializer.h"
#include "plugins/richtext/RichText.h"

using kiv_app::RichDocumentSerializer;

namespace {

// A text the record points to, checked to end in a NUL right after `length`.
QByteArray terminated(const char* text, std::size_t length) {
  // Reading the byte at `length` relies on the record's promise of a terminator there; the null
  // test has to come first. A failure returns marker text, so the comparison in the test fails and
  // shows it.
  if (!text || text[length] != '\0') return QByteArray("<not terminated>");
  return QByteArray(text, static_cast<qsizetype>(length));
}

// A null pointer gives "<null>" and not an empty array, which lets the tests tell a missing text
// from an empty one.
QByteArray terminated(const char* text) { return text ? terminated(text, std::strlen(text)) : "<null>"; }

}  // namespace

class RichDocumentSerializerTest : public QObject {
  Q_OBJECT

 private slots:
  void bareDocumentGivesEmptyTextsAndNullBlobs() {
    QTextDocument source;
    source.setPlainText("hello");
    const RichDocumentSerializer serializer(source, "fb2");
    const EditorRichDocument& record = serializer.document;
    QCOMPARE(terminated(record.html, record.html_len), source.toHtml().toUtf8());
    QCOMPARE(terminated(record.title), QByteArray());
    // Absent blobs are null with length zero, while absent texts such as the title are empty
    // strings that can be read without a null check.
    QCOMPARE(record.metadata, nullptr);
    QCOMPARE(record.metadata_len, std::size_t{0});
    QCOMPARE(record.source_bytes, nullptr);
    QCOMPARE(record.source_bytes_len, std::size_t{0});
    QCOMPARE(terminated(record.opf_path), QByteArray());
    QCOMPARE(terminated(record.image_scheme), QByteArray());
    QCOMPARE(record.images, nullptr);
    QCOMPARE(record.image_count, std::size_t{0});
    QCOMPARE(record.chapters, nullptr);
    QCOMPARE(record.chapter_count, std::size_t{0});
    QCOMPARE(terminated(record.format), QByteArray("fb2"));
  }

  void propertiesAndImagesAreCarried() {
    QTextDocument source;
    source.setHtml("<p>text</p>");
    source.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Заголовок"));
    source.setProperty(richtext::kPropMetadata, QByteArray("<description/>"));
    source.setProperty(richtext::kPropEpubOriginal, QByteArray("PK\x03\x04", 4));
    source.setProperty(richtext::kPropEpubOpfPath, QByteArray("OEBPS/content.opf"));
    source.setProperty(richtext::kPropImageScheme, QStringLiteral("fb2"));
    // "empty.png" has neither bytes nor an entry in the type map, so it covers an image that is
    // known by name only.
    source.setProperty(richtext::kPropFb2BinData,
                       QVariantHash{{"a.png", QByteArray("png bytes")}, {"empty.png", QByteArray()}});
    source.setProperty(richtext::kPropFb2BinMime, QVariantHash{{"a.png", QStringLiteral("image/png")}});
    source.setProperty(richtext::kPropEpubNewImages, QVariantHash{{"new.jpg", QByteArray("jpeg bytes")}});

    const RichDocumentSerializer serializer(source, "fb2");
    const EditorRichDocument& record = serializer.document;
    QCOMPARE(terminated(record.title), QStringLiteral("Заголовок").toUtf8());
    QCOMPARE(terminated(record.metadata, record.metadata_len), QByteArray("<description/>"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(record.source_bytes), 4), QByteArray("PK\x03\x04", 4));
    QCOMPARE(record.source_bytes_len, std::size_t{4});
    QCOMPARE(terminated(record.opf_path), QByteArray("OEBPS/content.opf"));
    QCOMPARE(terminated(record.image_scheme), QByteArray("fb2"));

    QCOMPARE(record.image_count, std::size_t{3});
    // QVariantHash has no fixed order, so the images are gathered in a set and compared without
    // regard to position.
    std::set<QByteArray> described;
    for (std::size_t i = 0; i < record.image_count; ++i) {
      const EditorRichImage& image = record.images[i];
      // The data pointer must be set even for the image of size zero.
      QVERIFY2(image.data, image.name);
      described.insert(terminated(image.name) + " " + terminated(image.mime) + " " +
                       QByteArray(reinterpret_cast<const char*>(image.data), static_cast<qsizetype>(image.size)));
    }
    // A missing type becomes an empty string, which leaves two spaces in a row. The outer
    // parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(described, (std::set<QByteArray>{"a.png image/png png bytes", "empty.png  ", "new.jpg  jpeg bytes"}));
    // The two images from the binary map take places 0 and 1 in either order, so only the place of
    // the inserted one can be checked by index.
    QCOMPARE(terminated(record.images[2].name), QByteArray("new.jpg"));  // inserted images come last
  }

  void chaptersOfAnEpubGiveTheirBlocks() {
    RichBook book;
    book.format = "epub";
    book.set_chapters({{"intro", "<p>Intro</p>"}, {"one", "<h1>One</h1><p>a</p><p>b</p>"}, {"two", "<p>Two</p>"}});
    QTextDocument source;
    kiv_app::assemble_rich_document(book.result(), source);

    const RichDocumentSerializer serializer(source, "epub");
    const EditorRichDocument& record = serializer.document;
    QCOMPARE(record.chapter_count, std::size_t{3});
    const char* const ids[] = {"intro", "one", "two"};
    // "one" has a heading and two paragraphs in blocks 1 to 3, which puts "two" at block 4.
    const std::uint32_t blocks[] = {0, 1, 4};
    for (std::size_t i = 0; i < 3; ++i) {
      const EditorRichChapterW& chapter = record.chapters[i];
      QCOMPARE(terminated(chapter.chapter_id), QByteArray(ids[i]));
      QCOMPARE(chapter.block_number, blocks[i]);
      // Looks the number up in the source document again, to show that it leads back to the block
      // carrying that chapter's id.
      QCOMPARE(source.findBlockByNumber(static_cast<int>(chapter.block_number))
                   .blockFormat()
                   .property(richtext::kBlockChapterId)
                   .toString(),
               QString::fromLatin1(ids[i]));
      // The four bytes after the first four of the record are copied out raw and have to be zero.
      // The nonzero start value keeps the variable from passing by its own initial value.
      std::uint32_t padding = 1;
      std::memcpy(&padding, reinterpret_cast<const char*>(&chapter) + sizeof(std::uint32_t), sizeof padding);
      QCOMPARE(padding, 0u);
    }
  }
};

KIV_APP_TEST_MAIN(RichDocumentSerializerTest)
#include "RichDocumentSerializerTest.moc"
