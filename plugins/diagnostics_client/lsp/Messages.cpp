/*
 * Builds the JSON-RPC bodies the session sends and reads the two kinds of incoming message it acts
 * on. The builders go through request or notify and return compact JSON without a frame header,
 * which the sender adds. The readers parse the body anew on each call and replace missing or
 * wrongly typed fields with defaults instead of failing.
 */
#include "lsp/Messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace lsp {
namespace {

QByteArray compact(const QJsonObject& message) { return QJsonDocument(message).toJson(QJsonDocument::Compact); }

// The id is what makes the server answer; notify leaves it out because notifications get no
// answer.
QByteArray request(int id, const QString& method, const QJsonObject& params) {
  return compact({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

QByteArray notify(const QString& method, const QJsonObject& params) {
  return compact({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

QJsonObject parse_object(QByteArrayView body) {
  // Wraps the bytes without copying, which is enough as they are needed only during the parse.
  // Invalid JSON, or a body that is not an object, gives an empty object, so later lookups fall to
  // their defaults.
  return QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), body.size())).object();
}

std::uint64_t widened_position(const QJsonObject& position, const QString& key) {
  // A missing or non-integer value counts as 0. A negative one is sign-extended, so -1 becomes
  // 18446744073709551615, a position past the end of any text.
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(position.value(key).toInt(0)));
}

}  // namespace

QByteArray build_initialize(int id, const QString& root_uri) {
  const QJsonObject capabilities{
      {"textDocument", QJsonObject{{"publishDiagnostics", QJsonObject()}, {"synchronization", QJsonObject()}}}};
  // A session without a root sends JSON null, as the protocol takes a URI or null there, not an
  // empty string.
  return request(id, "initialize",
                 {{"processId", QJsonValue::Null},
                  {"rootUri", root_uri.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(root_uri)},
                  {"capabilities", capabilities}});
}

QByteArray build_shutdown(int id) { return request(id, "shutdown", {}); }

QByteArray build_initialized() { return notify("initialized", {}); }

QByteArray build_did_open(const QString& uri, const QString& language_id, int version, const QString& text) {
  return notify("textDocument/didOpen",
                {{"textDocument",
                  QJsonObject{{"uri", uri}, {"languageId", language_id}, {"version", version}, {"text", text}}}});
}

QByteArray build_did_change(const QString& uri, int version, const QString& text) {
  // A content change without a range replaces the whole document, so no edit positions have to be
  // computed.
  return notify("textDocument/didChange", {{"textDocument", QJsonObject{{"uri", uri}, {"version", version}}},
                                           {"contentChanges", QJsonArray{QJsonObject{{"text", text}}}}});
}

QByteArray build_did_close(const QString& uri) {
  return notify("textDocument/didClose", {{"textDocument", QJsonObject{{"uri", uri}}}});
}

QByteArray build_exit() { return notify("exit", {}); }

bool is_result_for(QByteArrayView body, int id) {
  const QJsonObject message = parse_object(body);
  // The comparison respects type, so an id of "1" as a string does not match the number 1.
  // Requiring a result rules out error answers and requests from the server that happen to use the
  // same number.
  return message.value("id") == QJsonValue(id) && message.contains("result");
}

std::optional<PublishDiagnostics> parse_publish_diagnostics(QByteArrayView body) {
  const QJsonObject message = parse_object(body);
  if (message.value("method").toString() != QLatin1String("textDocument/publishDiagnostics")) return std::nullopt;
  const QJsonObject params = message.value("params").toObject();
  PublishDiagnostics result;
  result.uri = params.value("uri").toString();
  const QJsonArray diagnostics = params.value("diagnostics").toArray();
  result.diagnostics.reserve(static_cast<std::size_t>(diagnostics.size()));
  for (const QJsonValue& item : diagnostics) {
    // An item that is not an object reads as an empty one and yields a range from 0,0 to 0,0 with
    // severity 1.
    const QJsonObject diagnostic = item.toObject();
    const QJsonObject range = diagnostic.value("range").toObject();
    const QJsonObject start = range.value("start").toObject();
    const QJsonObject end = range.value("end").toObject();
    // The protocol lets a server omit the severity; it then counts as 1, an error.
    result.diagnostics.push_back({widened_position(start, "line"), widened_position(start, "character"),
                                  widened_position(end, "line"), widened_position(end, "character"),
                                  diagnostic.value("severity").toInt(1)});
  }
  // An empty diagnostics array still returns a value, which the caller can tell from the none
  // given for other messages.
  return result;
}

}  // namespace lsp
