// The properties of a loaded PDF as the PDF tab shows them in its
// properties popover, and the pieces they are made of.
//
//   toolbar->set_doc_props(pdf_doc_props(document, path, has_text_layer));
//
// Every piece gives the empty text when it has nothing to say, and the
// popover leaves that row out.
#pragma once

#include <QSizeF>
#include <QString>
#include <QVariant>

#include "app/viewers/PdfDocProps.h"

class QPdfDocument;

namespace kiv_app {

// Metadata, page count and first page size of `document`, size and header
// version of the file at `path`, the engine and the text layer.
PdfDocProps pdf_doc_props(const QPdfDocument& document, const QString& path, bool text_layer);

// A date in the default locale's short format; empty when it is none.
QString fmt_datetime(const QVariant& value);
// The creation date, then " · " and the creator when both are known.
QString created_text(const QVariant& creation_date, const QString& creator);
// "%1 × %2 mm" of a size in points, rounded to whole millimetres.
QString page_size_text(const QSizeF& points);
// The three characters after "%PDF-" in the first 64 bytes of the file,
// trimmed; empty without the marker or when the file cannot be read.
QString pdf_version_of(const QString& path);

}  // namespace kiv_app
