// Reading a FictionBook 2 book: its body becomes one HTML document for a
// QTextDocument (sections' titles as headings, paragraphs, verse lines,
// quotes, emphasis, strong, strikethrough, links and inline pictures), its
// pictures the images that HTML names, and its description element the
// metadata block the writer puts back.
//
//   const richtext::Fb2Parsed book = richtext::fb2_to_html(bytes);
//   use(book.html, book.images, book.description);
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "plugins/richtext/RichText.h"

namespace richtext {

struct Fb2Parsed {
  // "<html><body>" ... "</body></html>"; pictures are <img src="fb2:<id>">.
  QString html;
  // The book's first "<description" ... "</description>" as it stands in
  // the file, re-encoded to UTF-8 when the file declares another encoding,
  // with the root's prefixed namespace declarations copied onto its start
  // tag (all but "l" for XLink, and none the tag declares itself) so that it
  // stays well-formed under another root. Empty when the book has none.
  QByteArray description;
  // The pictures an "image" of the body or of the description names and a
  // "binary" holds (the last binary of an id), in order of first mention.
  std::vector<Fb2Image> images;
};

// Never fails: reading stops at the first XML error, and the HTML holds
// what was read before it.
Fb2Parsed fb2_to_html(const QByteArray& fb2);

}  // namespace richtext
