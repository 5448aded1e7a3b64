// The diagnostics_client plug-in's record: a language-server client that
// runs clangd and reports its diagnostics (capability EDITOR_CAP_LSP only).
#include "ClangdClient.h"

#include "editor/PluginAPI.h"

namespace {

// Every field not set here stays null: no lifecycle entries, no lists.
constexpr EditorPluginInfo make_info() {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = diagnostics_client::kPluginId;
  info.name = diagnostics_client::kPluginName;
  info.capabilities = EDITOR_CAP_LSP;
  info.lsp_start = diagnostics_client::start;
  info.lsp_stop = diagnostics_client::stop;
  info.lsp_handles_ext = diagnostics_client::handles_extension;
  info.lsp_did_open = diagnostics_client::did_open;
  info.lsp_did_change = diagnostics_client::did_change;
  info.lsp_did_close = diagnostics_client::did_close;
  return info;
}

constexpr EditorPluginInfo kInfo = make_info();

}  // namespace

EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &kInfo; }
