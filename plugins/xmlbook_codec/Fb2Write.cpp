#include "Fb2Write.h"

#include <QBuffer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <QVariant>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

#include "Fb2Format.h"
#include "plugins/richtext/ParagraphStyle.h"
#include "plugins/richtext/RichText.h"

namespace richtext {
namespace {

// The content type of a book picture that came without one.
constexpr char kDefaultPictureMime[] = "image/jpeg";
constexpr char kGeneratedIdPrefix[] = "img";
constexpr char kBullet[] = "\xE2\x80\xA2 ";  // U+2022 and a space

QByteArray root_start_tag() {
  return QByteArray("<FictionBook xmlns=\"") + kFb2Namespace + "\" xmlns:l=\"" + kXLinkNamespace + "\">";
}

// The image ids the description shows, in order; nothing when it is not one
// well-formed "description" element inside the writer's root.
std::optional<std::vector<QString>> description_image_ids(const QByteArray& description) {
  QXmlStreamReader xml(root_start_tag() + description + "</FictionBook>");
  while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
  }
  std::vector<QString> ids;
  int elements = 0;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        if (++elements > 1 || xml.name() != u"description") return std::nullopt;
        collect_image_ids(xml, ids);
        break;
      case QXmlStreamReader::Characters:
        if (!xml.isWhitespace()) return std::nullopt;
        break;
      default:
        break;
    }
  }
  if (xml.hasError() || elements != 1) return std::nullopt;
  return ids;
}

// The description of a document whose metadata is none of FB2's (a book
// read from EPUB carries its package's metadata element): its title, else
// the metadata's Dublin Core title, its creator and language, each as
// fb2_minimal_description has it when missing.
QByteArray description_for(const QTextDocument& doc, const QByteArray& metadata) {
  QString title = doc.metaInformation(QTextDocument::DocumentTitle).trimmed();
  QString author;
  QString language;
  QXmlStreamReader xml(metadata);
  // The metadata may use prefixes its package declares.
  xml.setNamespaceProcessing(false);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QStringView qualified = xml.qualifiedName();
    const QStringView name = qualified.mid(qualified.lastIndexOf(u':') + 1);
    QString* field = name == u"title"      ? &title
                     : name == u"creator"  ? &author
                     : name == u"language" ? &language
                                           : nullptr;
    if (!field) continue;
    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    if (field->isEmpty()) *field = text;
  }
  const auto or_else = [](const QString& text, const char* fallback) {
    return text.isEmpty() ? QByteArray(fallback) : xml_escape(text);
  };
  return fb2_description(or_else(title, "Untitled"), or_else(author, "Unknown"), or_else(language, "und"));
}

// A picture's image, from a resource held as an image or as file bytes.
QImage image_of(const QVariant& resource) {
  if (resource.typeId() == QMetaType::QImage) return qvariant_cast<QImage>(resource);
  if (resource.typeId() == QMetaType::QByteArray) return QImage::fromData(resource.toByteArray());
  return {};
}

struct BinaryOut {
  QByteArray id;
  QByteArray base64;
  QByteArray mime;
};

class Fb2Writer {
 public:
  explicit Fb2Writer(const QTextDocument& doc)
      : doc_(doc),
        bin_data_(doc.property(kPropFb2BinData).toHash()),
        bin_mime_(doc.property(kPropFb2BinMime).toHash()) {}

  std::optional<QByteArray> run();

 private:
  void write_block(const QTextBlock& block);
  void write_text(const QTextFragment& fragment, const QTextCharFormat& format);
  void write_picture(const QTextImageFormat& format);
  void add_binary(const QByteArray& id, const QByteArray& bytes, const QByteArray& mime);
  void add_book_binary(const QString& id);
  QString next_generated_id();

  const QTextDocument& doc_;
  const QVariantHash bin_data_;
  const QVariantHash bin_mime_;
  std::vector<QString> description_ids_;
  QByteArray out_;
  QByteArray paragraph_;
  std::vector<BinaryOut> binaries_;
  QSet<QByteArray> written_ids_;
  int generated_ = 0;
  // Ids a generated one must not take, gathered when the first is needed.
  std::optional<QSet<QString>> taken_ids_;
  int open_sections_ = 0;
};

std::optional<QByteArray> Fb2Writer::run() {
  // A description, even one the user broke in editing, is written as it
  // stands or not at all; other metadata gives way to one of our own.
  QByteArray description = doc_.property(kPropMetadata).toByteArray();
  if (!description.contains("<description")) description = description_for(doc_, description);
  std::optional<std::vector<QString>> ids = description_image_ids(description);
  if (!ids) return std::nullopt;
  description_ids_ = std::move(*ids);

  out_ = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + root_start_tag() + '\n';
  out_ += description;
  out_ += "\n<body>\n";
  for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) write_block(block);
  if (open_sections_ == 0) {
    out_ += "<section>\n<empty-line/>\n";
    open_sections_ = 1;
  }
  for (; open_sections_ > 0; --open_sections_) out_ += "</section>\n";
  out_ += "</body>\n";

  // A cover the description shows has no place in the body.
  for (const QString& id : description_ids_) add_book_binary(id);
  for (const BinaryOut& binary : binaries_)
    out_ += "<binary id=\"" + xml_escape(QString::fromUtf8(binary.id)) + "\" content-type=\"" +
            xml_escape(QString::fromUtf8(binary.mime)) + "\">" + binary.base64 + "</binary>\n";
  out_ += "</FictionBook>\n";
  return std::move(out_);
}

// The anchor a block starts with, as an id attribute (with its leading
// space); empty when it starts with none. Links reach a note by it.
QByteArray id_attribute(const QTextBlock& block) {
  const QTextBlock::iterator first = block.begin();
  if (first.atEnd() || !first.fragment().isValid()) return {};
  const QStringList names = first.fragment().charFormat().anchorNames();
  if (names.isEmpty() || names.front().isEmpty()) return {};
  return " id=\"" + xml_escape(names.front()) + '"';
}

void Fb2Writer::write_block(const QTextBlock& block) {
  paragraph_.clear();
  const QByteArray id = id_attribute(block);
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid()) continue;
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat()) {
      // Neighbouring pictures of one format share a fragment, one object
      // character each.
      const QTextImageFormat image = format.toImageFormat();
      for (int i = 0; i < fragment.length(); ++i) write_picture(image);
    } else {
      write_text(fragment, format);
    }
  }

  const QTextList* list = block.textList();
  if (list) {
    if (list->format().style() == QTextListFormat::ListDecimal) {
      paragraph_.prepend(QByteArray::number(list->itemNumber(block) + 1) + ". ");
    } else {
      paragraph_.prepend(kBullet);
    }
  }

  if (const int level = block.blockFormat().headingLevel(); level >= 1) {
    const int depth = std::min(level, 3);
    if (open_sections_ >= depth) {
      for (int i = open_sections_ - depth + 1; i > 0; --i) out_ += "</section>\n";
      open_sections_ = depth - 1;
    }
    // A note's id names its section, the innermost one the title opens.
    for (; open_sections_ < depth; ++open_sections_)
      out_ += open_sections_ + 1 == depth ? "<section" + id + ">\n" : QByteArray("<section>\n");
    out_ += "<title><p>" + paragraph_ + "</p></title>\n";
    return;
  }

  if (open_sections_ == 0) {
    out_ += "<section>\n";
    open_sections_ = 1;
  }
  if (paragraph_.trimmed().isEmpty()) {
    out_ += "<empty-line/>\n";
  } else if (!list && paragraph_style_of(block) == ParagraphKind::Quote) {
    out_ += "<cite><p" + id + ">" + paragraph_ + "</p></cite>\n";
  } else {
    out_ += "<p" + id + ">" + paragraph_ + "</p>\n";
  }
}

void Fb2Writer::write_text(const QTextFragment& fragment, const QTextCharFormat& format) {
  QByteArray text = xml_escape(fragment.text());
  if (format.fontStrikeOut()) text = "<strikethrough>" + text + "</strikethrough>";
  if (format.fontItalic()) text = "<emphasis>" + text + "</emphasis>";
  if (format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() > QFont::Normal)
    text = "<strong>" + text + "</strong>";
  if (format.isAnchor() && !format.anchorHref().isEmpty())
    text = "<a l:href=\"" + xml_escape(format.anchorHref()) + "\">" + text + "</a>";
  paragraph_ += text;
}

void Fb2Writer::write_picture(const QTextImageFormat& format) {
  const QString name = format.name();
  const QLatin1String prefix(kFb2ImagePrefix);
  const bool keyed = name.startsWith(prefix) && name.size() > prefix.size();
  const QString id = keyed ? name.mid(prefix.size()) : next_generated_id();
  const QByteArray id_bytes = id.toUtf8();
  const QByteArray element = "<image l:href=\"#" + xml_escape(id) + "\"/>";
  const bool already = written_ids_.contains(id_bytes);

  if (keyed && bin_data_.contains(id)) {
    if (!already) add_book_binary(id);
    paragraph_ += element;
    return;
  }
  const QImage image = image_of(doc_.resource(QTextDocument::ImageResource, QUrl(name)));
  if (image.isNull()) return;
  if (!already) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return;
    add_binary(id_bytes, png, "image/png");
  }
  paragraph_ += element;
}

void Fb2Writer::add_binary(const QByteArray& id, const QByteArray& bytes, const QByteArray& mime) {
  binaries_.push_back({id, bytes.toBase64(), mime});
  written_ids_.insert(id);
}

// The picture `id` of fb2.binData, unless it is written already or absent.
void Fb2Writer::add_book_binary(const QString& id) {
  const QByteArray id_bytes = id.toUtf8();
  const auto data = bin_data_.constFind(id);
  if (data == bin_data_.cend() || written_ids_.contains(id_bytes)) return;
  QByteArray mime = bin_mime_.value(id).toString().toUtf8();
  if (mime.isEmpty()) mime = kDefaultPictureMime;
  add_binary(id_bytes, data->toByteArray(), mime);
}

QString Fb2Writer::next_generated_id() {
  if (!taken_ids_) {
    QSet<QString> taken(description_ids_.cbegin(), description_ids_.cend());
    for (auto it = bin_data_.cbegin(); it != bin_data_.cend(); ++it) taken.insert(it.key());
    const QLatin1String prefix(kFb2ImagePrefix);
    for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (!format.isImageFormat()) continue;
        const QString name = format.toImageFormat().name();
        if (name.startsWith(prefix)) taken.insert(name.mid(prefix.size()));
      }
    }
    taken_ids_ = std::move(taken);
  }
  QString id;
  do {
    id = QLatin1String(kGeneratedIdPrefix) + QString::number(++generated_);
  } while (taken_ids_->contains(id));
  return id;
}

}  // namespace

std::optional<QByteArray> qdoc_to_fb2(const QTextDocument& doc) { return Fb2Writer(doc).run(); }

QByteArray xml_escape(QStringView text) {
  QByteArray escaped;
  escaped.reserve(text.size());
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size;) {
    const char16_t unit = text[i].unicode();
    if (unit < 0x80) {
      ++i;
      switch (unit) {
        case u'&': escaped += "&amp;"; break;
        case u'<': escaped += "&lt;"; break;
        case u'>': escaped += "&gt;"; break;
        case u'"': escaped += "&quot;"; break;
        default:
          // XML allows no other control character, not even as an entity.
          if (unit >= 0x20 || unit == u'\t' || unit == u'\n' || unit == u'\r') escaped += char(unit);
          break;
      }
      continue;
    }
    if (unit == 0xFFFE || unit == 0xFFFF) {
      ++i;
      continue;
    }
    // A run of other characters in one conversion (an unpaired surrogate
    // comes out as "?").
    const qsizetype start = i;
    while (i < size && text[i].unicode() >= 0x80 && text[i].unicode() < 0xFFFE) ++i;
    escaped += text.sliced(start, i - start).toUtf8();
  }
  return escaped;
}

}  // namespace richtext
