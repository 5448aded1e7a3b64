// The program kiv: one process per user, a main window, the files given on
// the command line.
#include "app/selftest/SelfTest.h"
#include "app/shell/EditorApplication.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StartUp.h"

#include <memory>

int main(int argc, char** argv) {
  // A web view that a plug-in creates later shares its OpenGL context with
  // the application's, which can only be asked for before the application
  // object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  kiv_app::EditorApplication app(argc, argv);
  kiv_app::name_application();
  if (kiv_app::self_test::self_test_requested(QCoreApplication::arguments())) return kiv_app::run_self_test(app);
  kiv_app::prepare_application();
  const QStringList paths = kiv_app::command_line_paths(app);

  kiv_app::SingleInstance instance(kiv_app::single_instance_name());
  if (instance.sendToRunning(paths)) return 0;
  instance.startPrimary();
  std::unique_ptr<kiv_app::MainWindow> window = kiv_app::start_main_window(app, instance, paths);

  const int result = QCoreApplication::exec();
  kiv_app::relaunch_if_armed(instance, window);
  return result;
}
