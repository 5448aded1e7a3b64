/*
 * Links the update service to the main window: a pill shows while an update is ready, and an
 * install can start from the update dialog, the settings view or a download that has just
 * finished. Each state change of the service refreshes the pill; when on_update_requested has set
 * install_when_ready, reaching Ready also starts the install. All these routes end in
 * install_update, where installing_update blocks a second attempt while one is running.
 */
#include <QApplication>
#include <QTimer>
#include <QToolButton>

#include "app/selftest/SelfTest.h"
#include "app/settingspage/SettingsView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/updates/UpdateDialog.h"
#include "app/updates/UpdatePlatform.h"
#include "app/updates/UpdateService.h"

namespace kiv_app {

namespace {

// The widest the pill's text gets, px.
constexpr int kPillTextWidth = 220;

}  // namespace

void MainWindow::connect_updates() {
  // A self-test run checks the installation as it is and must not reach
  // the network or arm a restart.
  if (!updates::updates_supported() || self_test::active()) return;
  updates::UpdateService& service = updates::UpdateService::instance();
  connect(&service, &updates::UpdateService::stateChanged, this, [this](updates::State state) {
    refresh_update_pill();
    if (!install_when_ready) return;
    // Idle or Failed ends the wait, so an update that becomes ready later does not install itself
    // on the strength of this old request.
    if (state == updates::State::Idle || state == updates::State::Failed) install_when_ready = false;
    if (state != updates::State::Ready) return;
    install_when_ready = false;
    // Deferred to the next turn of the event loop, so the install does not run inside the
    // service's own stateChanged emission.
    QTimer::singleShot(0, this, [this] {
      raise();
      activateWindow();
      QApplication::alert(this, 0);
      install_update();
    });
  });
  connect(update_pill, &QToolButton::clicked, this, &MainWindow::on_action_check_updates);
  connect(settings_view, &SettingsView::updateRequested, this, &MainWindow::on_update_requested);
  refresh_update_pill();
  updates::register_for_restart();
  service.start_scheduler();
}

void MainWindow::refresh_update_pill() {
  const updates::UpdateService& service = updates::UpdateService::instance();
  if (service.state() != updates::State::Ready) {
    update_pill->hide();
    return;
  }
  const QString text = tr("Update %1 ready").arg(service.latest_version());
  update_pill->setToolTip(text);
  update_pill->setText(update_pill->fontMetrics().elidedText(text, Qt::ElideRight, kPillTextWidth));
  update_pill->show();
}

void MainWindow::on_action_check_updates() {
  updates::UpdateDialog dialog(this);
  connect(&dialog, &updates::UpdateDialog::installRequested, this, [this, &dialog] {
    // The dialog closes only when the install went ahead; after a refusal it stays open.
    if (install_update()) dialog.accept();
  });
  modal::exec(dialog);
}

void MainWindow::on_update_requested() {
  updates::UpdateService& service = updates::UpdateService::instance();
  if (service.state() == updates::State::Available) {
    // Set before download(), so a state change emitted during that call already finds the flag.
    install_when_ready = true;
    service.download();
  } else if (service.state() == updates::State::Ready) {
    install_update();
  }
}

// Returns false at once when called again while an install is under way. Unsaved tabs are settled
// first, and if that step returns false the service is never asked to install.
bool MainWindow::install_update() {
  if (installing_update) return false;
  installing_update = true;
  const bool installed =
      save_or_discard_dirty_tabs_everywhere() && updates::UpdateService::instance().install_and_restart();
  installing_update = false;
  return installed;
}

}  // namespace kiv_app
