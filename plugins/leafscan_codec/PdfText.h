// PDF text both ways: the text layer of a PDF's pages, and a text document
// printed into a PDF. Qt's PDF module parses, Qt's PDF writer writes; both
// need a QGuiApplication, and either may run on any thread with its own
// objects.
//
//   const QString text = richtext::pdf_extract(bytes);   // "" for a scan
//   richtext::stand_in_missing_pictures(document);
//   QByteArray pdf;
//   if (richtext::qdoc_to_pdf(document, pdf)) save(pdf);
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace richtext {

// The text of every page that has some, in page order, one empty line
// ("\n\n") between pages; a page of only white space counts as having text.
// Empty when the bytes are not a PDF Qt can open (damaged, encrypted,
// unsupported) or no page has text. Reads `pdf` in place.
QString pdf_extract(const QByteArray& pdf);

// Gives every picture `doc` shows but does not hold (as an image or as bytes
// that decode) a blank stand-in resource of one transparent pixel, sized by
// the picture's own width and height where it states them. Painting a
// picture it cannot find, Qt reads the file the picture's name gives from
// disk, whatever the document's loadResource answers; after this call
// painting `doc` reads nothing but what it holds.
void stand_in_missing_pictures(QTextDocument& doc);

// Replaces `out` with `doc` printed as a PDF: A4, the writer's default
// resolution and margins, the document's title as the PDF's title when it
// has one, Qt's own pagination (with page numbers). True when `out` then
// starts with "%PDF".
bool qdoc_to_pdf(const QTextDocument& doc, QByteArray& out);

}  // namespace richtext
