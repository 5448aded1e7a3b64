// Reading an EPUB book: the container file leads to the package document
// (OPF), whose spine gives the chapters in reading order and whose manifest
// names the pictures. Only those files are inflated.
//
//   const richtext::EpubParsed book = richtext::epub_to_html(bytes);
//   if (book.chapter_paths.empty()) return EDITOR_ERR_INVALID;
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

#include "plugins/richtext/RichText.h"

namespace richtext {

// The URL scheme of a book's pictures in the HTML ("epub:OEBPS/cover.jpg")
// and the format tag of its documents.
inline constexpr char kImageScheme[] = "epub";

// A book as the plug-in hands it on. Everything is empty when the book
// cannot be read: not a zip archive, no container or package document, a
// zip limit passed (Zip.h; a chapter's HTML and all of it together are held
// to the same limits once its pictures are linked), or no spine document in
// the archive.
struct EpubParsed {
  std::vector<QString> chapter_paths;      // entry names of the chapters, in spine order, each once
  std::vector<QByteArray> chapter_bodies;  // the HTML inside each chapter's body, UTF-8, same order
  QByteArray opf_path;                     // the package document's entry name, UTF-8
  QByteArray metadata;                     // the package's "<metadata" ... "</metadata>", or empty
  QByteArray source_file;                  // the bytes passed in
  // The manifest's pictures that the archive holds, in manifest order; `id`
  // is the entry name.
  std::vector<Fb2Image> images;
};

EpubParsed epub_to_html(const QByteArray& epub);

class ZipReader;

// What a package document lists: its manifest items and its spine.
struct EpubPackage {
  struct Item {
    QString href;  // as written, relative to the package document
    QString media_type;
  };
  std::vector<Item> items;            // manifest order; a repeated id keeps the first place, the last values
  QHash<QString, std::size_t> by_id;  // manifest id -> position in items
  std::vector<QString> spine;         // idrefs in order
};

// Every "item" and "itemref" of the package document up to its end or the
// first XML error.
EpubPackage parse_package(const QByteArray& opf);

// The entries the reader takes as chapters, in spine order, each once:
// the spine items whose hrefs name a file of `zip` from `opf_path`.
std::vector<QString> chapter_entries(const ZipReader& zip, const QString& opf_path, const EpubPackage& package);

// A run of bytes: `start` < 0 when there is none.
struct ByteSpan {
  qsizetype start = -1;
  qsizetype length = -1;
};

// The package's metadata element: from the first "<metadata" through the
// first "</metadata>" after it; none when either is missing.
ByteSpan metadata_span(const QByteArray& opf);

// The inside of a chapter's body element: from after the '>' of its start
// tag (find_body_open) to the last "</body>". None without a start tag or
// its '>'; a length of -1 when no "</body>" follows that '>'.
ByteSpan body_span(const QByteArray& html);

// Index of the first "<body" start tag in the UTF-8 `html` (the name
// followed by '/', '>' or any Unicode white space; case as written), or -1.
qsizetype find_body_open(const QByteArray& html);

}  // namespace richtext
