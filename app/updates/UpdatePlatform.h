// What this platform lets the update code do, asked by start-up, the main
// window, the update service, its dialog and the settings page. A build
// updates itself only when it pins a release key and a feed host; any other
// build offers the download page alone.
//
//   if (!updates_supported()) return;  // no service, no menu entries
//   const bool in_place = can_install();  // else: open download_page_url()
#pragma once

#include <QString>
#include <QUrl>
#include <QVersionNumber>

namespace kiv_app::updates {

// The build pins a well-formed release key and a feed host.
bool updates_supported();

// Supported, running from a bundle (UpdateBundle.h), and both the bundle and
// the folder that holds it are writable.
bool can_install();

// Nothing to do here: the swap script itself starts the new version.
void register_for_restart();

// True: the installer starts the application again after the swap.
bool installer_restarts_app();

// False, at once: the program never waits for the installer, it quits and
// the installer relaunches it.
bool wait_for_installer();

// "https://" + the build's feed host + "/releases.json"; empty when the
// build has no feed host.
QUrl feed_url();

// "https://" + the build's download host + "/download/"; empty when the
// build has no download host.
QUrl download_page_url();

// Whether the calling user may write to `path` (access(2) with W_OK on the
// path's bytes). Root may write almost anywhere.
bool is_writable(const QString& path);

// The C library's version (glibc's "2.36" here): the system version an
// asset's minOs is compared with. The kernel's version would say nothing
// about which programs run, and Qt reports no system version on Linux.
QVersionNumber running_system_version();

}  // namespace kiv_app::updates
