// The application bundle: the folder an installed Kiv lives in and that an
// update replaces whole. A bundle B holds the program as B/bin/kiv and a
// regular file B/kiv-bundle whose first line names the platform it was built
// for; a build tree or a system-wide install has no such marker and cannot
// update itself. B's name is the bundle's name, and an update archive's top
// folder must carry it.
//
//   B/kiv-bundle   "linux-x64\n"
//   B/bin/kiv      the program
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kiv_app::updates {

// The marker file and the program, relative to the bundle.
inline constexpr char kBundleMarker[] = "kiv-bundle";
inline constexpr char kBundleProgram[] = "bin/kiv";

// The absolute path of the bundle that `executable` runs from: its folder is
// named "bin" exactly and the folder above holds the marker for this
// platform. Nothing otherwise.
std::optional<QString> find_bundle(const QString& executable);

// `folder` is a real folder (not a link) holding a regular file kiv-bundle
// whose first line is `platform`.
bool holds_marker_for(const QString& folder, QStringView platform);

// A bundle that may replace the installed one: the marker for this platform
// and an executable regular file bin/kiv.
bool is_complete_bundle(const QString& folder);

}  // namespace kiv_app::updates
