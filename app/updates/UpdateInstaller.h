// Installs a downloaded update archive over the running bundle
// (UpdateBundle.h). The running program does everything that can fail while
// it can still say why: it checks the archive's signature against the
// build's release key, unpacks it into a private staging folder next to the
// bundle, checks what it unpacked, writes the swap script (UpdateSwapScript.h)
// and starts it detached. Then the program quits, and the script swaps the
// bundles. Nothing in the installed bundle changes before that swap.
//
//   QString error;
//   if (!launch_installer(ready_path, &error)) fail(error);  // a full sentence
//   else quit_soon();
#pragma once

#include "app/updates/UpdateArchive.h"

#include <QString>

#include <functional>

namespace kiv_app::updates {

// The file names of the script and its log in the per-user cache folder.
inline constexpr char kInstallScriptName[] = "install-update.sh";
inline constexpr char kInstallLogName[] = "update-install.log";

// The cache folder's script and log.
QString install_script_path();
QString install_log_path();

// What an installation takes from the running program.
struct InstallerContext {
  QString executable;                               // the program's file
  std::function<bool(const QString&)> is_writable;  // may the user write there
  ArchiveLimits limits;                             // what the archive may hold

  // This program: its own file, the system's write test, kArchiveLimits.
  static InstallerContext current();
};

// Installs the archive at `archive_path` (signature at `archive_path`.sig)
// for the running program. True once the swap script runs; false, with the
// reason in `error` (cleared first when given), when anything before that
// failed. The archive is never deleted here; any staging folder made for a
// failed attempt is removed again.
bool launch_installer(const QString& archive_path, QString* error = nullptr);
bool launch_installer(const QString& archive_path, QString* error, const InstallerContext& context);

}  // namespace kiv_app::updates
