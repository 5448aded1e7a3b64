// The JSON-RPC messages the diagnostics client writes, and the two kinds it
// reads: the answer to initialize and textDocument/publishDiagnostics.
//
//   process.write(lsp::frame(lsp::build_initialize(1, root_uri)));
//   if (auto published = lsp::parse_publish_diagnostics(body)) ...
//
// Every message written is Qt's compact JSON of one object (keys in
// QJsonObject order) with "jsonrpc" "2.0" and "params" always present; the
// client asks for nothing but diagnostics and sends nothing else.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace lsp {

// The requests: "processId" null, "rootUri" the root or null when empty,
// capabilities exactly {"textDocument":{"publishDiagnostics":{},"synchronization":{}}}.
QByteArray build_initialize(int id, const QString& root_uri);
QByteArray build_shutdown(int id);

// The notifications.
QByteArray build_initialized();
QByteArray build_did_open(const QString& uri, const QString& language_id, int version, const QString& text);
// The whole document as the single content change.
QByteArray build_did_change(const QString& uri, int version, const QString& text);
QByteArray build_did_close(const QString& uri);
QByteArray build_exit();

// True when the body is an answer to the request `id` carrying a result:
// a JSON object whose "id" is that number and that has a "result" member.
bool is_result_for(QByteArrayView body, int id);

// One diagnostic as the server reported it. Positions are read as signed
// 32-bit numbers and widened with their sign, so a negative one becomes huge.
struct LspRange {
  std::uint64_t start_line = 0;
  std::uint64_t start_character = 0;  // UTF-16 code units
  std::uint64_t end_line = 0;
  std::uint64_t end_character = 0;  // UTF-16 code units
  int severity = 1;                 // 1 when the server sent none
};

struct PublishDiagnostics {
  QString uri;  // exactly as received
  std::vector<LspRange> diagnostics;
};

// The notification's URI and ranges in the server's order (possibly none);
// none when the body is not a textDocument/publishDiagnostics notification.
// Missing or non-integer positions read as 0.
std::optional<PublishDiagnostics> parse_publish_diagnostics(QByteArrayView body);

}  // namespace lsp
