/*
 * Adapts the plug-in's plain function calls to a session object. start creates the session and
 * returns its pointer as the handle that later calls pass back, and stop ends its use. The calls
 * in between check their pointers, convert C strings to Qt types and forward to the session inside
 * an exception guard.
 */
#include "ClangdClient.h"

#include "EditorLspServer.h"
#include "lsp/DocumentUri.h"

#include <cstring>
#include <memory>

namespace diagnostics_client {
namespace {

QString text_or_empty(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// The view does not copy, so it is good only while the caller's text lives; null text gives an
// empty view whatever the length says.
QByteArrayView bytes(const char* text, size_t length) {
  return text ? QByteArrayView(text, static_cast<qsizetype>(length)) : QByteArrayView();
}

// Runs one operation at the plug-in boundary, which no exception may cross;
// a failed allocation loses that one message, never the host.
template <typename Operation>
void guarded(Operation&& operation) noexcept {
  try {
    operation();
  } catch (...) {
  }
}

}  // namespace

EditorLspServer* start(const EditorLspConfig* config, EditorDiagnosticsSink sink, void* user) {
  if (!config || !config->server_path) return nullptr;
  try {
    QStringList arguments;
    const QString compile_commands_dir = text_or_empty(config->compile_commands_dir);
    if (!compile_commands_dir.isEmpty())
      arguments.append(QStringLiteral("--compile-commands-dir=%1").arg(compile_commands_dir));
    const QString root = text_or_empty(config->root);
    // Owned here until the start succeeds, so an exception on the way destroys the session and the
    // caller gets null.
    auto server = std::make_unique<EditorLspServer>(sink, user);
    server->start(QString::fromUtf8(config->server_path), arguments,
                  root.isEmpty() ? QString() : lsp::document_uri(root));
    // The caller holds the session from here until stop. A program that fails to launch still
    // yields a handle, because launching is not waited for.
    return server.release();
  } catch (...) {
    return nullptr;
  }
}

void stop(EditorLspServer* server) {
  if (server) guarded([&] { server->stop(); });
}

int handles_extension(EditorLspServer*, const char* extension) {
  if (!extension) return 0;
  for (const char* known : kExtensions) {
    if (std::strcmp(known, extension) == 0) return 1;
  }
  return 0;
}

void did_open(EditorLspServer* server, const char* path, const char* language_id, const char* text, size_t length) {
  // The conversions sit inside the guarded lambda because they allocate and can throw as well.
  if (server && path) guarded([&] { server->open(path, text_or_empty(language_id), bytes(text, length)); });
}

void did_change(EditorLspServer* server, const char* path, const char* text, size_t length) {
  if (server && path) guarded([&] { server->change(path, bytes(text, length)); });
}

void did_close(EditorLspServer* server, const char* path) {
  if (server && path) guarded([&] { server->close(path); });
}

}  // namespace diagnostics_client
