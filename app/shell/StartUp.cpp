/*
 * Takes the program from a bare application object to a shown main window, and down again at quit
 * or relaunch. prepare_application sets up names, settings, language, theme and fonts;
 * start_main_window then builds the window, opens what was asked for and queues the session
 * restore. run_self_test goes through a shorter form of both on an isolated profile.
 * connect_quit_handler fixes the order in which the services stop, and relaunch_if_armed gives up
 * the instance socket and the window before a successor starts.
 */
#include "app/shell/StartUp.h"

#include "app/projects/ProjectFile.h"
#include "app/services/ContentIndexService.h"
#include "app/selftest/SelfTest.h"
#include "app/selftest/SelfTestRunner.h"
#include "app/services/FileTableService.h"
#include "app/session/OpenJournal.h"
#include "app/session/SessionRecord.h"
#include "app/settings/EditorSettings.h"
#include "app/settings/FontManager.h"
#include "app/shell/AppRestart.h"
#include "app/shell/EditorApplication.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PluginStart.h"
#include "app/shell/SettingsMigration.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/UiLanguage.h"
#include "app/shell/Version.h"
#include "app/shell/WindowIcon.h"
#include "app/theme/ThemeManager.h"
#include "app/updates/UpdatePlatform.h"
#include "app/updates/UpdateService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace kiv_app {

void name_application() {
  QCoreApplication::setOrganizationName(kOrganizationName);
  QCoreApplication::setApplicationName(kApplicationName);
  QCoreApplication::setApplicationVersion(QLatin1StringView(kApplicationVersion));
}

void prepare_application() {
  // Must come first: a default-constructed QSettings finds its store by these names, and the
  // migration below relies on that.
  name_application();
  // A self-test's throw-away profile has nothing to bring over.
  if (!self_test::active()) migrate_earlier_settings();
  install_ui_language(stored_ui_language());
  install_window_icon();
  ThemeManager::instance().initFromSettings();
  FontManager::registerUserFonts();
  FontManager::instance().applyGlobal();
  EditorSettings::instance();
}

// process() ends the program itself for --help, --version or an option it does not know, so this
// may not return. Relative arguments are resolved against this process's working directory:
// "a.txt" started in /d becomes "/d/a.txt", which still means the same file in a running instance
// with another working directory.
QStringList command_line_paths(const QCoreApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QCoreApplication::translate("main", "Cross-platform extensible text editor"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("files"),
                               QCoreApplication::translate("main", "Files or directories to open."),
                               QString());
  QCommandLineOption self_test(QStringLiteral("self-test"), QString(), QStringLiteral("report"));
  self_test.setFlags(QCommandLineOption::HiddenFromHelp);
  // The value is not read here, but without the registration process() would reject --self-test as
  // unknown and exit.
  parser.addOption(self_test);
  parser.process(app);

  QStringList paths;
  for (const QString& argument : parser.positionalArguments())
    paths.append(QFileInfo(argument).absoluteFilePath());
  return paths;
}

void start_services() { ContentIndexService::instance(); }

void mark_run_started() {
  if (!session::mark_running()) qInfo("Previous run did not exit cleanly");
}

// The path is dropped both from the stored session and from the window's own, so that the later
// restore does not open the same file again. It therefore has to run before restore_session_tabs.
void quarantine_crashed_open(MainWindow& window) {
  const QString crashed = journal::promote_pending();
  if (crashed.isEmpty()) return;
  window.show_quarantine_notice(crashed);
  session::drop_tabs({crashed});
  window.drop_from_session(crashed);
}

std::unique_ptr<MainWindow> start_main_window(EditorApplication& app, SingleInstance& instance,
                                              const QStringList& paths) {
  // What an earlier run downloaded is stale by now; a check fetches it anew.
  if (updates::updates_supported()) updates::UpdateService::instance().discard_cached_downloads();
  start_services();
  auto window = std::make_unique<MainWindow>();
  load_plugins_at_start(*window);
  window->show();
  window->set_session_owner();
  mark_run_started();
  // Project files on the command line open as projects, never again as
  // paths; the projects of the last run open with them.
  QStringList projects;
  QStringList others;
  for (const QString& path : paths)
    (project::opens_as_project(path) ? projects : others) << path;
  window->open_startup_projects(projects);
  quarantine_crashed_open(*window);
  // The restore runs once the event loop turns, after the files below.
  QTimer::singleShot(0, window.get(), &MainWindow::restore_session_tabs);
  connect_quit_handler(app);
  // With the window as receiver, Qt removes both connections when the window is destroyed.
  QObject::connect(&instance, &SingleInstance::pathsReceived, window.get(), &MainWindow::handle_external_open);
  QObject::connect(&app, &EditorApplication::filesOpenRequested, window.get(), &MainWindow::handle_external_open);
  // What the system handed over during start-up opens before the command
  // line's files.
  app.flushPending();
  for (const QString& path : others) window->open_path(path);
  return window;
}

// Returns 2 without a report path, 1 when the profile cannot be isolated, and otherwise the
// runner's result.
int run_self_test(EditorApplication& app) {
  const QString report = self_test::report_path_from_args(QCoreApplication::arguments());
  if (report.isEmpty()) {
    std::fputs("[ERROR][app] --self-test needs a report path\n", stderr);
    return 2;
  }
  // Has to precede prepare_application, which already reads stored settings.
  if (!self_test::isolate_profile()) {
    std::fputs("[ERROR][app] self-test: no temporary settings dir\n", stderr);
    return 1;
  }
  self_test::redirect_stderr(self_test::log_path_for(report));
  prepare_application();
  // The paths are dropped; the call is made for its handling of the options.
  command_line_paths(app);
  start_services();
  auto window = std::make_unique<MainWindow>();
  load_plugins_at_start(*window);
  window->show();
  return SelfTestRunner::run(*window, report);
}

void connect_quit_handler(QCoreApplication& app) {
  ContentIndexService& indexes = ContentIndexService::instance();
  FileTableService& tables = FileTableService::instance();
  // Removes any connection the two services have to aboutToQuit, so the lambda below alone decides
  // the order in which they stop. Connections of other receivers are untouched.
  QObject::disconnect(&app, &QCoreApplication::aboutToQuit, &indexes, nullptr);
  QObject::disconnect(&app, &QCoreApplication::aboutToQuit, &tables, nullptr);
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&indexes, &tables] {
    session::mark_clean_shutdown();
    journal::clear_pending_on_quit();
    // A build that is stopping hands what it learned to the file tables,
    // which must still be running to write it.
    indexes.shutdown();
    tables.shutdown();
  });
}

void relaunch_if_armed(SingleInstance& instance, std::unique_ptr<MainWindow>& window) {
  const bool installing = updates::installing();
  if (!installing && !app_restart::armed()) return;
  // While this server listens, the new process would hand its paths over to this one and end
  // instead of becoming primary.
  instance.stop();
  // The window goes before the successor starts, so its teardown cannot overlap with the new
  // process's start-up.
  window.reset();
  // The swap script starts the new version once this process is gone.
  if (installing && !updates::wait_for_installer()) return;
  // Reached for a plain restart, and for an update once wait_for_installer has returned true.
  if (!app_restart::relaunch())
    std::fprintf(stderr, "[WARN][app] restart: could not start %s\n",
                 QCoreApplication::applicationFilePath().toLocal8Bit().constData());
}

}  // namespace kiv_app
