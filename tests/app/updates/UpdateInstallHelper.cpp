// Stands in for the installed program in the installer's tests. Copied into
// a bundle as bin/kiv, it installs an update the way the program does:
//
//   kiv install <archive> [hold]   checks can_install(), runs launch_installer
//                                  on the archive and prints "launched" or
//                                  "failed: <message>"; with "hold" it then
//                                  keeps running until its input closes, so
//                                  the test decides when it quits
//   kiv update <feed url>          runs the update service against the
//                                  feed as the scheduler would: checks,
//                                  downloads by itself, installs and quits;
//                                  prints "installing" or "failed: <state>
//                                  <message>"
//   kiv                            what the swap script starts after a
//                                  rollback: leaves "old-started" in the
//                                  folder that holds the bundle
#include "AppTestEnvironment.h"
#include "UpdateFixtures.h"
#include "app/updates/UpdateInstaller.h"
#include "app/updates/UpdatePlatform.h"
#include "app/updates/UpdateService.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

int run_update(const QUrl& feed) {
  using kiv_app::updates::State;
  kiv_app::updates::UpdateServiceConfig config;
  config.feed = feed;
  kiv_app::updates::UpdateService service(config);
  int result = 0;
  QObject::connect(&service, &kiv_app::updates::UpdateService::stateChanged, &service, [&](State state) {
    if (state == State::Ready) service.install_and_restart();
    if (state == State::Installing) std::printf("installing\n");
    const auto give_up = [&] {
      std::printf("failed: %d %s\n", int(service.state()), qPrintable(service.error_text()));
      result = 1;
      QCoreApplication::quit();
    };
    if (state == State::Failed || state == State::UpToDate) give_up();
    // An available update that does not download by itself will not here.
    if (state == State::Available) {
      QTimer::singleShot(0, &service, [&service, give_up] {
        if (service.state() == State::Available) give_up();
      });
    }
  });
  service.maybe_check();
  if (service.state() != State::Checking) return 1;
  QCoreApplication::exec();
  std::fflush(stdout);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  kiv_app_test::name_application();
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() == 1) {
    const QString bin = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    QFile marker(bin + QStringLiteral("/../../") +
                 QLatin1String(update_fixtures::kOldStartedMarker));
    return marker.open(QIODevice::WriteOnly) ? 0 : 1;
  }
  if (arguments.size() == 3 && arguments[1] == u"update") return run_update(QUrl(arguments[2]));
  if (arguments.size() < 3 || arguments[1] != u"install") return 2;
  if (!kiv_app::updates::can_install()) {
    std::printf("failed: can_install() is false in the bundle\n");
    return 1;
  }
  QString error;
  if (!kiv_app::updates::launch_installer(arguments[2], &error)) {
    std::printf("failed: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("launched\n");
  std::fflush(stdout);
  if (arguments.size() > 3 && arguments[3] == u"hold") {
    while (std::fgetc(stdin) != EOF) {
    }
  }
  return 0;
}
