// Relaunching the program after its event loop has ended, when the user
// asked for a restart. The main window arms the restart once every tab's
// unsaved changes were saved or discarded and quits; start-up reads the flag
// after the loop and relaunches.
//
//   app_restart::arm();                               // the Restart command
//   ...
//   if (app_restart::armed() && !app_restart::relaunch())
//     std::fprintf(stderr, "[WARN][app] restart: could not start %s\n", ...);
#pragma once

#include <QString>

namespace kiv_app::app_restart {

// Asks for a relaunch after the event loop. There is no way back within a run.
void arm();
bool armed();

// The application bundle that holds `executable`: everything before
// "<name>.app/Contents/MacOS/<program>" up to and including the ".app"
// folder, or empty when the path is not laid out that way. Pure.
QString app_bundle_path(const QString& executable);

// Starts the running executable again, detached and without arguments, and
// returns whether it started. Nothing waits for the new process.
bool relaunch();

}  // namespace kiv_app::app_restart
