// The steps of the program's start and end that main (app/main.cpp) runs
// around the main window, in this order:
//
//   EditorApplication app(argc, argv);
//   name_application();
//   if (self_test::self_test_requested(app.arguments())) return run_self_test(app);
//   prepare_application();                        // names, settings, language, looks
//   const QStringList paths = command_line_paths(app);
//   SingleInstance instance(single_instance_name());
//   if (instance.sendToRunning(paths)) return 0;  // the running instance has them
//   instance.startPrimary();
//   auto window = start_main_window(app, instance, paths);
//   const int result = QCoreApplication::exec();
//   relaunch_if_armed(instance, window);
//
// start_main_window runs, in this order:
//
//   ... stale update downloads discarded ...
//   start_services();                             // file tables, content indexes
//   ... the window, its plug-ins, shown ...
//   window->set_session_owner();                  // this window keeps the session
//   mark_run_started();                           // "was the last run clean?"
//   window->open_startup_projects(projects);      // the last run's, the command line's
//   quarantine_crashed_open(*window);             // the file the last run died opening
//   ... restore_session_tabs queued on a zero-delay timer ...
//   connect_quit_handler(app);
//   ... the external opens connected, the system's early ones, the other paths ...
//
// Main thread only.
#pragma once

#include <QLatin1StringView>
#include <QStringList>

#include <memory>

class QCoreApplication;

namespace kiv_app {

class EditorApplication;
class MainWindow;
class SingleInstance;

// The names every settings object of the program opens its store by.
inline constexpr QLatin1StringView kOrganizationName{"Jexa"};
inline constexpr QLatin1StringView kApplicationName{"Kiv"};

// Sets the organisation, application name and version every settings
// object opens its store by.
void name_application();

// Names the application, brings the settings of earlier releases over
// (not in a self-test run), installs the stored interface language, sets
// the window icon and brings up the theme, the fonts and the editor
// settings. Settings are migrated before anything reads them.
void prepare_application();

// Reads the command line (help and version print and end the process, as
// do errors) and returns the positional arguments as absolute paths, in
// order, duplicates kept. The hidden "--self-test <report>" is accepted.
QStringList command_line_paths(const QCoreApplication& app);

// Makes the long-lived services of the running instance: the file-table
// service and the content-index service over it.
void start_services();

// Marks this run as started; when the previous run did not end cleanly,
// says so in the log.
void mark_run_started();

// When the previous run died while it opened a file, quarantines that file:
// the window's notice names it and the global record and the window's
// session owners drop it, so the session restore does not open it again.
void quarantine_crashed_open(MainWindow& window);

// The start of a primary instance from its services to the command line's
// files (see the top of this file); the window it returns is shown and has
// `paths` open, in order. The event loop is the caller's. One function, so
// that a program other than kiv can start exactly as kiv does.
std::unique_ptr<MainWindow> start_main_window(EditorApplication& app, SingleInstance& instance,
                                              const QStringList& paths);

// At quit, in this order: marks a clean shutdown, clears the open marker,
// shuts the content-index service down and then the file-table service. The
// handler takes the services' own shutdown at quit over, since those would
// run in the order the services were made.
void connect_quit_handler(QCoreApplication& app);

// The self-test run ("--self-test <report>", app/selftest/SelfTest.h) in
// place of a normal start: the report path checked (2 without one), the
// profile isolated (1 when it cannot be) and standard error sent to the
// log beside the report; then the application prepared, the services, the
// window with its plug-ins, shown, and the checks. Returns the exit status.
// No settings migration, no single instance, no session, no event loop.
int run_self_test(EditorApplication& app);

// When a restart is armed or the update service is installing: stops the
// single-instance server (so the new process can take the name) and
// destroys the window. A restart then starts the program again (a start
// that fails is reported on standard error); an install does not, since
// its swap script starts the new version. Otherwise nothing happens.
void relaunch_if_armed(SingleInstance& instance, std::unique_ptr<MainWindow>& window);

}  // namespace kiv_app
