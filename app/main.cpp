// The program kiv: one process per user, a main window, the files given on
// the command line.
#include "app/shell/EditorApplication.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PluginStart.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StartUp.h"

#include <QTimer>

#include <memory>

int main(int argc, char** argv) {
  // A web view that a plug-in creates later shares its OpenGL context with
  // the application's, which can only be asked for before the application
  // object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  kiv_app::EditorApplication app(argc, argv);
  kiv_app::prepare_application();
  const QStringList paths = kiv_app::command_line_paths(app);

  kiv_app::SingleInstance instance(kiv_app::single_instance_name());
  if (instance.sendToRunning(paths)) return 0;
  instance.startPrimary();
  kiv_app::start_services();

  auto window = std::make_unique<kiv_app::MainWindow>();
  kiv_app::load_plugins_at_start(*window);
  window->show();
  window->set_session_owner();
  kiv_app::mark_run_started();
  kiv_app::quarantine_crashed_open(*window);
  // The restore runs once the event loop turns, after the files below.
  QTimer::singleShot(0, window.get(), &kiv_app::MainWindow::restore_session_tabs);
  kiv_app::connect_quit_handler(app);
  QObject::connect(&instance, &kiv_app::SingleInstance::pathsReceived, window.get(),
                   &kiv_app::MainWindow::handle_external_open);
  QObject::connect(&app, &kiv_app::EditorApplication::filesOpenRequested, window.get(),
                   &kiv_app::MainWindow::handle_external_open);
  // What the system handed over during start-up opens before the command
  // line's files.
  app.flushPending();
  for (const QString& path : paths) window->open_path(path);

  const int result = QCoreApplication::exec();
  kiv_app::relaunch_if_armed(instance, window);
  return result;
}
