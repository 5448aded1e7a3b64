/*
 * Chooses between updating the book a document came from and writing a new one, and supplies
 * pieces for either: escaped manifest lines, media types and endings, a first line of text and a
 * chapter's XHTML. The functions keep no state between calls. A chapter runs from document blocks
 * through a list of HtmlNodes, whose picture sources are rewritten before the list is serialised.
 */
#include "EpubWrite.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

#include "BookHtml.h"
#include "BookPaths.h"
#include "EpubRead.h"
#include "plugins/richtext/RichText.h"

namespace richtext {
namespace {

// Counted in UTF-16 units, as QString sizes are.
constexpr qsizetype kLineLimit = 120;

struct PictureType {
  const char* ending;  // lower case, with the dot
  const char* media_type;
};

// The first ending of a media type is the one a new file gets.
constexpr PictureType kPictureTypes[] = {
    {".png", "image/png"}, {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"},
    {".gif", "image/gif"}, {".webp", "image/webp"}, {".svg", "image/svg+xml"},
};

}  // namespace

QByteArray qdoc_to_epub(const QTextDocument& doc) {
  // Without the property this is empty and a new book is written. An update that fails hands its
  // empty result on; it does not fall back to a new book.
  const QByteArray original = doc.property(kPropEpubOriginal).toByteArray();
  return original.isEmpty() ? write_new_book(doc) : update_book(doc, original);
}

QString xml_escaped(QString text) {
  // The ampersand goes first: replaced later, it would turn the "&lt;" just written into
  // "&amp;lt;".
  text.replace(u'&', QLatin1String("&amp;"));
  text.replace(u'<', QLatin1String("&lt;"));
  text.replace(u'>', QLatin1String("&gt;"));
  text.replace(u'"', QLatin1String("&quot;"));
  text.replace(u'\'', QLatin1String("&apos;"));
  return text;
}

QString media_type_of_name(const QString& entry) {
  const QString lower = entry.toLower();
  for (const PictureType& type : kPictureTypes) {
    if (lower.endsWith(QLatin1String(type.ending))) return QLatin1String(type.media_type);
  }
  return QStringLiteral("application/octet-stream");
}

QString extension_of_media_type(const QString& media_type) {
  for (const PictureType& type : kPictureTypes) {
    // Two rows match "image/jpeg", so their order decides and gives "jpg"; the + 1 skips the dot.
    if (media_type.compare(QLatin1String(type.media_type), Qt::CaseInsensitive) == 0)
      return QLatin1String(type.ending + 1);
  }
  return {};
}

QString first_text_line(const QTextBlock& first, const QTextBlock& last) {
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    QString text = block.text();
    text.remove(QChar::ObjectReplacementCharacter);
    for (const QString& line : text.split(QChar::LineSeparator)) {
      const QString trimmed = line.trimmed();
      if (trimmed.isEmpty()) continue;
      qsizetype length = std::min(trimmed.size(), kLineLimit);
      // A high surrogate at index 119 would lose its partner to the cut, so the line then ends at
      // 119 units.
      if (length < trimmed.size() && trimmed.at(length - 1).isHighSurrogate()) --length;
      return trimmed.left(length);
    }
    // Tested after the block's lines, so `last` itself is searched too.
    if (block == last) break;
  }
  return {};
}

QString manifest_item_line(const QString& id, const QString& href, const QString& media_type) {
  // One arg call fills the three places in a single pass, so a "%2" inside an id is not taken for
  // a place.
  return QStringLiteral("    <item id=\"%1\" href=\"%2\" media-type=\"%3\"/>\n")
      .arg(xml_escaped(id), xml_escaped(href), xml_escaped(media_type));
}

QString new_image_manifest_items(const QString& opf_path, const QVariantHash& images, const QVariantHash& mimes,
                                 const ListedNames& listed) {
  QStringList entries = images.keys();
  std::sort(entries.begin(), entries.end());
  QString lines;
  // Runs on from picture to picture so that no id repeats: if `listed` holds "img-inserted-1", two
  // new pictures get 2 and 3.
  int number = 0;
  for (const QString& entry : entries) {
    if (listed.entries.contains(entry)) continue;
    QString id;
    do {
      id = QStringLiteral("img-inserted-%1").arg(++number);
    } while (listed.ids.contains(id));
    QString media_type = mimes.value(entry).toString();
    if (media_type.isEmpty()) media_type = media_type_of_name(entry);
    lines += manifest_item_line(id, relative_reference(opf_path, entry), media_type);
  }
  return lines;
}

QString chapter_body(const QTextBlock& first, const QTextBlock& last, const QString& entry,
                     const std::function<QString(const QString& url)>& relink) {
  static const QString kEpubPrefix = QLatin1String(kImageScheme) + u':';
  std::vector<HtmlNode> body = span_body_nodes(first, last);
  to_book_form(body, [&](const QString& url) -> QString {
    if (url.startsWith(kEpubPrefix)) return relative_reference(entry, url.mid(kEpubPrefix.size()));
    // Calling an empty std::function throws, hence the test; the null string leaves the source as
    // it is.
    return relink ? relink(url) : QString();
  });
  return write_xhtml(body);
}

}  // namespace richtext
