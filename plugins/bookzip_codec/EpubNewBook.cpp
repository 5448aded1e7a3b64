// A new EPUB 3 book from a document that did not come from one: a chapter
// file per chapter marker (or one for all), a navigation document, the
// pictures, the container file and the package document.
#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QUuid>

#include <vector>

#include "BookPaths.h"
#include "EpubWrite.h"
#include "Zip.h"
#include "plugins/richtext/RichText.h"

namespace richtext {
namespace {

const QString kOpfPath = QStringLiteral("OEBPS/content.opf");
const QString kNavPath = QStringLiteral("OEBPS/nav.xhtml");

// %1 the escaped title, %2 the body.
const QString kChapterTemplate = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
    "<head><meta charset=\"utf-8\"/><title>%1</title></head>\n"
    "<body>%2</body>\n"
    "</html>\n");

// The chapter template with the namespace of epub:type.
const QString kNavTemplate = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
    "<head><meta charset=\"utf-8\"/><title>%1</title></head>\n"
    "<body>%2</body>\n"
    "</html>\n");

// %1 the escaped title, %2 the book's UUID, %3 the time of the save, %4 the
// manifest lines, %5 the spine lines.
const QString kPackageTemplate = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"bookid\">\n"
    "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
    "    <dc:title>%1</dc:title>\n"
    "    <dc:language>en</dc:language>\n"
    "    <dc:identifier id=\"bookid\">urn:uuid:%2</dc:identifier>\n"
    "    <meta property=\"dcterms:modified\">%3</meta>\n"
    "  </metadata>\n"
    "  <manifest>\n"
    "%4  </manifest>\n"
    "  <spine>\n"
    "%5  </spine>\n"
    "</package>\n");

const QByteArray kContainer = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles>\n"
    "</container>\n");

// The pictures of other formats' schemes that the chapters show, each
// taken into the book as OEBPS/images/image-<n>.<ending> at its first use.
class SchemePictures {
 public:
  explicit SchemePictures(const QTextDocument& doc)
      : doc_(doc), bytes_(doc.property(kPropFb2BinData).toHash()), mimes_(doc.property(kPropFb2BinMime).toHash()) {}

  // The entry of the picture at `url`; empty when `url` is of no such
  // scheme or the document has neither the picture's bytes in a known
  // type nor its image.
  QString entry_for(const QString& url) {
    if (const auto known = entries_.constFind(url); known != entries_.cend()) return *known;
    QString& entry = entries_[url];
    const qsizetype colon = url.indexOf(u':');
    const QString scheme = url.left(colon);
    if (colon < 0 || (scheme != u"fb2" && scheme != u"rtf" && scheme != u"img")) return entry;

    Picture picture;
    const QString name = url.mid(colon + 1);
    picture.media_type = mimes_.value(name).toString();
    QString ending = extension_of_media_type(picture.media_type);
    if (bytes_.contains(name) && !ending.isEmpty()) {
      picture.bytes = bytes_.value(name).toByteArray();
    } else {
      const QImage image = qvariant_cast<QImage>(doc_.resource(QTextDocument::ImageResource, QUrl(url)));
      if (image.isNull()) return entry;
      QBuffer buffer(&picture.bytes);
      buffer.open(QIODevice::WriteOnly);
      if (!image.save(&buffer, "PNG")) return entry;
      picture.media_type = QStringLiteral("image/png");
      ending = QStringLiteral("png");
    }
    picture.number = int(pictures_.size()) + 1;
    picture.entry = QStringLiteral("OEBPS/images/image-%1.%2").arg(picture.number).arg(ending);
    entry = picture.entry;
    pictures_.push_back(std::move(picture));
    return entry;
  }

  struct Picture {
    int number = 0;
    QString entry;
    QByteArray bytes;
    QString media_type;
  };
  const std::vector<Picture>& pictures() const { return pictures_; }

 private:
  const QTextDocument& doc_;
  const QVariantHash bytes_;
  const QVariantHash mimes_;
  QHash<QString, QString> entries_;  // URL -> entry, empty when not taken
  std::vector<Picture> pictures_;
};

struct Chapter {
  QString entry;
  QString body;
  QString label;  // its first line of text, escaped; or "Chapter <n>"
};

QString book_title(const QTextDocument& doc) {
  QString title = doc.metaInformation(QTextDocument::DocumentTitle);
  if (title.isEmpty()) title = first_text_line(doc.firstBlock(), doc.lastBlock());
  if (title.isEmpty()) title = QStringLiteral("Untitled");
  return xml_escaped(title);
}

}  // namespace

QByteArray write_new_book(const QTextDocument& doc) {
  // The chapters start at the marked blocks (their ids are another book's)
  // and text before the first marker belongs to the first chapter.
  std::vector<int> starts;
  for (QTextBlock block = doc.firstBlock(); block.isValid(); block = block.next()) {
    if (block.blockFormat().property(kBlockChapterId).isValid()) starts.push_back(block.blockNumber());
  }
  if (starts.empty()) starts.push_back(0);
  starts.front() = 0;

  SchemePictures scheme_pictures(doc);
  std::vector<Chapter> chapters;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const QTextBlock first = doc.findBlockByNumber(starts[i]);
    const QTextBlock last = i + 1 < starts.size() ? doc.findBlockByNumber(starts[i + 1] - 1) : doc.lastBlock();
    if (!first.isValid() || !last.isValid()) continue;
    const int number = int(chapters.size()) + 1;
    const QString entry = QStringLiteral("OEBPS/chapter%1.xhtml").arg(number);
    QString label = xml_escaped(first_text_line(first, last));
    if (label.isEmpty()) label = QStringLiteral("Chapter %1").arg(number);
    QString body = chapter_body(first, last, entry, [&](const QString& url) -> QString {
      const QString picture = scheme_pictures.entry_for(url);
      return picture.isEmpty() ? QString() : relative_reference(entry, picture);
    });
    chapters.push_back({entry, std::move(body), std::move(label)});
  }
  if (chapters.empty()) return {};

  const QString title = book_title(doc);
  const QString uuid = QUuid::createUuidV5(QUuid(), doc.toPlainText().toUtf8()).toString(QUuid::WithoutBraces);
  const QString modified = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));

  std::vector<ZipEntry> entries{{QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), {}}};
  QString manifest;
  QString spine;
  QString toc;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const Chapter& chapter = chapters[i];
    const QString id = QStringLiteral("chap%1").arg(i + 1);
    const QString href = relative_reference(kOpfPath, chapter.entry);
    entries.push_back({chapter.entry, kChapterTemplate.arg(title, chapter.body).toUtf8(), {}});
    manifest += manifest_item_line(id, href, QStringLiteral("application/xhtml+xml"));
    spine += QStringLiteral("    <itemref idref=\"%1\"/>\n").arg(id);
    toc += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n")
               .arg(relative_reference(kNavPath, chapter.entry), chapter.label);
  }
  entries.push_back(
      {kNavPath,
       kNavTemplate.arg(title, QStringLiteral("<nav epub:type=\"toc\"><ol>\n%1</ol></nav>").arg(toc)).toUtf8(),
       {}});
  manifest += QStringLiteral(
      "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n");

  const QVariantHash added = doc.property(kPropEpubNewImages).toHash();
  manifest += new_image_manifest_items(kOpfPath, added, doc.property(kPropEpubNewMime).toHash(), {});
  QStringList added_entries = added.keys();
  std::sort(added_entries.begin(), added_entries.end());
  for (const QString& entry : added_entries) entries.push_back({entry, added.value(entry).toByteArray(), {}});
  for (const SchemePictures::Picture& picture : scheme_pictures.pictures()) {
    manifest += manifest_item_line(QStringLiteral("img-%1").arg(picture.number),
                                   relative_reference(kOpfPath, picture.entry), picture.media_type);
    entries.push_back({picture.entry, picture.bytes, {}});
  }

  entries.push_back({QStringLiteral("META-INF/container.xml"), kContainer, {}});
  entries.push_back({kOpfPath, kPackageTemplate.arg(title, uuid, modified, manifest, spine).toUtf8(), {}});
  return zip_write(entries);
}

}  // namespace richtext
