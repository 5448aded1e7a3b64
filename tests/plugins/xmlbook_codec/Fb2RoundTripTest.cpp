// A book read, built into a document by the host, saved through the host's
// save path and read again: the same blocks, pictures and description.
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "Fb2Fixtures.h"
#include "app/plugins/RichDocumentBuilder.h"
#include "app/plugins/SaveDocument.h"

using fb2_test::binary;
using rich_test::RichRead;

namespace {

// The ids stand on a section, a paragraph and an emphasis. The blocks expected below show the
// first two, as anchors on the first letter of what they mark, and not the third.
const QByteArray kRichBody =
    "<title><p>The Book</p></title>"
    "<section><title><p>One</p></title>"
    "<p>Plain, <emphasis>emphasis</emphasis> <strong>strong</strong> <strikethrough>gone</strikethrough> and "
    "<strong><emphasis>both</emphasis></strong>.</p>"
    "<p>A note<a l:href=\"#n1\" type=\"note\">1</a> and <a l:href=\"http://example.com/?a=1&amp;b=2\">a site</a>.</p>"
    "<cite><p>Quoted words.</p><text-author>Somebody</text-author></cite>"
    "<image l:href=\"#a.png\"/>"
    "<section><title><p>One and a half</p></title><p>Inline <image l:href=\"#b.png\"/> picture.</p></section>"
    "</section>"
    "<section><title><p>Two</p></title><empty-line/><p>Последний абзац.</p></section>"
    "<section id=\"n1\"><title><p>1</p></title><p id=\"n1p\">The <emphasis id=\"in\">note</emphasis>.</p></section>";

// The round trip of `book`: its read and the read of the file the host
// saved from the document built of it.
struct RoundTrip {
  // The steps depend on each other: the document is built from the first read, the file is saved
  // from that document, and the second read needs the file's bytes. That is why second is a
  // pointer, filled here and not in the initialiser list.
  explicit RoundTrip(const QByteArray& book) : first(plugin.info(), book) {
    kiv_app::assemble_rich_document(first.result, read_document);
    saved = save(read_document);
    second = std::make_unique<RichRead>(plugin.info(), saved);
    kiv_app::assemble_rich_document(second->result, reread_document);
  }

  // The file the host's save path writes for `document`.
  QByteArray save(const QTextDocument& document) {
    // Each save writes to the same path and replaces the file before, so the bytes are read back
    // at once.
    const QString path = folder.filePath("book.fb2");
    kiv_app::SaveSource source;
    source.kind = kiv_app::SourceKind::QDoc;
    source.document = &document;
    // A failed save and a file that cannot be opened both give an empty array, which the tests
    // have to tell from a book.
    if (!kiv_app::save_document(path.toStdString(), source, plugin.manager())) return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The order of the members matters: first is initialised from plugin, so plugin has to stand
  // before it. In the other direction both reads are destroyed while the plug-in is still there to
  // release them.
  QTemporaryDir folder;
  rich_test::LoadedPlugin plugin{fb2_test::kPlugin};
  RichRead first;
  QTextDocument read_document;
  QByteArray saved;
  std::unique_ptr<RichRead> second;
  QTextDocument reread_document;
};

// Holds copies of a picture's name, type and bytes, so that two reads can be compared as wholes
// and not pointer by pointer.
struct Image {
  QString name;
  QString mime;
  QByteArray bytes;
  bool operator==(const Image&) const = default;
};

std::vector<Image> images_of(const RichRead& read) {
  std::vector<Image> images;
  for (std::size_t i = 0; i < read.result.image_count; ++i) {
    const EditorRichImage& image = read.result.images[i];
    images.push_back({QString::fromUtf8(image.name), QString::fromUtf8(image.mime),
                      QByteArray(reinterpret_cast<const char*>(image.data), qsizetype(image.size))});
  }
  // The two reads may list their pictures in different orders; by name they can be compared one to
  // one.
  std::sort(images.begin(), images.end(), [](const Image& a, const Image& b) { return a.name < b.name; });
  return images;
}

}  // namespace

class Fb2RoundTripTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aBookComesBackAsItWasRead() {
    const QByteArray binaries = binary("a.png", fb2_test::png(Qt::red)) + binary("b.png", fb2_test::png(Qt::green)) +
                                binary("cover.png", fb2_test::png(Qt::blue), "image/x-png");
    const QByteArray book = fb2_test::book(kRichBody, fb2_test::kDescription, binaries);
    const RoundTrip trip(book);
    QCOMPARE(trip.first.status, EDITOR_OK);
    QCOMPARE(fb2_test::xmllint_complaint(trip.saved), QString());
    QCOMPARE(trip.second->status, EDITOR_OK);

    // Comparing the two documents alone would miss what the first read loses, so the blocks are
    // also compared with a list written out by hand.
    const QStringList blocks = fb2_test::block_summary(trip.read_document);
    QCOMPARE(fb2_test::block_summary(trip.reread_document), blocks);
    // In the list h1 and h2 stand for heading levels, "quote" for a quoted block, and brackets for
    // a run with its marks. The empty string is the empty line after "Two".
    QCOMPARE(blocks, (QStringList{"h1 The Book",
                                  "h1 One",
                                  "Plain, [i emphasis] [b strong] [s gone] and [i b both].",
                                  "A note[a #n1 1] and [a http://example.com/?a=1&b=2 a site].",
                                  "quote Quoted words.",
                                  "quote Somebody",
                                  "[img fb2:a.png]",
                                  "h2 One and a half",
                                  "Inline [img fb2:b.png] picture.",
                                  "h1 Two",
                                  "",
                                  "Последний абзац.",
                                  "h1 [#n1 1]",
                                  "[#n1p T]he [i note]."}));
    // Links reach a note by the ids of its section and paragraph.
    QVERIFY(trip.saved.contains("<section id=\"n1\">\n<title><p><strong>1</strong></p></title>\n<p id=\"n1p\">"));

    // Pictures keep their bytes and types, the cover with them.
    const std::vector<Image> images = images_of(trip.first);
    // Stops the test before images[2] is used. Sorted by name, the third picture is the cover.
    QCOMPARE(images.size(), 3u);
    QCOMPARE(images_of(*trip.second), images);
    QCOMPARE(images[2], (Image{"cover.png", "image/x-png", fb2_test::png(Qt::blue)}));
    QCOMPARE(trip.first.metadata(), fb2_test::kDescription);
    QCOMPARE(trip.second->metadata(), fb2_test::kDescription);
  }

  // The first save need not match the book it came from, as titles gain a strong, for one. From
  // then on reading and saving must change nothing.
  void aSavedBookSavesAgainByteForByte() {
    RoundTrip trip(fb2_test::book(kRichBody, fb2_test::kDescription,
                                  binary("a.png", fb2_test::png(Qt::red)) + binary("b.png", fb2_test::png(Qt::green))));
    // Without this check two failed saves, both empty, would count as equal.
    QVERIFY(!trip.saved.isEmpty());
    QCOMPARE(trip.save(trip.reread_document), trip.saved);
  }

  // The books differ from the writer's own form in their prefix or their encoding. The last words
  // show that the text was not cut short on the way.
  void otherBooksReadBackWhole_data() {
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QString>("last_words");
    const QByteArray xlink = richtext::kXLinkNamespace;
    const QByteArray body = "<section><p>First.</p><p><a xlink:href=\"#n\">note</a></p><p>The end.</p></section>";
    QTest::newRow("XLink bound to xlink")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FictionBook xmlns=\"" + QByteArray(richtext::kFb2Namespace) +
               "\" xmlns:xlink=\"" + xlink +
               "\">\n<description><coverpage><image xlink:href=\"#c.png\"/></coverpage></description>\n<body>" +
               body + "</body>" + binary("c.png", fb2_test::png(Qt::blue)) + "</FictionBook>"
        << QString("The end.");
    // The whole book is put together as a QString and encoded once, so that the declaration and
    // the bytes agree. The binary is Base64, hence plain ASCII, and fromLatin1 keeps it as it is.
    QStringEncoder windows1251("windows-1251");
    QTest::newRow("windows-1251")
        << QByteArray(windows1251(
               "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<FictionBook xmlns:l=\"" + QString(xlink) +
               "\"><description><title-info><book-title>Повесть</book-title>"
               "<coverpage><image l:href=\"#c.png\"/></coverpage></title-info></description>"
               "<body><section><p>Начало.</p><p>Конец.</p></section></body>" +
               QString::fromLatin1(binary("c.png", fb2_test::png(Qt::blue))) + "</FictionBook>"))
        << QString("Конец.");
  }

  void otherBooksReadBackWhole() {
    QFETCH(QByteArray, book);
    QFETCH(QString, last_words);
    const RoundTrip trip(book);
    QCOMPARE(trip.first.status, EDITOR_OK);
    // The saved root is the same whatever prefix or encoding the source had.
    QVERIFY(trip.saved.startsWith(fb2_test::kRootUtf8));
    QCOMPARE(fb2_test::xmllint_complaint(trip.saved), QString());
    QCOMPARE(trip.second->status, EDITOR_OK);
    QCOMPARE(fb2_test::block_summary(trip.reread_document), fb2_test::block_summary(trip.read_document));
    QVERIFY2(trip.reread_document.toPlainText().endsWith(last_words), qPrintable(trip.reread_document.toPlainText()));
    // The picture is named by the description alone, not by the body, so it survives just when
    // both the reader and the writer look there.
    QCOMPARE(trip.second->image_names(), QStringList{"c.png"});
    // The description is UTF-8 now, as the file says.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder reports an error just once the conversion has run, so this line has to come
    // before hasError().
    const QString metadata = utf8(trip.second->metadata());
    QVERIFY(!utf8.hasError());
    QVERIFY(metadata.startsWith("<description"));
    // A prefix that the first read copied into the description is declared there from then on, so
    // the second read has nothing to add.
    QCOMPARE(trip.second->metadata(), trip.first.metadata());
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, Fb2RoundTripTest)
#include "Fb2RoundTripTest.moc"
