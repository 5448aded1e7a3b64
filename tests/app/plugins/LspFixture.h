// The language-server and project-configuration test plug-ins
// (fixtures/LspPlugin.cpp, fixtures/ProjectConfigPlugin.c) loaded into a
// plug-in manager, with their controls resolved.
#pragma once

#include <dlfcn.h>

#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

#include "editor/plugins/PluginManager.h"
#include "fixtures/LspFixtureControl.h"

// The pointers are null until load() has succeeded, and the calling methods need them set. They
// refer to the manager's plug-in list and to the loaded libraries, so the manager must outlive the
// fixture and load nothing more after load().
struct LspFixture {
  const editor::LoadedPlugin* lsp = nullptr;
  const editor::LoadedPlugin* config = nullptr;
  TpLspReset reset = nullptr;
  TpLspCalls read_calls = nullptr;
  TpLspSetStartFails set_start_fails = nullptr;
  TpLspSetExtensions set_extensions = nullptr;
  TpLspPublish publish = nullptr;
  TpLspSetSpawn set_spawn = nullptr;
  TpLspServerPid server_pid = nullptr;
  TpConfigReset config_reset = nullptr;
  TpConfigSetResult set_config_result = nullptr;
  TpConfigRequests read_config_requests = nullptr;

  // Loads the language server, and the project configuration when asked,
  // into `manager` from `dir`; false when any part is missing.
  bool load(editor::PluginManager& manager, const std::filesystem::path& dir, bool with_config) {
    if (!manager.load_one(dir / "lsp.so")) return false;
    if (with_config && !manager.load_one(dir / "project_config.so")) return false;
    // Loading moves the manager's list: take the pointers once all are in.
    for (const editor::LoadedPlugin& plugin : manager.plugins()) {
      // Plug-ins are told apart by their capability bits, not by file name or position in the
      // list. If several had the same bit, the last one would be taken.
      if (plugin.info->capabilities & EDITOR_CAP_LSP) lsp = &plugin;
      if (plugin.info->capabilities & EDITOR_CAP_PROJECT_CONFIG) config = &plugin;
    }
    // A missing plug-in or symbol gives a null pointer here instead of an error; the return
    // statement checks them together.
    reset = symbol<TpLspReset>(lsp, TP_LSP_RESET);
    read_calls = symbol<TpLspCalls>(lsp, TP_LSP_CALLS);
    set_start_fails = symbol<TpLspSetStartFails>(lsp, TP_LSP_SET_START_FAILS);
    set_extensions = symbol<TpLspSetExtensions>(lsp, TP_LSP_SET_EXTENSIONS);
    publish = symbol<TpLspPublish>(lsp, TP_LSP_PUBLISH);
    set_spawn = symbol<TpLspSetSpawn>(lsp, TP_LSP_SET_SPAWN);
    server_pid = symbol<TpLspServerPid>(lsp, TP_LSP_SERVER_PID);
    // Without the configuration plug-in these pointers stay null, which reset_all() uses as the
    // sign that there is nothing to reset.
    if (with_config) {
      config_reset = symbol<TpConfigReset>(config, TP_CONFIG_RESET);
      set_config_result = symbol<TpConfigSetResult>(config, TP_CONFIG_SET_RESULT);
      read_config_requests = symbol<TpConfigRequests>(config, TP_CONFIG_REQUESTS);
    }
    return reset && read_calls && set_start_fails && set_extensions && publish && set_spawn && server_pid &&
           (!with_config || (config_reset && set_config_result && read_config_requests));
  }

  void reset_all() const {
    // Called without a check, so a successful load() has to come first.
    reset();
    if (config_reset) config_reset();
  }

  // The recorded calls in order, "handles ..." left out unless asked for.
  QStringList calls(bool with_handles = false) const {
    QStringList lines = split(read_text(read_calls));
    if (!with_handles) lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("handles ")); });
    return lines;
  }
  // Needs a load() with with_config set: otherwise the reader is null and read_text would call it.
  QStringList config_requests() const { return split(read_text(read_config_requests)); }

 private:
  template <typename Function>
  static Function symbol(const editor::LoadedPlugin* plugin, const char* name) {
    // dlsym returns an untyped pointer, so the compiler cannot check the signature. The Function
    // type has to match what the plug-in exports under that name.
    return plugin ? reinterpret_cast<Function>(dlsym(plugin->handle, name)) : nullptr;
  }
  static QString read_text(size_t (*read)(char*, size_t)) {
    // The first call, without a buffer, returns the length; one byte is added for the terminator,
    // which pop_back removes. For "stop" that is 4, a buffer of 5, and 4 characters again.
    std::string text(read(nullptr, 0) + 1, '\0');
    read(text.data(), text.size());
    text.pop_back();
    return QString::fromStdString(text);
  }
  static QStringList split(const QString& text) {
    // Splitting an empty QString gives a list with one empty string, which would look like one
    // recorded call.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  }
};
