// The six language-server operations of the diagnostics_client plug-in, as
// its record hands them to the host, and the record's identity. Each is a
// plain function that lets no exception out; all but handles_extension must
// be called on the thread that started the session.
//
//   EditorLspServer* server = diagnostics_client::start(&config, sink, user);
//   diagnostics_client::did_open(server, "/p/a.cpp", "cpp", text, length);
//   diagnostics_client::stop(server);
#pragma once

#include "editor/PluginAPI.h"

#include <cstddef>

namespace diagnostics_client {

inline constexpr char kPluginId[] = "com.editor.lsp.clangd";
inline constexpr char kPluginName[] = "clangd LSP diagnostics";

// The extensions served, without the dot, compared exactly (case-sensitive).
inline constexpr const char* kExtensions[] = {"c", "cc", "cpp", "cxx", "c++", "h", "hh", "hpp", "hxx", "inl", "ipp"};

// A new session running config->server_path, given only
// "--compile-commands-dir=<dir>" when that folder is set; null when config or
// its server_path is null.
EditorLspServer* start(const EditorLspConfig* config, EditorDiagnosticsSink sink, void* user);

// Ends the session (blocks up to a second); null does nothing.
void stop(EditorLspServer* server);

// 1 when the extension is one of kExtensions, else 0 (also for null). The
// session is not read; any thread.
int handles_extension(EditorLspServer* server, const char* extension);

// Document synchronisation, whole text each time; a null server or path does nothing.
void did_open(EditorLspServer* server, const char* path, const char* language_id, const char* text, size_t length);
void did_change(EditorLspServer* server, const char* path, const char* text, size_t length);
void did_close(EditorLspServer* server, const char* path);

}  // namespace diagnostics_client
