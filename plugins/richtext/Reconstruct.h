// The writer side of a rich document: turns the record the host serialised
// (EditorRichDocument) back into a QTextDocument that a format writer walks.
//
//   richtext::SelfContainedDocument document;
//   richtext::reconstruct_document(*record, document);
//   for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) ...
//
// The document is the writer's private one: it lives for one rich_write
// call, on whatever thread makes it, and is never shown.
#pragma once

#include <QTextDocument>
#include <QVariant>

#include "editor/PluginAPI.h"

class QUrl;

namespace richtext {

// A QTextDocument that answers only from what it holds: its registered
// resources and "data:" URLs. A plain parentless QTextDocument reads the
// local file behind a "file:" URL, an absolute path or a relative name when
// a resource is asked for, so a book naming /home/user/secret.png would
// carry that file into the saved copy.
class SelfContainedDocument : public QTextDocument {
 public:
  SelfContainedDocument() = default;

 protected:
  // An image (QImage) or the bytes of a "data:" URL; nothing for any other URL.
  QVariant loadResource(int type, const QUrl& name) override;
};

// Replaces everything in `out` with the document `doc` describes: title,
// HTML, pictures (registered as "<image_scheme>:<name>" image resources),
// the format's document properties (plugins/richtext/RichText.h) and the
// chapter markers; `out` ends unmodified. Never fails: null pointers read as
// empty, pictures that do not decode get no resource but stay in the
// picture hashes, and markers for blocks that do not exist are skipped.
// `html_len` is the whole length, SIZE_MAX meaning "up to the NUL"; the
// other lengths are whole too. `doc.format` (the target extension) is not
// read.
void reconstruct_document(const EditorRichDocument& doc, QTextDocument& out);

}  // namespace richtext
