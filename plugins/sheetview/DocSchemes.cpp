/*
 * Decides what a document request gets and with which headers, and prepares URLs and HTML to
 * match. serve_doc_request tries the entry page in memory first, then a file below the root, for
 * which it returns a path rather than the bytes; doc_response_headers then turns that answer into
 * headers. doc_entry_url encodes the entry in the form that serve_doc_request decodes again. No
 * function keeps state between calls.
 */
#include "plugins/sheetview/DocSchemes.h"

#include "plugins/sheetview/PathResolver.h"

#include <QMimeDatabase>

namespace sheetview {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool starts_with_ignoring_case(const QByteArray& text, int at, const char* prefix) {
  const QByteArray expected(prefix);
  return text.size() - at >= expected.size() &&
         text.mid(at, expected.size()).compare(expected, Qt::CaseInsensitive) == 0;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Builds the result in one pass, so the ampersands it writes are not escaped a second time, as
// chained replacements could do.
QByteArray escape_attribute(const QByteArray& value) {
  QByteArray escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace

DocResponse serve_doc_request(const WebDocument& document, const QByteArray& method, const QString& path) {
  if (method != "GET") return DocResponse{kStatusMethodNotAllowed, "Method Not Allowed", {}, {}, {}};

  // indexOf gives -1 when the mark is absent, and left(-1) keeps the whole string.
  QString bare = path.left(path.indexOf(u'?'));
  bare = bare.left(bare.indexOf(u'#'));
  // Decoding comes after the cuts, so an encoded "?" stays part of the name: "a%3Fb.html?v=2" is
  // cut to "a%3Fb.html" and compares as "a?b.html".
  if (QUrl::fromPercentEncoding(bare.toUtf8()) == document.entry)
    return DocResponse{kStatusOk, "OK", kHtmlContentType, document.html, {}};

  const QByteArray raw = path.toUtf8();
  const auto file = resolve_doc_path(document.root.toStdString(), std::string_view(raw.constData(), raw.size()));
  if (!file) return DocResponse{};
  const QString file_name = QString::fromStdString(file->string());
  const QMimeType type = QMimeDatabase().mimeTypeForFile(file_name, QMimeDatabase::MatchExtension);
  return DocResponse{kStatusOk, "OK", type.name().toUtf8(), {}, file->string()};
}

QList<std::pair<QByteArray, QByteArray>> doc_response_headers(const WebDocument& document,
                                                             const DocResponse& response) {
  QList<std::pair<QByteArray, QByteArray>> headers;
  if (!response.content_type.isEmpty()) headers.emplace_back("Content-Type", response.content_type);
  // Added whatever the status, so 404 and 405 answers carry the policy too.
  headers.emplace_back("Content-Security-Policy", document.csp.isEmpty() ? QByteArray(kDefaultCsp) : document.csp);
  headers.emplace_back("X-Content-Type-Options", "nosniff");
  headers.emplace_back("Cache-Control", "no-store");
  return headers;
}

std::string_view asset_content_type(std::string_view file_name) {
  if (ends_with(file_name, ".js") || ends_with(file_name, ".mjs")) return "text/javascript; charset=utf-8";
  if (ends_with(file_name, ".css")) return "text/css; charset=utf-8";
  if (ends_with(file_name, ".html")) return kHtmlContentType;
  return "application/octet-stream";
}

QUrl doc_entry_url(const QString& base, const QString& entry) {
  return QUrl(base + QString::fromLatin1(QUrl::toPercentEncoding(entry)), QUrl::TolerantMode);
}

namespace {

// Where the comment that opens at `start` ("<!--") ends, as an HTML parser
// ends it: right away at "<!-->" and "<!--->", else after the first "-->"
// or "--!>"; -1 when it runs to the end of the page.
qsizetype comment_end(const QByteArray& html, qsizetype start) {
  const qsizetype inside = start + 4;
  if (html.mid(inside, 1) == ">") return inside + 1;
  if (html.mid(inside, 2) == "->") return inside + 2;
  const qsizetype close = html.indexOf("-->", inside);
  const qsizetype bang_close = html.indexOf("--!>", inside);
  if (close < 0 && bang_close < 0) return -1;
  // Past the check above, a missing "--!>" means that "-->" was found; with both present the
  // earlier one ends the comment.
  if (bang_close < 0 || (close >= 0 && close < bang_close)) return close + 3;
  return bang_close + 4;
}

}  // namespace

QByteArray with_csp_meta(const QByteArray& html, const QByteArray& policy) {
  qsizetype at = html.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    // next looks past white space, but at moves only behind a finished comment or doctype. For
    // "<!--a--> <p>" at becomes 8, next stops at the element at 9, and the meta goes in at 8,
    // before the space.
    qsizetype next = at;
    while (next < html.size() && is_ascii_space(html[next])) ++next;
    qsizetype end = -1;
    if (starts_with_ignoring_case(html, next, "<!--")) {
      end = comment_end(html, next);
    } else if (starts_with_ignoring_case(html, next, "<!doctype")) {
      end = html.indexOf('>', next);
      if (end >= 0) end += 1;
    }
    // An unclosed comment or doctype also leaves end at -1, so the meta goes in front of it
    // instead of being swallowed by it.
    if (end < 0) break;
    at = end;
  }
  const QByteArray meta =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escape_attribute(policy) + "\">";
  QByteArray result = html;
  return result.insert(at, meta);
}

}  // namespace sheetview
