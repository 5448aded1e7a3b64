// Document URIs: the file URL of a path in its fully percent-encoded form,
// which is how the server writes URIs back. Servers differ in which
// characters they escape (clangd escapes "+" and "#", Qt leaves "+"), so a
// URI read from the server is brought to the same form before any lookup.
//
//   const QString uri = lsp::document_uri(path);       // key of the session's maps
//   texts.value(lsp::canonical_uri(published.uri));    // the same key again
#pragma once

#include <QString>

namespace lsp {

// "file:///tmp/%D0%9F%20dir/a.cpp" for "/tmp/П dir/a.cpp".
QString document_uri(const QString& path);

// The document_uri of the local file a URI names, read leniently; a URI that
// names no local file is returned in its fully encoded form.
QString canonical_uri(const QString& uri);

// The local path a URI names, read leniently ("" when it names none).
QString local_path(const QString& uri);

}  // namespace lsp
