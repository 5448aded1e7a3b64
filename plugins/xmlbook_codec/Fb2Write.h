// Writing a FictionBook 2 book from a document: the description kept from
// the book, body sections from the heading levels of the blocks, paragraphs
// with emphasis, strong, strikethrough and links, and every picture as a
// Base64 binary, with the bytes and type the book gave it, else as PNG.
//
//   richtext::SelfContainedDocument document;
//   richtext::reconstruct_document(record, document);
//   if (const std::optional<QByteArray> book = richtext::qdoc_to_fb2(document)) save(*book);
#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

class QTextDocument;

namespace richtext {

// The book as UTF-8 XML. Nothing when the document's description
// (kPropMetadata, edited by the user as raw text) is not one well-formed
// "description" element under the written root: written as it stands, it
// would leave a file that no reader reads whole. Metadata that holds no
// description at all (another format's, or none) is replaced by a small
// description of the document's title, author and language. A picture that
// has neither bytes of its own nor a decodable resource is left out.
std::optional<QByteArray> qdoc_to_fb2(const QTextDocument& doc);

// UTF-8 of `text` for XML text and attribute values in double quotes: "&",
// "<", ">" and the quotation mark as entities, and the characters XML 1.0
// forbids (controls but tab, LF and CR; U+FFFE and U+FFFF) left out. An
// unpaired surrogate becomes "?".
QByteArray xml_escape(QStringView text);

}  // namespace richtext
