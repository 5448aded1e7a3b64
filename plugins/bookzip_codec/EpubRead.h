// Reading an EPUB book: the container file leads to the package document
// (OPF), whose spine gives the chapters in reading order and whose manifest
// names the pictures. Only those files are inflated.
//
//   const richtext::EpubParsed book = richtext::epub_to_html(bytes);
//   if (book.chapter_paths.empty()) return EDITOR_ERR_INVALID;
#pragma once

#include <QByteArray>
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

// Index of the first "<body" start tag in the UTF-8 `html` (the name
// followed by '/', '>' or any Unicode white space; case as written), or -1.
qsizetype find_body_open(const QByteArray& html);

}  // namespace richtext
