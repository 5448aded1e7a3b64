/*
 * Runs one language-server session at a time through a plug-in's function table. Starting stores
 * the table and the server handle, document events pass through while that handle is set, and
 * stopping clears both. Diagnostics travel the other way: the plug-in calls the sink, which copies
 * them and queues a delivery to the owner's thread, where the session's alive flag decides whether
 * the signal is emitted.
 */
#include "app/plugins/LspManager.h"

#include <QFileInfo>
#include <QMetaObject>

#include <utility>

#include "editor/plugins/LoadedPlugin.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

LspManager::LspManager(QObject* parent) : QObject(parent) {}

LspManager::~LspManager() { stop(); }

void LspManager::start(const editor::PluginManager& plugins, const QString& server_path,
                       const QString& compile_commands_dir, const QString& root) {
  start_with(plugins.find_lsp(), server_path, compile_commands_dir, root);
}

void LspManager::start_with(const editor::LoadedPlugin* plugin, const QString& server_path,
                            const QString& compile_commands_dir, const QString& root) {
  if (!plugin || running() || !plugin->info || !plugin->info->lsp_start) return;
  plugin_ = plugin->info;
  // The byte arrays outlive the call; an empty QByteArray's constData is "".
  const QByteArray server = server_path.toUtf8();
  const QByteArray commands = compile_commands_dir.toUtf8();
  const QByteArray folder = root.toUtf8();
  const EditorLspConfig config{server.constData(), commands.constData(), folder.constData()};
  // The record is made before lsp_start so that the sink has a valid user pointer from its first
  // call. It is allocated on its own, so its address holds when the vector grows.
  sessions_.push_back(std::make_unique<Session>(Session{this, true}));
  server_ = plugin_->lsp_start(&config, &LspManager::sink_trampoline, sessions_.back().get());
  if (!server_) {
    // A failed start leaves running() false and no record behind, so a later start can try again.
    sessions_.pop_back();
    plugin_ = nullptr;
  }
}

void LspManager::stop() {
  if (running()) {
    // Cleared before lsp_stop, so that diagnostics arriving during the shutdown are dropped along
    // with those already queued.
    sessions_.back()->alive = false;
    if (plugin_->lsp_stop) plugin_->lsp_stop(server_);
  }
  plugin_ = nullptr;
  server_ = nullptr;
  open_paths_.clear();
}

bool LspManager::handles(const QString& path) const {
  if (!running() || !plugin_->lsp_handles_ext) return false;
  // For "src/Main.CPP" the plug-in is asked about "cpp", without the dot.
  const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8();
  return plugin_->lsp_handles_ext(server_, suffix.constData()) != 0;
}

void LspManager::send_open(const QString& path, const QString& text) {
  if (!plugin_->lsp_did_open) return;
  // Recorded only when the plug-in has an open call; without one, each change comes back here and
  // sends nothing.
  open_paths_.insert(path);
  const QByteArray file = path.toUtf8();
  const QByteArray bytes = text.toUtf8();
  plugin_->lsp_did_open(server_, file.constData(), kLanguageId, bytes.constData(),
                        static_cast<std::size_t>(bytes.size()));
}

void LspManager::document_opened(const QString& path, const QString& text) {
  if (handles(path)) send_open(path, text);
}

void LspManager::document_changed(const QString& path, const QString& text) {
  if (!handles(path)) return;
  // A document opened before the session started is not in the set, and a language server expects
  // an open before the first change.
  if (!open_paths_.contains(path)) {
    send_open(path, text);
    return;
  }
  if (!plugin_->lsp_did_change) return;
  const QByteArray file = path.toUtf8();
  const QByteArray bytes = text.toUtf8();
  plugin_->lsp_did_change(server_, file.constData(), bytes.constData(),
                          static_cast<std::size_t>(bytes.size()));
}

void LspManager::document_closed(const QString& path) {
  open_paths_.remove(path);
  if (!handles(path) || !plugin_->lsp_did_close) return;
  const QByteArray file = path.toUtf8();
  plugin_->lsp_did_close(server_, file.constData());
}

void LspManager::sink_trampoline(void* user, const char* path, const EditorDiagnostic* items,
                                 std::size_t count) {
  auto* session = static_cast<Session*>(user);
  if (!session) return;
  QString file = path ? QString::fromUtf8(path) : QString();
  std::vector<EditorDiagnostic> copy;
  if (items && count) copy.assign(items, items + count);
  // The owner is the context: a delivery still queued when the bridge goes
  // is discarded with it, and the record it names lives as long as the bridge.
  QMetaObject::invokeMethod(
      session->owner,
      [session, file = std::move(file), copy = std::move(copy)]() {
        // Tested at delivery rather than when queued, because stop may run in between.
        if (session->alive) emit session->owner->diagnosticsReady(file, copy);
      },
      Qt::QueuedConnection);
}

}  // namespace kiv_app
