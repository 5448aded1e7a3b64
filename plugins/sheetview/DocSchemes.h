// The two private URL schemes of a web view, as values: "kiv-asset" serves
// read-only files of one asset folder, "kiv-doc" serves one WebDocument (its
// entry page from memory, other files below its root) under a restrictive
// content-security policy. These functions decide every answer; the scheme
// handlers (SchemeHandlers.h) only carry them to the engine.
//
//   DocResponse answer = sheetview::serve_doc_request(document, "GET", "style.css?v=2");
//   if (answer.status == 200 && !answer.file_path.empty()) send_file(answer.file_path);
//
// Pure apart from reading the file system; any thread.
#pragma once

#include "plugins/webapi/WebDocument.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <string>
#include <string_view>
#include <utility>

namespace sheetview {

inline constexpr char kAssetScheme[] = "kiv-asset";
inline constexpr char kDocScheme[] = "kiv-doc";
// Every URL of a scheme starts with its base; the path after it is relative
// to the asset folder or the document root.
inline constexpr char kAssetBase[] = "kiv-asset://assets/";
inline constexpr char kDocBase[] = "kiv-doc://doc/";
// The origins of pages served by each scheme.
inline constexpr char kAssetOrigin[] = "kiv-asset://assets";
inline constexpr char kDocOrigin[] = "kiv-doc://doc";
// The policy of a document that names none.
inline constexpr char kDefaultCsp[] = "default-src 'none'";
inline constexpr char kHtmlContentType[] = "text/html; charset=utf-8";

// The statuses of a document answer.
inline constexpr int kStatusOk = 200;
inline constexpr int kStatusNotFound = 404;
inline constexpr int kStatusMethodNotAllowed = 405;

// The answer to one document request.
struct DocResponse {
  int status = kStatusNotFound;  // or kStatusOk, kStatusMethodNotAllowed
  QByteArray reason = "Not Found";
  // The Content-Type value; empty means no such header.
  QByteArray content_type;
  // The bytes to send when the answer comes from memory.
  QByteArray body;
  // The UTF-8 path of the file whose bytes are to be sent; empty when the
  // body is in memory.
  std::string file_path;
};

// The answer to `method` on `path` (the URL after "kiv-doc://doc/", still
// percent-encoded, maybe with a query or fragment). Only exactly "GET" is
// served (else 405). The entry, compared after cutting the query and the
// fragment and decoding, comes from memory as HTML whatever the disk holds;
// any other path is a file below the root (resolve_doc_path) typed by its
// extension alone, or 404.
DocResponse serve_doc_request(const WebDocument& document, const QByteArray& method, const QString& path);

// The headers of an answer, in order: Content-Type (when set),
// Content-Security-Policy (the document's, else kDefaultCsp),
// X-Content-Type-Options, Cache-Control.
QList<std::pair<QByteArray, QByteArray>> doc_response_headers(const WebDocument& document,
                                                             const DocResponse& response);

// The Content-Type of an asset by the end of its file name, exact case:
// JavaScript (".js", ".mjs"), CSS and HTML as UTF-8 text, anything else
// "application/octet-stream".
std::string_view asset_content_type(std::string_view file_name);

// The URL that loads `entry` below `base`: the entry percent-encoded whole,
// "/" too, so relative references in the page resolve against the root
// even for an entry in a subfolder ("sub dir/page.html" gives
// "kiv-doc://doc/sub%20dir%2Fpage.html").
QUrl doc_entry_url(const QString& base, const QString& entry);

// html with <meta http-equiv="Content-Security-Policy" content="policy">
// (attribute-escaped) put before its first element: after a leading byte
// order mark, comments and doctype, else first. A comment ends where an
// HTML parser ends it ("<!-->", "<!--->", "-->", "--!>"), so no element
// the parser reads is taken for part of one. A policy in a meta element
// counts only inside the head, and the parser opens the head for the first
// element it meets, so no markup of the page comes before it.
QByteArray with_csp_meta(const QByteArray& html, const QByteArray& policy);

}  // namespace sheetview
