/*
 * Builds and reads the small pieces of FictionBook XML that reading and writing share. Link
 * targets pass through raw_href_of, which href_of trims to a bare id and collect_image_ids gathers
 * while it advances the caller's reader.
 */
#include "Fb2Format.h"

#include <QXmlStreamReader>

namespace richtext {

QByteArray fb2_description(const QByteArray& title, const QByteArray& author, const QByteArray& language) {
  return "<description><title-info><genre>prose</genre><author><nickname>" + author +
         "</nickname></author><book-title>" + title + "</book-title><lang>" + language +
         "</lang></title-info></description>";
}

QByteArray fb2_minimal_description() { return fb2_description("Untitled", "Unknown", "und"); }

QString raw_href_of(const QXmlStreamAttributes& attributes) {
  QStringView href = attributes.value(QLatin1String(kXLinkNamespace), QLatin1String("href"));
  // Matched by the name as written, whichever namespace "l" is bound to; an empty value above
  // counts as missing.
  if (href.isEmpty()) href = attributes.value(QLatin1String("l:href"));
  if (href.isEmpty()) href = attributes.value(QString(), QLatin1String("href"));
  return href.toString();
}

QString href_of(const QXmlStreamAttributes& attributes) {
  QString href = raw_href_of(attributes);
  if (href.startsWith(u'#')) href.remove(0, 1);
  return href;
}

void collect_image_ids(QXmlStreamReader& xml, std::vector<QString>& ids) {
  // Depth 1 is the element already open. With one picture in a coverpage it runs 2, 3, 2, 1, 0, so
  // the reader stops on the element's own end tag and the caller's loop never meets that tag.
  for (int depth = 1; depth > 0 && !xml.atEnd();) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        ++depth;
        if (xml.name() == u"image") {
          if (QString id = href_of(xml.attributes()); !id.isEmpty()) ids.push_back(std::move(id));
        }
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        break;
      default:
        break;
    }
  }
}

// One pass over the source, so the "&" of an entity just added is not escaped again: a&lt; becomes
// a&amp;lt;.
QString escape_attribute(QStringView text) {
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'&': escaped += u"&amp;"; break;
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      case u'"': escaped += u"&quot;"; break;
      case u'\'': escaped += u"&#39;"; break;
      default: escaped += c; break;
    }
  }
  return escaped;
}

}  // namespace richtext
