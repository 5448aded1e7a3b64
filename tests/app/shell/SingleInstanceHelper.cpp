// A program for the single-instance test, started as
// "single_instance_helper <socket name> [path...]". It hands the paths to a
// running instance and exits 0, or else becomes the primary instance, prints
// "listening" and then one line per message received: its paths joined by
// '|' (an empty line for none). It runs until it is killed.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "app/shell/SingleInstance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 2) return 2;
  kiv_app::SingleInstance instance(arguments[1]);
  if (instance.sendToRunning(arguments.mid(2))) return 0;
  if (!instance.startPrimary()) return 3;
  QObject::connect(&instance, &kiv_app::SingleInstance::pathsReceived,
                   [](const QList<QString>& paths) {
                     std::printf("%s\n", qUtf8Printable(paths.join(QLatin1Char('|'))));
                     std::fflush(stdout);
                   });
  std::printf("listening\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}
