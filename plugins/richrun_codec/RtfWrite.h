// Writing RTF: a QTextDocument as one header with a single font, then one
// \pard paragraph per block with its alignment, heading level, list or
// quote indent, and runs with bold, italic, underline, strike-out and
// hyperlinks. The reader (RtfRead.h) reads every construct written here
// back into the same formatting. The output depends on nothing but its
// input, so that the recovery channel can compare it with the file on disk.
//
//   const QByteArray rtf = richtext::qdoc_to_rtf(document, pictures);
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "editor/PluginAPI.h"

class QTextDocument;

namespace richtext {

// A picture as the file held it, so that it is written back unchanged.
struct RtfPicture {
  QByteArray bytes;
  QString mime;
};
// Keyed by the image resource URL the document refers to ("rtf:img_1").
using RtfPictures = QHash<QString, RtfPicture>;

// The pictures of the host's record under the URLs reconstruct_document
// registers them at ("<image scheme>:<name>"); a later one of the same name
// wins, as there. None without an image scheme.
RtfPictures record_pictures(const EditorRichDocument& doc);

// The RTF of `doc`. A picture is written from its bytes in `pictures` when
// they are of a kind RTF names (kRtfPictureKinds), decodable or not; any
// other picture as a PNG of the document's image resource. A picture with
// neither is left out. Never fails.
QByteArray qdoc_to_rtf(const QTextDocument& doc, const RtfPictures& pictures);

// RTF text of `text`: "\tab " for a tab, "\\", "\{" and "\}" for those
// characters, another control character as a "\'hh" escape, other ASCII as
// it is, and every other UTF-16 unit as
// "\u<signed 16-bit value>?" (one fallback character, as the header's \uc1
// announces).
QByteArray escape_and_encode(const QString& text);

}  // namespace richtext
