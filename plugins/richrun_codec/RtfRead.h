// Reading RTF: one forward scan over the bytes that turns paragraphs,
// headings, lists, quotes, character formatting, hyperlinks and PNG or JPEG
// pictures into the HTML a QTextDocument loads. The font, colour, style and
// list tables and the other metadata destinations are skipped, and every
// control word the scanner does not know is ignored.
//
//   std::vector<richtext::RtfImage> images;
//   const QString html = richtext::rtf_to_html(bytes, &images);   // <img src="rtf:img_1"/> ...
//
// Malformed input is never an error: unbalanced braces, unknown words and
// cut escapes are read as far as they go, and the markup is always closed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <string_view>
#include <vector>

#include "plugins/richtext/RichText.h"

namespace richtext {

// The URL scheme of an RTF document's pictures ("rtf:img_1") and the format
// tag of its documents.
inline constexpr char kImageScheme[] = "rtf";
// What a picture's name starts with; its number follows, from 1 in file order.
inline constexpr char kImageNamePrefix[] = "img_";

// The kinds of picture data the reader names and the writer writes back as
// they came: the control word of the kind, the word written for it (with
// the metafile's mapping mode), and the media type a picture of it gets.
struct RtfPictureKind {
  std::string_view word;
  const char* written;
  const char* mime;
};
inline constexpr RtfPictureKind kRtfPictureKinds[] = {
    {"pngblip", "\\pngblip", "image/png"},
    {"jpegblip", "\\jpegblip", "image/jpeg"},
    {"emfblip", "\\emfblip", "image/emf"},
    {"wmetafile", "\\wmetafile8", "image/wmf"},
};

// One picture of the file, in the record every rich reader shares: `id` is
// its name (kImageNamePrefix and its number), `mime` that of its kind
// (kRtfPictureKinds), or empty for any other kind.
using RtfImage = Fb2Image;

// True when `bytes`, after leading ASCII white space, start with "{\rtf"
// (case-sensitive). Reads no further than that.
bool looks_like_rtf(const char* bytes, std::size_t length);

// The HTML of the document. With `images`, each picture is appended to it
// and referred to as "rtf:<name>"; without, picture groups are skipped like
// other hidden destinations.
QString rtf_to_html(const QByteArray& rtf, std::vector<RtfImage>* images);

// A decoder for "windows-<codepage>", or for "windows-1252" when no
// converter knows that name.
QStringDecoder make_decoder(int codepage);

// `text` with "&", "<" and ">" as entities; quotation marks stay.
QString html_escape(const QString& text);

}  // namespace richtext
