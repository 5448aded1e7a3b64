/*
 * Runs a language server as a child process, driven by Qt signals. Document calls update the maps
 * keyed by URI, then write, queue or drop a message according to the phase. Output goes from
 * on_stdout through the frame reader to handle_message, which completes the handshake or passes
 * published diagnostics to the sink, resolved against the stored text. stop has to be the last
 * call, since it schedules the object's deletion.
 */
#include "EditorLspServer.h"

#include "lsp/DocumentUri.h"
#include "lsp/Messages.h"
#include "lsp/Positions.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

void log_warning(const QString& text) {
  std::fprintf(stderr, "[WARN][%s] %s\n", diagnostics_client::kLogSource, text.toUtf8().constData());
  std::fflush(stderr);
}

}  // namespace

// The signals are connected before any start, so an early failure to launch is not missed.
EditorLspServer::EditorLspServer(EditorDiagnosticsSink sink, void* user) : sink_(sink), user_(user) {
  // Unread, the server's log would pile up in the process object; clangd
  // writes lines for every message it gets.
  process_.setStandardErrorFile(QProcess::nullDevice());
  connect(&process_, &QProcess::readyReadStandardOutput, this, &EditorLspServer::on_stdout);
  connect(&process_, &QProcess::errorOccurred, this, &EditorLspServer::on_error);
  connect(&process_, &QProcess::finished, this, &EditorLspServer::on_finished);
}

EditorLspServer::~EditorLspServer() {
  // The process object outlives the other members and may still signal
  // while it winds down.
  disconnect(&process_, nullptr, this, nullptr);
}

void EditorLspServer::start(const QString& program, const QStringList& arguments, const QString& root_uri) {
  process_.start(program, arguments, QIODevice::ReadWrite);
  // The id is kept so that the answer can be recognised. Counting starts at 1, so initialize takes
  // 1 and the shutdown request takes 2.
  initialize_id_ = next_id_++;
  send(lsp::build_initialize(initialize_id_, root_uri));
}

void EditorLspServer::open(const QByteArray& path, const QString& language_id, QByteArrayView text) {
  const QString uri = lsp::document_uri(QString::fromUtf8(path));
  paths_.insert(uri, path);
  texts_.insert(uri, text.toByteArray());
  versions_.insert(uri, 1);
  // The maps are updated even after the server is lost; this test merely saves building a message
  // that would be dropped.
  if (takes_messages()) send_or_queue(lsp::build_did_open(uri, language_id, 1, QString::fromUtf8(text)));
}

void EditorLspServer::change(const QByteArray& path, QByteArrayView text) {
  const QString uri = lsp::document_uri(QString::fromUtf8(path));
  const auto known = versions_.constFind(uri);
  // Read before the insert below, which may invalidate the iterator. An open followed by two
  // changes gives versions 1, 2 and 3.
  const int version = known == versions_.cend() ? 2 : *known + 1;
  versions_.insert(uri, version);
  texts_.insert(uri, text.toByteArray());
  if (takes_messages()) send_or_queue(lsp::build_did_change(uri, version, QString::fromUtf8(text)));
}

void EditorLspServer::close(const QByteArray& path) {
  const QString uri = lsp::document_uri(QString::fromUtf8(path));
  // Diagnostics that arrive after this find no stored text or path; handle_message then works with
  // an empty text and the path taken from the URI.
  texts_.remove(uri);
  versions_.remove(uri);
  paths_.remove(uri);
  if (takes_messages()) send_or_queue(lsp::build_did_close(uri));
}

void EditorLspServer::stop() {
  // From here on the host holds no handle: nothing the process does may
  // reach the sink or the log.
  disconnect(&process_, nullptr, this, nullptr);
  if (process_.state() == QProcess::Running) {
    send(lsp::build_shutdown(next_id_++));
    send(lsp::build_exit());
  }
  // Also ends the loop in on_stdout when the sink is what called stop.
  phase_ = Phase::Stopped;
  // The wait returns false for a process that had already ended as well as for a timeout; the
  // state tells the two apart, so only a live process is killed. With the second wait the call can
  // block for twice kStopWaitMs.
  if (!process_.waitForFinished(diagnostics_client::kStopWaitMs) && process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(diagnostics_client::kStopWaitMs);
  }
  // A direct delete would pull the object from under on_stdout and handle_message when stop is
  // called from the sink.
  deleteLater();
}

void EditorLspServer::send(const QByteArray& message) {
  // Tests for Lost alone, because initialize has to go out while the phase is still Starting;
  // holding back document messages is up to send_or_queue.
  if (phase_ == Phase::Lost) return;
  process_.write(lsp::frame(message));
}

void EditorLspServer::send_or_queue(const QByteArray& message) {
  if (phase_ == Phase::Ready)
    send(message);
  else if (phase_ == Phase::Starting)
    pending_.append(message);
}

void EditorLspServer::on_stdout() {
  // One read may bring part of a message or several; the loop takes the complete ones and the
  // reader keeps the rest.
  reader_.append(process_.readAllStandardOutput());
  // The sink may stop the session; what is left then goes unread.
  while (phase_ != Phase::Stopped) {
    std::optional<QByteArray> body = reader_.next();
    if (!body) break;
    handle_message(*body);
  }
}

void EditorLspServer::handle_message(const QByteArray& body) {
  if (phase_ == Phase::Starting && lsp::is_result_for(body, initialize_id_)) {
    phase_ = Phase::Ready;
    // The protocol expects initialized before document messages. The queue then goes out in call
    // order, so a document's open precedes its changes.
    send(lsp::build_initialized());
    for (const QByteArray& message : std::as_const(pending_)) send(message);
    pending_.clear();
    return;
  }
  // Other answers and notifications give nothing here and are ignored.
  const std::optional<lsp::PublishDiagnostics> published = lsp::parse_publish_diagnostics(body);
  if (!published || !sink_) return;
  const QString uri = lsp::canonical_uri(published->uri);
  // A copy shares the stored bytes and keeps them alive should the sink
  // change or close the document.
  const QByteArray text = texts_.value(uri);
  const std::vector<std::string_view> lines = lsp::cut_lines(std::string_view(text.constData(), text.size()));
  std::vector<EditorDiagnostic> items;
  items.reserve(published->diagnostics.size());
  for (const lsp::LspRange& range : published->diagnostics) {
    // A range that cannot be turned into an item is left out, so the sink may get fewer items than
    // the server published.
    if (const std::optional<EditorDiagnostic> item = lsp::to_diagnostic(lines, range)) items.push_back(*item);
  }
  const auto known = paths_.constFind(uri);
  // A copy, so the path survives the sink closing the document.
  const QByteArray path = known != paths_.cend() ? *known : lsp::local_path(published->uri).toUtf8();
  // An empty list is passed on too, as null and 0, because that is how a server clears earlier
  // diagnostics. The path and items are locals, valid only during the call.
  sink_(user_, path.constData(), items.empty() ? nullptr : items.data(), items.size());
}

// A failed launch is handled here because QProcess emits no finished signal for it.
void EditorLspServer::on_error(QProcess::ProcessError error) {
  // A crash is reported again as a finish, with its status.
  if (error == QProcess::FailedToStart)
    lose_server(QStringLiteral("language server %1 could not be started: %2").arg(process_.program(), process_.errorString()));
}

// stop disconnects first, so an exit seen here was not asked for, and even status 0 counts as a
// loss.
void EditorLspServer::on_finished(int exit_code, QProcess::ExitStatus status) {
  if (status == QProcess::NormalExit)
    lose_server(QStringLiteral("language server %1 exited with status %2").arg(process_.program()).arg(exit_code));
  else
    lose_server(QStringLiteral("language server %1 crashed").arg(process_.program()));
}

void EditorLspServer::lose_server(const QString& reason) {
  // Returns once the session has ended either way, so the loss is logged at most once.
  if (!takes_messages()) return;
  phase_ = Phase::Lost;
  pending_.clear();
  log_warning(reason);
}
