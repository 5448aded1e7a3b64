/*
 * Converts between paths and URIs through QUrl; canonical_uri goes by way of the local path, so
 * "%2B" and "+" in a URI end up spelled alike.
 */
#include "lsp/DocumentUri.h"

#include <QUrl>

namespace lsp {

QString document_uri(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

QString canonical_uri(const QString& uri) {
  const QUrl url(uri, QUrl::TolerantMode);
  return url.isLocalFile() ? document_uri(url.toLocalFile()) : url.toString(QUrl::FullyEncoded);
}

QString local_path(const QString& uri) { return QUrl(uri, QUrl::TolerantMode).toLocalFile(); }

}  // namespace lsp
