#include "RtfWrite.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <QVariant>

#include <cstdint>
#include <limits>

#include "RtfRead.h"
#include "plugins/richtext/ParagraphStyle.h"

namespace richtext {
namespace {

// Picture sizes are given in twips as well, at 15 twips per pixel.
constexpr int kTwipsPerPixel = 15;
// The font size (half points) of heading levels 1, 2 and 3.
constexpr const char* kHeadingFontSizes[] = {"\\fs36 ", "\\fs32 ", "\\fs28 "};
constexpr int kNormalWeight = 400;
constexpr QChar kObjectReplacement(0xFFFC);

QImage image_of(const QVariant& resource) {
  if (resource.userType() == QMetaType::QByteArray) return QImage::fromData(resource.toByteArray());
  return resource.value<QImage>();
}

// The control word of a picture of `mime`, or null for a kind RTF does
// not name.
const char* blip_of(const QString& mime) {
  for (const RtfPictureKind& kind : kRtfPictureKinds) {
    if (mime == QLatin1StringView(kind.mime)) return kind.written;
  }
  return nullptr;
}

// One \pict group per picture: its bytes as they came when the file named
// their kind, whether or not Qt can show them, else a PNG of the decoded
// resource. Nothing when there is neither. The sizes go with a picture Qt
// decodes.
void write_picture(const QTextDocument& doc, const QString& name, const RtfPictures& pictures, QByteArray& rtf) {
  const QImage image = image_of(doc.resource(QTextDocument::ImageResource, QUrl(name)));
  QByteArray bytes;
  const char* blip = nullptr;
  if (const auto original = pictures.constFind(name); original != pictures.cend() && !original->bytes.isEmpty()) {
    blip = blip_of(original->mime);
    if (blip) bytes = original->bytes;
  }
  if (!blip) {
    if (image.isNull()) return;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return;
    blip = "\\pngblip";
  }
  rtf += "{\\pict";
  rtf += blip;
  if (!image.isNull()) {
    const int width = image.width();
    const int height = image.height();
    rtf += "\\picw" + QByteArray::number(width) + "\\pich" + QByteArray::number(height);
    rtf += "\\picwgoal" + QByteArray::number(kTwipsPerPixel * width);
    rtf += "\\pichgoal" + QByteArray::number(kTwipsPerPixel * height);
  }
  rtf += ' ';
  rtf += bytes.toHex();
  rtf += '}';
}

void write_run(const QTextCharFormat& format, const QString& text, int heading_level, QByteArray& rtf) {
  const int weight = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : kNormalWeight;
  const bool bold = weight > kNormalWeight || heading_level >= 1;
  const bool italic = format.fontItalic();
  const bool underline = format.fontUnderline();
  const bool strike = format.fontStrikeOut();
  const bool link = format.isAnchor() && !format.anchorHref().isEmpty();
  if (link) rtf += "{\\field{\\*\\fldinst HYPERLINK \"" + escape_and_encode(format.anchorHref()) + "\"}{\\fldrslt ";
  if (bold) rtf += "\\b ";
  if (italic) rtf += "\\i ";
  if (underline) rtf += "\\ul ";
  if (strike) rtf += "\\strike ";
  rtf += escape_and_encode(text);
  if (strike) rtf += "\\strike0 ";
  if (underline) rtf += "\\ulnone ";
  if (italic) rtf += "\\i0 ";
  if (bold) rtf += "\\b0 ";
  if (link) rtf += "}}";
}

void write_block(const QTextDocument& doc, const QTextBlock& block, const RtfPictures& pictures, QByteArray& rtf) {
  const QTextBlockFormat format = block.blockFormat();
  rtf += "\\pard";
  // Only the horizontal part counts; no alignment at all is left.
  switch (format.intProperty(QTextFormat::BlockAlignment) & 0xF) {
    case Qt::AlignRight: rtf += "\\qr"; break;
    case Qt::AlignHCenter: rtf += "\\qc"; break;
    case Qt::AlignJustify: rtf += "\\qj"; break;
    default: rtf += "\\ql"; break;
  }
  const int level = format.headingLevel();
  const bool heading = level >= 1 && level <= 6;
  if (heading) rtf += "\\outlinelevel" + QByteArray::number(level - 1);
  rtf += "\\plain ";
  if (const QTextList* list = block.textList()) {
    rtf += "\\fi-360\\li720 ";
    if (list->format().style() == QTextListFormat::ListDecimal)
      rtf += QByteArray::number(list->itemNumber(block) + 1) + ".\\tab ";
    else
      rtf += "\\u8226?\\tab ";
  } else if (paragraph_style_of(block) == ParagraphKind::Quote) {
    rtf += "\\li720 ";
  }
  if (level >= 1 && level <= 3) rtf += kHeadingFontSizes[level - 1];

  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid()) continue;
    const QTextCharFormat char_format = fragment.charFormat();
    if (char_format.objectType() == QTextFormat::ImageObject) {
      // Equal pictures side by side share one fragment: one group each.
      const QString name = char_format.toImageFormat().name();
      for (const QChar c : fragment.text()) {
        if (c == kObjectReplacement) write_picture(doc, name, pictures, rtf);
      }
      continue;
    }
    write_run(char_format, fragment.text(), level, rtf);
  }
  rtf += "\\par\n";
}

}  // namespace

RtfPictures record_pictures(const EditorRichDocument& doc) {
  RtfPictures pictures;
  const QString scheme = doc.image_scheme ? QString::fromUtf8(doc.image_scheme) : QString();
  if (scheme.isEmpty() || !doc.images) return pictures;
  for (std::size_t i = 0; i < doc.image_count; ++i) {
    const EditorRichImage& image = doc.images[i];
    if (!image.data || image.size > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) continue;
    pictures.insert(scheme + u':' + QString::fromUtf8(image.name ? image.name : ""),
                    {QByteArray(reinterpret_cast<const char*>(image.data), static_cast<qsizetype>(image.size)),
                     QString::fromUtf8(image.mime ? image.mime : "")});
  }
  return pictures;
}

QByteArray qdoc_to_rtf(const QTextDocument& doc, const RtfPictures& pictures) {
  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Arial;}}\n";
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) write_block(doc, block, pictures, rtf);
  rtf += "}\n";
  return rtf;
}

QByteArray escape_and_encode(const QString& text) {
  QByteArray rtf;
  rtf.reserve(text.size());
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    if (unit == u'\t') {
      rtf += "\\tab ";
    } else if (unit == u'\\' || unit == u'{' || unit == u'}') {
      rtf += '\\';
      rtf += static_cast<char>(unit);
    } else if (unit < 0x20) {
      // A reader drops a line break byte and takes no other control byte
      // for text: as an escape it reads back as the character it was.
      rtf += "\\'";
      rtf += QByteArray::number(unit, 16).rightJustified(2, '0');
    } else if (unit < 0x80) {
      rtf += static_cast<char>(unit);
    } else {
      rtf += "\\u" + QByteArray::number(static_cast<std::int16_t>(unit)) + '?';
    }
  }
  return rtf;
}

}  // namespace richtext
