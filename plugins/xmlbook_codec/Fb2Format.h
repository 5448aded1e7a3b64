// What the FB2 reader and writer agree on: the namespaces of a FictionBook
// file, the URL scheme of its pictures in a document, the description a book
// gets when it has none, how an element names its link target, and the
// image references inside one element (a cover inside the description).
//
//   const QString id = richtext::href_of(xml.attributes());   // "#cover.jpg" -> "cover.jpg"
//   richtext::collect_image_ids(xml, ids);                      // consumes the element
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

class QXmlStreamAttributes;
class QXmlStreamReader;

namespace richtext {

inline constexpr char kFb2Namespace[] = "http://www.gribuser.ru/xml/fictionbook/2.0";
inline constexpr char kXLinkNamespace[] = "http://www.w3.org/1999/xlink";

// The format tag of an FB2 document and the URL scheme of its pictures:
// "fb2:" followed by the picture's id.
inline constexpr char kFb2ImageScheme[] = "fb2";
inline constexpr char kFb2ImagePrefix[] = "fb2:";

// The smallest description FB2 allows: the genre "prose", the author's
// nickname, the title and the language code, each given as XML text.
QByteArray fb2_description(const QByteArray& title, const QByteArray& author, const QByteArray& language);

// The description of a book that has none: fb2_description of "Untitled",
// "Unknown" and "und".
QByteArray fb2_minimal_description();

// The link target of an element: its XLink "href", else its attribute
// written "l:href", else its "href" without namespace; empty when none.
QString raw_href_of(const QXmlStreamAttributes& attributes);

// raw_href_of without one leading "#": the id of the picture an "image"
// element shows.
QString href_of(const QXmlStreamAttributes& attributes);

// With `xml` at the start of an element, reads up to its end (or the first
// XML error) and appends the non-empty href_of of every "image" inside it,
// in document order.
void collect_image_ids(QXmlStreamReader& xml, std::vector<QString>& ids);

// `text` for an attribute value in double or single quotes: "&", "<", ">",
// the quotation mark and the apostrophe as entities.
QString escape_attribute(QStringView text);

}  // namespace richtext
