// The writers' side of a rich document: the host's record turned back into
// a QTextDocument, and the writers' document that loads nothing it was not
// given.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "QtTestMain.h"
#include "TestPictures.h"
#include "plugins/richtext/Reconstruct.h"
#include "plugins/richtext/RichText.h"

namespace {

// The tests compare these bytes with what the document stores, and one of them expects the decoded
// picture to be 3 by 2 pixels.
QByteArray png_bytes() { return test_pictures::png(Qt::blue); }

// A record the test fills; `document()` points into its fields.
struct Record {
  QByteArray html;
  std::optional<std::size_t> html_len;  // html.size() when not set
  // Needs a flag of its own because constData() of an empty QByteArray is not null but points to
  // an empty string.
  bool null_html = false;
  QByteArray title;
  QByteArray metadata;
  QByteArray source;
  QByteArray opf_path;
  QByteArray image_scheme;
  QByteArray format;
  struct Image {
    QByteArray name;
    QByteArray mime;
    QByteArray data;
  };
  // A list and not a map, so a test can give one name twice and rely on the order.
  std::vector<Image> images;
  std::vector<std::pair<std::uint32_t, QByteArray>> chapters;

  // Rebuilds the plain records from the fields at each call. The returned reference and the
  // pointers in it hold as long as this Record lives and its fields stay unchanged; after a
  // change, call it again.
  const EditorRichDocument& document() {
    image_records_.clear();
    for (const Image& image : images)
      image_records_.push_back({image.name.constData(), image.mime.constData(),
                                reinterpret_cast<const std::uint8_t*>(image.data.constData()),
                                std::size_t(image.data.size())});
    // Without clearing, a second call would append the same chapters to those of the first.
    chapter_records_.clear();
    for (const auto& [block, id] : chapters) chapter_records_.push_back({block, id.constData()});
    // Starts from a zeroed record, so nothing of an earlier call stays behind.
    document_ = EditorRichDocument{};
    document_.html = null_html ? nullptr : html.constData();
    // The length goes separately from the bytes, so a test can claim fewer bytes than there are,
    // or far more, without touching the HTML.
    document_.html_len = html_len.value_or(std::size_t(html.size()));
    document_.title = title.constData();
    // An empty blob goes out as null with length 0. The title, the OPF path, the scheme and the
    // format differ: when empty they go out as pointers to an empty string.
    document_.metadata = metadata.isEmpty() ? nullptr : metadata.constData();
    document_.metadata_len = std::size_t(metadata.size());
    document_.source_bytes = source.isEmpty() ? nullptr : reinterpret_cast<const std::uint8_t*>(source.constData());
    document_.source_bytes_len = std::size_t(source.size());
    document_.opf_path = opf_path.constData();
    document_.image_scheme = image_scheme.constData();
    // The address is taken after the last push_back, since growing the vector may move its
    // elements. An empty list goes out as null with count 0.
    document_.images = image_records_.empty() ? nullptr : image_records_.data();
    document_.image_count = image_records_.size();
    document_.chapters = chapter_records_.empty() ? nullptr : chapter_records_.data();
    document_.chapter_count = chapter_records_.size();
    document_.format = format.constData();
    return document_;
  }

 private:
  // Backing storage for the two arrays that document_ points to; it has to live as long as the
  // record is in use.
  std::vector<EditorRichImage> image_records_;
  std::vector<EditorRichChapterW> chapter_records_;
  EditorRichDocument document_{};
};

// A URL without a resource and one whose value does not convert to an image both end as a null
// QImage, so false covers the two cases.
bool has_image(const QTextDocument& document, const QString& url) {
  return !qvariant_cast<QImage>(document.resource(QTextDocument::ImageResource, QUrl(url))).isNull();
}

// Sorted because a QHash gives its keys in no fixed order. An unset property and an empty map both
// give an empty list, so a test that must tell them apart checks isValid() as well.
QStringList hash_keys(const QTextDocument& document, const char* property) {
  QStringList keys = document.property(property).toHash().keys();
  keys.sort();
  return keys;
}

// Gives an empty string for a block without the property; to prove that a block has no marker, ask
// hasProperty() instead.
QString chapter_id(const QTextBlock& block) {
  return block.blockFormat().property(richtext::kBlockChapterId).toString();
}

}  // namespace

// The tests follow one path: fill a Record, hand its document() to reconstruct_document together
// with a target document, then read back text, properties, resources and block formats. The last
// test repeats this with the writers' own document type as the target.
class ReconstructTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void htmlIsTakenByItsWholeLength_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<bool>("null_html");
    QTest::addColumn<qulonglong>("length");
    QTest::addColumn<QString>("text");
    // Each Cyrillic letter takes two bytes in UTF-8: the first paragraph has 11 characters but 15
    // bytes, and the whole text has 25 bytes. A length taken as a count of characters would cut at
    // the wrong place.
    const QByteArray two = "<p>один</p><p>two</p>";
    QTest::newRow("null") << QByteArray() << true << qulonglong(0) << QString();
    QTest::newRow("whole length") << two << false << qulonglong(two.size()) << QString::fromUtf8("один\ntwo");
    // indexOf gives 15, the byte at which the second paragraph opens, so the text after it must
    // not be read although it follows in memory.
    QTest::newRow("first paragraph only")
        << two << false << qulonglong(two.indexOf("<p>t")) << QString::fromUtf8("один");
    // The largest length stands for a text that ends at its NUL. QByteArray keeps one after its
    // data, so reading stops after 25 bytes.
    QTest::newRow("SIZE_MAX: up to the NUL")
        << two << false << qulonglong(std::numeric_limits<std::size_t>::max()) << QString::fromUtf8("один\ntwo");
  }

  void htmlIsTakenByItsWholeLength() {
    QFETCH(QByteArray, html);
    QFETCH(bool, null_html);
    QFETCH(qulonglong, length);
    QFETCH(QString, text);
    Record record;
    record.html = html;
    record.null_html = null_html;
    record.html_len = std::size_t(length);
    record.title = "Заглавие";
    record.opf_path = "OEBPS/content.opf";
    QTextDocument out;
    // Content from before the call, so that text left standing would show up; the null row expects
    // it gone as well.
    out.setHtml("<p>old content</p>");
    richtext::reconstruct_document(record.document(), out);
    QCOMPARE(out.toPlainText(), text);
    // The title and the OPF path are checked in each row, so they have to arrive even when there
    // is no HTML.
    QCOMPARE(out.metaInformation(QTextDocument::DocumentTitle), QString::fromUtf8("Заглавие"));
    QCOMPARE(out.property(richtext::kPropEpubOpfPath).toByteArray(), QByteArray("OEBPS/content.opf"));
    // A QTextDocument without content still has one empty block, so 1 is the count of a cleared
    // document.
    if (null_html) QCOMPARE(out.blockCount(), 1);
  }

  // Each row pairs a scheme with a format. The scheme alone decides under which URLs pictures are
  // registered and which of the two pairs of maps is filled.
  void picturesFollowTheImageScheme_data() {
    QTest::addColumn<QByteArray>("scheme");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("with_images");
    QTest::addColumn<QStringList>("resources");  // URLs that resolve to an image
    QTest::addColumn<QStringList>("epub_keys");  // keys of epub.newImages (and epub.newMime)
    QTest::addColumn<QStringList>("fb2_keys");   // keys of fb2.binData (and fb2.binMime)
    QTest::addColumn<bool>("fb2_set");
    QTest::newRow("epub, none") << QByteArray("epub") << QByteArray("epub") << false << QStringList() << QStringList()
                                << QStringList() << false;
    // With the fb2 scheme the two maps are set even when they hold nothing, while the epub row
    // above expects its properties to stay unset. This is why fb2_set is a column of its own.
    QTest::newRow("fb2, none: empty maps")
        << QByteArray("fb2") << QByteArray("fb2") << false << QStringList() << QStringList() << QStringList() << true;
    // "broken" is among the keys but not among the resources: its bytes are kept although no image
    // can be shown for it.
    QTest::newRow("epub, an undecodable picture kept")
        << QByteArray("epub") << QByteArray("epub") << true << QStringList{"epub:OEBPS/a.png"}
        << QStringList{"OEBPS/a.png", "broken"} << QStringList() << false;
    // Scheme and format disagree here, and the scheme wins for the URLs as well as for the maps.
    QTest::newRow("fb2 saved as .epub stays fb2")
        << QByteArray("fb2") << QByteArray("epub") << true << QStringList{"fb2:OEBPS/a.png"} << QStringList()
        << QStringList{"OEBPS/a.png", "broken"} << true;
    // The picture can be displayed under its rtf: URL, but neither the epub nor the fb2 properties
    // appear.
    QTest::newRow("rtf: resources, no maps")
        << QByteArray("rtf") << QByteArray("rtf") << true << QStringList{"rtf:OEBPS/a.png"} << QStringList()
        << QStringList() << false;
    QTest::newRow("no scheme: nothing registered")
        << QByteArray() << QByteArray("epub") << true << QStringList() << QStringList() << QStringList() << false;
  }

  void picturesFollowTheImageScheme() {
    QFETCH(QByteArray, scheme);
    QFETCH(QByteArray, format);
    QFETCH(bool, with_images);
    QFETCH(QStringList, resources);
    QFETCH(QStringList, epub_keys);
    QFETCH(QStringList, fb2_keys);
    QFETCH(bool, fb2_set);
    Record record;
    // With an empty scheme the source becomes ":OEBPS/a.png", which is why that odd URL is among
    // those probed below.
    record.html = "<p><img src=\"" + scheme + ":OEBPS/a.png\"/></p>";
    record.image_scheme = scheme;
    record.format = format;
    if (with_images) {
      // The order matters. The undecodable picture comes first, so those behind it show that the
      // loop goes on; "OEBPS/a.png" comes twice, first with bytes that are no image and an empty
      // type, then with the real picture.
      record.images = {{"broken", "image/png", "not a picture"},
                       {"OEBPS/a.png", "", "first bytes"},
                       {"OEBPS/a.png", "image/png", png_bytes()}};
    }
    QTextDocument out;
    richtext::reconstruct_document(record.document(), out);

    for (const QString& url : resources) QVERIFY2(has_image(out, url), qPrintable(url));
    // Tries the names under each prefix and without one, so a picture registered under a second
    // scheme would be noticed. URLs that the row expects to resolve are skipped.
    for (const char* url : {"epub:broken", "fb2:broken", "rtf:broken", ":OEBPS/a.png", "OEBPS/a.png",
                            "epub:OEBPS/a.png", "fb2:OEBPS/a.png", "rtf:OEBPS/a.png"}) {
      if (!resources.contains(url)) QVERIFY2(!has_image(out, url), qPrintable(url));
    }
    // The expected lists are written in sorted order: the comparison is case-sensitive, which puts
    // "OEBPS/a.png" before "broken".
    QCOMPARE(hash_keys(out, richtext::kPropEpubNewImages), epub_keys);
    QCOMPARE(hash_keys(out, richtext::kPropEpubNewMime), epub_keys);
    // hash_keys cannot tell an unset property from an empty map; for epub the property must be
    // missing when there are no pictures.
    QCOMPARE(out.property(richtext::kPropEpubNewImages).isValid(), !epub_keys.isEmpty());
    QCOMPARE(hash_keys(out, richtext::kPropFb2BinData), fb2_keys);
    QCOMPARE(hash_keys(out, richtext::kPropFb2BinMime), fb2_keys);
    QCOMPARE(out.property(richtext::kPropFb2BinData).isValid(), fb2_set);
    QCOMPARE(out.property(richtext::kPropFb2BinMime).isValid(), fb2_set);

    // The later picture of a name wins; the undecodable one keeps its bytes.
    const char* bytes_key = scheme == "fb2" ? richtext::kPropFb2BinData : richtext::kPropEpubNewImages;
    const char* mime_key = scheme == "fb2" ? richtext::kPropFb2BinMime : richtext::kPropEpubNewMime;
    // Rows without maps have no stored bytes to look up.
    if (!epub_keys.isEmpty() || !fb2_keys.isEmpty()) {
      QCOMPARE(out.property(bytes_key).toHash().value("OEBPS/a.png").toByteArray(), png_bytes());
      QCOMPARE(out.property(mime_key).toHash().value("OEBPS/a.png").toString(), QString("image/png"));
      QCOMPARE(out.property(bytes_key).toHash().value("broken").toByteArray(), QByteArray("not a picture"));
    }
  }

  void blobsAreTakenWholeAndOnlyWhenThere() {
    Record record;
    record.html = "<p>x</p>";
    // 26 counts the NUL in the middle: 10 bytes of opening tag, the NUL, 4 of "tail" and 11 of
    // closing tag. Without the explicit length QByteArray would stop at the NUL.
    record.metadata = QByteArray("<metadata>\0tail</metadata>", 26);
    record.source = QByteArray("PK\x03\x04\0\0bytes", 11);
    QTextDocument out;
    richtext::reconstruct_document(record.document(), out);
    // A copy that ended at the first NUL would keep 10 of the 26 metadata bytes and 4 of the 11
    // source bytes.
    QCOMPARE(out.property(richtext::kPropMetadata).toByteArray(), record.metadata);
    QCOMPARE(out.property(richtext::kPropEpubOriginal).toByteArray(), record.source);
    // The record passes the path as an empty string and not as null; that too has to leave the
    // property unset.
    QVERIFY(!out.property(richtext::kPropEpubOpfPath).isValid());
    QVERIFY(out.metaInformation(QTextDocument::DocumentTitle).isEmpty());

    // With all fields at their defaults the blobs are null, the strings are empty and there is no
    // scheme, so even the fb2 map, which a bare "fb2" scheme would set, must be missing.
    Record empty;
    QTextDocument bare;
    richtext::reconstruct_document(empty.document(), bare);
    for (const char* property : {richtext::kPropMetadata, richtext::kPropEpubOriginal, richtext::kPropEpubOpfPath,
                                 richtext::kPropEpubNewImages, richtext::kPropFb2BinData})
      QVERIFY2(!bare.property(property).isValid(), property);
  }

  void chapterMarkersGoOnExistingBlocks() {
    Record record;
    record.html = "<p>zero</p><p>one</p><p>two</p>";
    // The document has blocks 0 to 2. Number 7 lies past the end, and 0x80000000 is 2147483648,
    // one more than a 32-bit int holds, so a plain conversion to int would turn it negative. Both
    // must be skipped without stopping the loop, since the entries for block 2 come after them.
    record.chapters = {{0, "OEBPS/a.xhtml"},
                       {7, "beyond the last block"},
                       {0x80000000u, "beyond any int"},
                       {2, "OEBPS/b.xhtml"},
                       {2, "OEBPS/c.xhtml"}};
    QTextDocument out;
    richtext::reconstruct_document(record.document(), out);
    QCOMPARE(out.blockCount(), 3);
    QCOMPARE(chapter_id(out.findBlockByNumber(0)), QString("OEBPS/a.xhtml"));
    // Asks for the property itself, because an empty id would read the same as no id.
    QVERIFY(!out.findBlockByNumber(1).blockFormat().hasProperty(richtext::kBlockChapterId));
    // Block 2 is named twice, and the later entry replaces the earlier.
    QCOMPARE(chapter_id(out.findBlockByNumber(2)), QString("OEBPS/c.xhtml"));
    QCOMPARE(out.findBlockByNumber(2).text(), QString("two"));
    // Changing a block format through a cursor marks a document as modified, so the flag has to be
    // cleared once the markers are in place.
    QVERIFY(!out.isModified());
  }

  // A parentless QTextDocument reads these local files; the writers' must not.
  void theWritersDocumentLoadsOnlyWhatItHolds() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("local.png"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png_bytes());
    // Closing flushes the bytes to disk before the documents below read the file.
    file.close();
    // The current folder belongs to the whole process, so it is kept here and put back at the end.
    // The bare name "local.png" resolves to the file just while the folder is switched.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString data_url = "data:image/png;base64," + QString::fromLatin1(png_bytes().toBase64());
    // One file named in three ways: as a file URL, as an absolute path and relative to the current
    // folder.
    const QStringList outside{QUrl::fromLocalFile(file.fileName()).toString(), file.fileName(), "local.png"};

    // The control shows that the three names do lead to a readable picture, so the refusals
    // further down cannot be due to a missing file.
    QTextDocument plain;
    for (const QString& url : outside) QVERIFY2(has_image(plain, url), qPrintable("control: " + url));

    Record record;
    record.html = "<p><img src=\"epub:OEBPS/a.png\"/></p>";
    record.image_scheme = "epub";
    record.images = {{"OEBPS/a.png", "image/png", png_bytes()}};
    richtext::SelfContainedDocument writers;
    richtext::reconstruct_document(record.document(), writers);
    for (const QString& url : outside) QVERIFY2(!has_image(writers, url), qPrintable(url));
    QVERIFY(has_image(writers, "epub:OEBPS/a.png"));
    // A data URL carries its picture within itself, so decoding it reads nothing from outside and
    // stays possible.
    QVERIFY(has_image(writers, data_url));
    // The size proves that the picture in the URL was decoded and not replaced by some other
    // image.
    QCOMPARE(qvariant_cast<QImage>(writers.resource(QTextDocument::ImageResource, QUrl(data_url))).size(), QSize(3, 2));
    QVERIFY(!has_image(writers, "data:image/png;base64,bm90IGFuIGltYWdl"));
    QDir::setCurrent(previous);
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, ReconstructTest)

#include "ReconstructTest.moc"
