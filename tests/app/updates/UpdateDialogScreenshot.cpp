// Screenshots of the update dialog for people to look at, taken on the X
// platform (run under xvfb-run) and written into KIV_SCREENSHOT_DIR: an
// update available, then on its way down with the bar a quarter full, and
// the main window's status bar with the pill of a ready update.
#include "AppTest.h"
#include "../shell/ScreenshotSupport.h"

#include "TestUpdateServiceInstance.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/updates/UpdateDialog.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include <cstdio>

using namespace kiv_app::updates;
using namespace update_service_fixtures;

namespace {

// Saves the screen around `dialog` as `name` in the screenshot folder.
bool save_dialog(const QWidget& dialog, const QString& name) {
  if (!QDir().mkpath(QStringLiteral(KIV_SCREENSHOT_DIR))) return false;
  const QRect frame = dialog.isWindow() ? dialog.frameGeometry()
                                        : QRect(dialog.mapToGlobal(QPoint(0, 0)), dialog.size());
  return kiv_app_test::save_screen_area(frame.adjusted(-12, -12, 12, 12), QStringLiteral(KIV_SCREENSHOT_DIR), name,
                                        "screenshot");
}

}  // namespace

class UpdateDialogScreenshot : public QObject {
  Q_OBJECT

 private slots:
  void availableThenDownloading() {
    kiv_app_test::prepare_looks();
    kiv_app::SettingsStore::instance().setValue(kiv_app::settings::kUpdatesAuto, false);
    serve_update(instance_server(), asset_bytes());
    instance_server().serve(kAssetPath, {200, asset_bytes(), 0, 0, 1000});
    UpdateService& service = UpdateService::instance();
    QVERIFY(reach(service, State::Available));

    UpdateDialog dialog;
    dialog.move(200, 200);
    dialog.show();
    kiv_app_test::settle(800);
    QVERIFY(save_dialog(dialog, QStringLiteral("update-dialog-available.png")));

    dialog.findChild<QPushButton*>(QStringLiteral("udPrimary"))->click();
    QTRY_COMPARE(service.last_percent(), 25);
    kiv_app_test::settle(800);
    QVERIFY(save_dialog(dialog, QStringLiteral("update-dialog-downloading.png")));
    service.cancel();

    serve_update(instance_server(), asset_bytes());
    QVERIFY(reach(service, State::Ready));
    kiv_app::MainWindow window;
    window.resize(900, 500);
    window.move(100, 100);
    window.show();
    kiv_app_test::settle(1000);
    QVERIFY(save_dialog(*window.statusBar(), QStringLiteral("update-pill-ready.png")));
  }
};

KIV_APP_TEST_MAIN(UpdateDialogScreenshot)
#include "UpdateDialogScreenshot.moc"
