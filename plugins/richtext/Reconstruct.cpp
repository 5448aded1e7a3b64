#include "plugins/richtext/Reconstruct.h"

#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include <cstdint>
#include <cstring>
#include <limits>

#include "plugins/richtext/RichText.h"

namespace richtext {
namespace {

constexpr auto kMaxLength = static_cast<std::size_t>(std::numeric_limits<qsizetype>::max());

// A copy of `size` bytes; empty for a null pointer, no bytes, or a length no
// buffer can have.
QByteArray copy_bytes(const void* data, std::size_t size) {
  if (!data || size == 0 || size > kMaxLength) return {};
  return QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString text_of(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// The HTML of the record: `html_len` bytes, or up to the NUL when the length
// is SIZE_MAX (or any other length no buffer can have).
QString html_of(const EditorRichDocument& doc) {
  if (!doc.html) return {};
  const std::size_t length = doc.html_len > kMaxLength ? std::strlen(doc.html) : doc.html_len;
  return QString::fromUtf8(doc.html, static_cast<qsizetype>(length));
}

}  // namespace

QVariant SelfContainedDocument::loadResource(int type, const QUrl& name) {
  if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0) return {};
  // data:[<media type>][;base64],<payload>
  const QByteArray path = name.path(QUrl::FullyEncoded).toLatin1();
  const qsizetype comma = path.indexOf(',');
  if (comma < 0) return {};
  const QByteArray header = path.left(comma);
  QByteArray payload = QByteArray::fromPercentEncoding(path.mid(comma + 1));
  if (header.toLower().endsWith(";base64")) payload = QByteArray::fromBase64(payload);
  if (type != QTextDocument::ImageResource) return payload;
  const QImage image = QImage::fromData(payload);
  if (image.isNull()) return {};
  return image;
}

void reconstruct_document(const EditorRichDocument& doc, QTextDocument& out) {
  out.clear();

  out.setHtml(html_of(doc));
  // After the HTML: setHtml sets the title too, to the HTML's own or none.
  const QString title = text_of(doc.title);
  if (!title.isEmpty()) out.setMetaInformation(QTextDocument::DocumentTitle, title);

  const QString scheme = text_of(doc.image_scheme);
  const bool epub = scheme == QLatin1String("epub");
  const bool fb2 = scheme == QLatin1String("fb2");
  QVariantHash picture_bytes;
  QVariantHash picture_mimes;
  if (doc.images) {
    for (std::size_t i = 0; i < doc.image_count; ++i) {
      const EditorRichImage& image = doc.images[i];
      const QByteArray bytes = copy_bytes(image.data, image.size);
      const QString name = text_of(image.name);
      const QImage decoded = QImage::fromData(bytes);
      if (!decoded.isNull() && !scheme.isEmpty())
        out.addResource(QTextDocument::ImageResource, QUrl(scheme + u':' + name), decoded);
      // The writer puts a picture back as it came, decodable or not.
      if (epub || fb2) {
        picture_bytes.insert(name, bytes);
        picture_mimes.insert(name, text_of(image.mime));
      }
    }
  }
  // An FB2 document always carries its picture maps, even empty; an EPUB
  // one only the pictures added since it was read.
  if (fb2) {
    out.setProperty(kPropFb2BinData, picture_bytes);
    out.setProperty(kPropFb2BinMime, picture_mimes);
  } else if (epub && !picture_bytes.isEmpty()) {
    out.setProperty(kPropEpubNewImages, picture_bytes);
    out.setProperty(kPropEpubNewMime, picture_mimes);
  }

  if (const QByteArray metadata = copy_bytes(doc.metadata, doc.metadata_len); !metadata.isEmpty())
    out.setProperty(kPropMetadata, metadata);
  if (const QByteArray source = copy_bytes(doc.source_bytes, doc.source_bytes_len); !source.isEmpty())
    out.setProperty(kPropEpubOriginal, source);
  if (doc.opf_path && *doc.opf_path) out.setProperty(kPropEpubOpfPath, QByteArray(doc.opf_path));

  if (doc.chapters) {
    for (std::size_t i = 0; i < doc.chapter_count; ++i) {
      const EditorRichChapterW& chapter = doc.chapters[i];
      if (chapter.block_number > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) continue;
      const QTextBlock block = out.findBlockByNumber(static_cast<int>(chapter.block_number));
      if (!block.isValid()) continue;
      QTextBlockFormat format = block.blockFormat();
      format.setProperty(kBlockChapterId, text_of(chapter.chapter_id));
      QTextCursor(block).setBlockFormat(format);
    }
  }

  out.setModified(false);
}

}  // namespace richtext
