#include "plugins/sheetview/SchemeHandlers.h"

#include "plugins/sheetview/DocSchemes.h"
#include "plugins/sheetview/PathResolver.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace sheetview {
namespace {

// The document of a handler whose view is gone.
const WebDocument& empty_document() {
  static const WebDocument document;
  return document;
}

// The view's own loads carry no initiator; anything else must come from a
// page of the same scheme.
bool initiated_by(const QWebEngineUrlRequestJob* job, const char* origin) {
  const QUrl initiator = job->initiator();
  return initiator.isEmpty() || initiator == QUrl(QString::fromLatin1(origin));
}

// The request URL after `base` (compared ignoring case), still encoded;
// false when it has another start.
bool path_after(const QWebEngineUrlRequestJob* job, const char* base, QByteArray* path) {
  const QByteArray url = job->requestUrl().toEncoded();
  const QByteArray prefix(base);
  if (url.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0) return false;
  *path = url.mid(prefix.size());
  return true;
}

void reply_bytes(QWebEngineUrlRequestJob* job, const QByteArray& content_type, const QByteArray& bytes) {
  auto* buffer = new QBuffer(job);
  buffer->setData(bytes);
  job->reply(content_type, buffer);
}

// The engine reads the file on its own thread while the job lives, so the GUI
// thread never waits for a large one.
bool reply_file(QWebEngineUrlRequestJob* job, const QByteArray& content_type, const QString& path) {
  auto* file = new QFile(path, job);
  if (!file->open(QIODevice::ReadOnly)) {
    delete file;
    return false;
  }
  job->reply(content_type, file);
  return true;
}

void register_scheme(const char* name) {
  QWebEngineUrlScheme scheme(name);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace

void register_schemes() {
  static const bool registered = [] {
    register_scheme(kAssetScheme);
    register_scheme(kDocScheme);
    return true;
  }();
  (void)registered;
}

void KivAssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  QByteArray path;
  if (!initiated_by(job, kAssetOrigin) || !path_after(job, kAssetBase, &path)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (path.isEmpty()) {
    reply_bytes(job, kHtmlContentType, entry_page_);
    return;
  }
  const auto file =
      folder_.isEmpty() ? std::nullopt
                        : resolve_doc_path(folder_.toStdString(), std::string_view(path.constData(), path.size()));
  if (!file) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  const QByteArray content_type(asset_content_type(file->filename().string()).data());
  if (!reply_file(job, content_type, QString::fromStdString(file->string())))
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void KivDocSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const WebDocument& document = doc_ ? *doc_ : empty_document();
  DocResponse response;
  QByteArray path;
  if (doc_ && initiated_by(job, kDocOrigin) && path_after(job, kDocBase, &path)) {
    const QByteArray method = job->requestMethod().isEmpty() ? QByteArray("GET") : job->requestMethod();
    response = serve_doc_request(document, method, QString::fromUtf8(path));
  }
  if (response.status == kStatusMethodNotAllowed) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  if (response.status != kStatusOk) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (!response.file_path.empty()) {
    if (!reply_file(job, response.content_type, QString::fromStdString(response.file_path)))
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The engine takes no headers from a custom scheme: of the answer's
  // headers only the policy reaches the page, as a meta element of the entry.
  QByteArray policy;
  for (const auto& [name, value] : doc_response_headers(document, response)) {
    if (name == "Content-Security-Policy") policy = value;
  }
  reply_bytes(job, response.content_type, with_csp_meta(response.body, policy));
}

}  // namespace sheetview
