// Writing an EPUB book from the writer's document (a QTextDocument rebuilt
// by richtext::reconstruct_document). A document read from a book updates
// that book: its archive is written back with new chapter bodies, the stored
// metadata element and the pictures added in the editor, everything else as
// it was. Any other document becomes a new EPUB 3 book of its own.
//
//   const QByteArray book = richtext::qdoc_to_epub(document);
//   if (book.isEmpty()) return EDITOR_ERR_INVALID;
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

class QTextBlock;
class QTextDocument;

namespace richtext {

// The book's bytes: an update when the document holds "epub.original",
// otherwise a new book. Empty when nothing can be written: the original
// cannot be taken apart (not an archive, a zip limit passed), a document
// from a book has no chapter marker left, or the archive cannot be written.
QByteArray qdoc_to_epub(const QTextDocument& doc);

// ---- Shared by the two ways of writing. ----

// `text` with & < > " ' written as XML entities.
QString xml_escaped(QString text);

// The media type a picture's entry name implies by its ending (".png",
// ".jpg", ".jpeg", ".gif", ".webp", ".svg"), else "application/octet-stream".
QString media_type_of_name(const QString& entry);

// The file ending ("png", "jpg", "gif", "webp", "svg") of a picture media
// type, compared without case; empty for any other.
QString extension_of_media_type(const QString& media_type);

// The first line of text in the blocks `first` to `last`: trimmed, without
// picture placeholders, cut to 120 characters (never inside a surrogate
// pair); empty when every line is blank.
QString first_text_line(const QTextBlock& first, const QTextBlock& last);

// A package document's manifest line of one item, four spaces in and
// ending in a line feed; id, href and media type XML-escaped.
QString manifest_item_line(const QString& id, const QString& href, const QString& media_type);

// What a package document's manifest already holds.
struct ListedNames {
  QSet<QString> ids;
  QSet<QString> entries;  // the entries its hrefs name
};

// One manifest line per picture of `images` (entry name -> bytes, in the
// order of the names) whose entry `listed` does not hold: id
// "img-inserted-%1" with the lowest number from 1 up that `listed` does not
// hold, the href relative to the folder of `opf_path` and the media type
// from `mimes` (else from the name).
QString new_image_manifest_items(const QString& opf_path, const QVariantHash& images, const QVariantHash& mimes,
                                 const ListedNames& listed);

// The chapter body of the blocks `first` to `last` for the chapter file
// `entry`, as XHTML: span_body_nodes in the book's form (to_book_form), with
// each "epub:<entry>" picture source written relative to `entry` and each
// other source that `relink` answers (a null answer leaves it).
QString chapter_body(const QTextBlock& first, const QTextBlock& last, const QString& entry,
                     const std::function<QString(const QString& url)>& relink = {});

QByteArray write_new_book(const QTextDocument& doc);
QByteArray update_book(const QTextDocument& doc, const QByteArray& original);

}  // namespace richtext
