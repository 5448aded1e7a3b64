// The swap script: the small shell script that finishes an update after the
// program has quit. launch_installer (UpdateInstaller.h) writes it to the
// cache folder and starts it detached as
//
//   /bin/sh install-update.sh <pid> <staged bundle> <installed bundle> <log>
//
// It waits up to 60 s for the process to end, swaps the two bundles by two
// renames in the same folder (undoing the first when the second fails),
// removes the staging folder and starts the installed bundle's bin/kiv. It
// appends everything to the log; a failed swap also shows the alert through
// notify-send when that is on PATH.
#pragma once

#include <QString>

namespace kiv_app::updates {

// `text` made safe for a single-quoted shell word that may also end up in a
// double-quoted string literal: carriage returns and line feeds become
// spaces, then '\' is doubled, '"' becomes '\"', and "'" becomes the four
// characters '\'' (closing and reopening the shell's quotes).
QString escape_for_osascript_in_shell(const QString& text);

// The script, with every "@ALERT_TITLE@" replaced by the escaped `title` and
// every "@ALERT_MESSAGE@" by the escaped `message`.
QString swap_script_text(const QString& title, const QString& message);

}  // namespace kiv_app::updates
