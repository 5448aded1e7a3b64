#include "app/shell/AppRestart.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace kiv_app::app_restart {

namespace {

bool& armed_flag() {
  static bool flag = false;
  return flag;
}

}  // namespace

void arm() { armed_flag() = true; }

bool armed() { return armed_flag(); }

QString app_bundle_path(const QString& executable) {
  const QStringList parts = executable.split(QLatin1Char('/'));
  const qsizetype count = parts.size();
  if (count > 3 && parts[count - 2] == QLatin1String("MacOS") &&
      parts[count - 3] == QLatin1String("Contents") &&
      parts[count - 4].endsWith(QLatin1String(".app")))
    return parts.mid(0, count - 3).join(QLatin1Char('/'));
  return {};
}

bool relaunch() {
  // This system has no application bundles, so the program is always started
  // as itself rather than handed to a bundle opener.
  return QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

}  // namespace kiv_app::app_restart
