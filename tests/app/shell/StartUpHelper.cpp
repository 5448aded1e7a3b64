// A program for the start-up test that runs the program's own start and end
// around a main window. Started with "--restart" it becomes the primary
// instance, shows the window, asks for a restart and, after the event loop,
// relaunches itself; it exits 4 if the window outlived the relaunch, else
// once the relaunched process has written KIV_RESTART_MARKER (at most 30 s).
// Relaunched (without arguments) it writes "primary" to that file when it
// could take the single-instance name, else "refused".
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

#include "app/shell/EditorApplication.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StartUp.h"

int main(int argc, char** argv) {
  kiv_app::EditorApplication app(argc, argv);
  kiv_app::prepare_application();
  kiv_app::SingleInstance instance(kiv_app::single_instance_name());
  const QString marker = qEnvironmentVariable("KIV_RESTART_MARKER");
  const QStringList arguments = QCoreApplication::arguments();

  if (arguments.size() == 1) {
    const QByteArray answer = instance.startPrimary() ? "primary" : "refused";
    QFile file(marker);
    return file.open(QIODevice::WriteOnly) && file.write(answer) == answer.size() ? 0 : 5;
  }
  if (arguments.size() != 2 || arguments[1] != QLatin1String("--restart")) return 2;
  if (!instance.startPrimary()) return 3;
  auto window = std::make_unique<kiv_app::MainWindow>();
  const QPointer<kiv_app::MainWindow> watched = window.get();
  window->show();
  QTimer::singleShot(0, window.get(), &kiv_app::MainWindow::restart_application);
  const int result = QCoreApplication::exec();
  kiv_app::relaunch_if_armed(instance, window);
  if (watched) return 4;
  // Still running, so the relaunched process finds the name free only if
  // the server was stopped.
  QElapsedTimer waited;
  waited.start();
  while (!QFile::exists(marker) && waited.elapsed() < 30000) QThread::msleep(10);
  return result;
}
