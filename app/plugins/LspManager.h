// The bridge between the editor tabs and a language-server plug-in: owns at
// most one session with the plug-in, forwards document events to it and
// brings the diagnostics it publishes back to the GUI thread.
//
//   LspManager lsp;
//   lsp.start(MainWindow::plugin_manager(), "/usr/bin/clangd", build_dir, root);
//   connect(&lsp, &LspManager::diagnosticsReady, ...);
//   if (lsp.running()) lsp.document_opened(path, text);
//   lsp.stop();  // nothing of this session reaches diagnosticsReady afterwards
//
// GUI thread only, except sink_trampoline, which the plug-in may call from
// any thread: it copies its data and posts it here. Every session gets a
// Session record, the sink's user pointer; a stopped session's record is
// marked dead and kept until the bridge goes, so a late sink call or a
// delivery already queued still finds valid memory and is dropped.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

#include "editor/PluginAPI.h"

namespace editor {
class PluginManager;
struct LoadedPlugin;
}  // namespace editor

namespace kiv_app {

class LspManager : public QObject {
  Q_OBJECT

 public:
  // The language id every document is announced with.
  static constexpr const char* kLanguageId = "cpp";

  struct Session {
    LspManager* owner = nullptr;
    bool alive = true;  // read and written on the GUI thread only
  };

  explicit LspManager(QObject* parent = nullptr);
  // stop, then frees every Session.
  ~LspManager() override;

  // start_with the manager's language-server plug-in (find_lsp).
  void start(const editor::PluginManager& plugins, const QString& server_path,
             const QString& compile_commands_dir, const QString& root);
  // Starts a session unless one runs or the plug-in (null allowed) has no
  // lsp_start. Empty texts reach the plug-in as "", never as null. Whether a
  // session now runs is seen from running().
  void start_with(const editor::LoadedPlugin* plugin, const QString& server_path,
                  const QString& compile_commands_dir, const QString& root);
  // Ends the session, if any, and forgets every open path.
  void stop();
  // A session runs exactly while the bridge holds a server handle.
  bool running() const { return server_ != nullptr; }

  // True while a session runs and the server accepts the path's suffix
  // (after the last dot of the file name, lower-cased).
  bool handles(const QString& path) const;
  // Document events; sent only for paths handles() accepts.
  void document_opened(const QString& path, const QString& text);
  // The whole new text; an open when the path was never announced.
  void document_changed(const QString& path, const QString& text);
  // Forgets the path (also when it is not handled), then tells the server.
  void document_closed(const QString& path);

  // The sink handed to lsp_start; `user` is the session's record.
  static void sink_trampoline(void* user, const char* path, const EditorDiagnostic* items,
                              std::size_t count);

 signals:
  // The complete current list of one document; emitted on the GUI thread
  // only while the session that published it runs.
  void diagnosticsReady(const QString& path, const std::vector<EditorDiagnostic>& diagnostics);

 private:
  void send_open(const QString& path, const QString& text);

  const EditorPluginInfo* plugin_ = nullptr;  // the running session's plug-in record
  EditorLspServer* server_ = nullptr;         // non-null exactly while a session runs
  QSet<QString> open_paths_;                  // announced and not yet closed
  std::vector<std::unique_ptr<Session>> sessions_;  // the newest is the running session's
};

}  // namespace kiv_app
