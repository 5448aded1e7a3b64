// A program for the restart test. With "--relaunch" it relaunches itself
// through app_restart and exits 0 when the new instance started; without
// arguments (as relaunched) it writes its process id to the file named by
// KIV_RESTART_MARKER.
#include <QCoreApplication>
#include <QFile>

#include "app/shell/AppRestart.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() == 2 && arguments[1] == QLatin1String("--relaunch"))
    return kiv_app::app_restart::relaunch() ? 0 : 1;
  if (arguments.size() != 1) return 2;
  QFile marker(qEnvironmentVariable("KIV_RESTART_MARKER"));
  if (!marker.open(QIODevice::WriteOnly)) return 3;
  marker.write(QByteArray::number(QCoreApplication::applicationPid()));
  return marker.flush() ? 0 : 4;
}
