// The Qt-version gate of native plug-ins: before a library is opened, a small
// JSON sidecar beside it ("<name>.json" for "<name>.so") may say which Qt it
// was built against; a plug-in built for another major.minor is skipped
// without being opened, since its Qt symbols would bind to ours.
//
//   { "qt": { "version": "6.4" } }          // any other key is ignored
//
//   if (decide_plugin_load(path, QLibraryInfo::version()) == kSkipPlugin) warn(...);
//
// Any sidecar that cannot be read or understood lets the plug-in load.
#pragma once

#include <QByteArray>
#include <QVersionNumber>

#include <filesystem>

namespace kiv_app {

// The gate's two answers.
inline constexpr int kLoadPlugin = 0;
inline constexpr int kSkipPlugin = 1;

// kSkipPlugin when `sidecar` names a Qt whose major, or whose minor under an
// equal major, differs from `running` (a missing minor counts as 0 on either
// side; patch levels are ignored); kLoadPlugin for anything else, including
// empty bytes, bad JSON, a "qt" that is no object and a version without a
// number.
int plugin_manifest_decision(const QByteArray& sidecar, const QVersionNumber& running);

// The sidecar of `library`: the same path with ".json" for its extension.
std::filesystem::path plugin_sidecar_path(const std::filesystem::path& library);

// plugin_manifest_decision of the library's sidecar; kLoadPlugin when the
// sidecar is no regular file or cannot be read.
int decide_plugin_load(const std::filesystem::path& library, const QVersionNumber& running);

}  // namespace kiv_app
