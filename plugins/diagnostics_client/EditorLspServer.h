// One language-server session: the server runs as a child process and is
// spoken to over its standard input and output; the session reports every
// open C or C++ document to it, whole text each time, and hands the
// diagnostics it publishes to the host's sink.
//
//   auto* server = new EditorLspServer(sink, user);
//   server->start("/usr/bin/clangd", {"--compile-commands-dir=/p/build"}, root_uri);
//   server->open(path, "cpp", text);   // queued until the server answers initialize
//   server->stop();                    // blocks up to kStopWaitMs, deletes itself later
//
// Thread rules: the session belongs to the thread that made it; its event
// loop delivers the child's output, the sink is called on it from within
// that delivery, and every member must be called on it. No lock.
//
// Lifecycle: Starting (initialize written, document messages queued), Ready
// (the server answered initialize; "initialized" and the queue written, then
// everything at once), and two ends: Lost (the server failed to start or
// ended on its own; logged once, the queue dropped, nothing more written)
// and Stopped (by stop(); nothing more written or reported).
#pragma once

#include "editor/PluginAPI.h"
#include "lsp/Frame.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace diagnostics_client {

// How long stop() waits for the server to end, and again for it to be
// reaped after it was killed.
inline constexpr int kStopWaitMs = 1000;

// The source of the session's log lines.
inline constexpr char kLogSource[] = "clangd";

}  // namespace diagnostics_client

struct EditorLspServer : public QObject {
 public:
  // A session that has not started; `sink` may be null.
  EditorLspServer(EditorDiagnosticsSink sink, void* user);
  ~EditorLspServer() override;

  EditorLspServer(const EditorLspServer&) = delete;
  EditorLspServer& operator=(const EditorLspServer&) = delete;

  // Starts `program` with `arguments`, its standard error discarded, and
  // writes initialize (request id 1, never queued). Does not wait: a start
  // that fails is logged when the event loop learns of it.
  void start(const QString& program, const QStringList& arguments, const QString& root_uri);

  // Records the document (path exactly as given, a copy of the text,
  // version 1) and announces it; opening an open document starts it again.
  void open(const QByteArray& path, const QString& language_id, QByteArrayView text);
  // Stores the new text under the next version (2 for a document never
  // opened) and sends it whole.
  void change(const QByteArray& path, QByteArrayView text);
  // Forgets the document and announces it.
  void close(const QByteArray& path);

  // Writes shutdown and exit when the server is running (not while it is
  // still starting), waits up to kStopWaitMs for it to end, kills it
  // otherwise, and schedules the session's deletion on its thread's event
  // loop. The session must not be used afterwards.
  void stop();

  // Messages waiting for the answer to initialize.
  qsizetype pending_count() const { return pending_.size(); }

 private:
  enum class Phase { Starting, Ready, Lost, Stopped };

  bool takes_messages() const { return phase_ == Phase::Starting || phase_ == Phase::Ready; }
  // Frames and writes the message; the write's result is not looked at.
  void send(const QByteArray& message);
  // send() when Ready; queued while Starting; dropped after either end.
  void send_or_queue(const QByteArray& message);

  void on_stdout();
  void handle_message(const QByteArray& body);
  void on_error(QProcess::ProcessError error);
  void on_finished(int exit_code, QProcess::ExitStatus status);
  void lose_server(const QString& reason);

  QProcess process_;
  lsp::FrameReader reader_;
  EditorDiagnosticsSink sink_;
  void* user_;
  Phase phase_ = Phase::Starting;
  int next_id_ = 1;
  int initialize_id_ = 0;
  QByteArrayList pending_;             // complete messages, oldest first
  QHash<QString, QByteArray> texts_;   // document URI -> UTF-8 text as last sent
  QHash<QString, int> versions_;       // document URI -> version last sent
  QHash<QString, QByteArray> paths_;   // document URI -> path as the host gave it
};
